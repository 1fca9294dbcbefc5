// The rules that read proxy settings: the manual proxy string and the bypass list as Windows
// reads them, no_proxy and proxy URLs as curl reads them, and the answer of an automatic
// configuration script. The same table runs natively and under Wine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system_proxy.h"

namespace qvx {
namespace {

// "host:port" per hop, "DIRECT" for a direct one, joined with " | ".
std::string Text(const std::vector<TProxyHop>& hops) {
  std::string out;
  for (const TProxyHop& hop : hops)
    out += (out.empty() ? "" : " | ") + (hop.IsDirect() ? std::string("DIRECT") : hop.Host + ":" + hop.Port);
  return out;
}

TEST(ManualProxyString, PerSchemeEntriesAndEntriesForAll) {
  struct Case {
    const char* proxy;
    const char* scheme;
    const char* hops;
  } cases[] = {
      {"proxy.corp:3128", "http", "proxy.corp:3128"},
      {"proxy.corp:3128", "https", "proxy.corp:3128"},
      {"proxy.corp", "http", "proxy.corp:80"},
      {"http://proxy.corp:8080/", "http", "proxy.corp:8080"},
      {"http=web.corp:8080;https=tls.corp:8443", "http", "web.corp:8080"},
      {"http=web.corp:8080;https=tls.corp:8443", "https", "tls.corp:8443"},
      {"HTTP=web.corp:8080 HTTPS=tls.corp:8443", "https", "tls.corp:8443"},
      // Only another scheme is named: that proxy does not serve this one.
      {"http=web.corp:8080", "https", ""},
      {"socks=socks.corp:1080", "http", ""},
      // An entry for the scheme wins over one for all; several are tried in order.
      {"all.corp:1;https=tls.corp:2", "https", "tls.corp:2"},
      {"all.corp:1;https=tls.corp:2", "http", "all.corp:1"},
      {"a.corp:1;b.corp:2", "http", "a.corp:1 | b.corp:2"},
      {"[::1]:3128", "http", "::1:3128"},
      // Nothing usable: no host, a port that is no port, a bare IPv6 address.
      {"", "http", ""},
      {";;", "http", ""},
      {"http=", "http", ""},
      {"proxy.corp:http", "http", ""},
      {"proxy.corp:70000", "http", ""},
      {"::1", "http", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text(ManualProxyHops(c.proxy, c.scheme)), c.hops) << c.proxy << " for " << c.scheme;
}

TEST(BypassList, LocalWildcardsSchemesAndPorts) {
  struct Case {
    const char* list;
    const char* scheme;
    const char* host;
    const char* port;
    bool bypass;
  } cases[] = {
      {"<local>", "http", "updates", "80", true},
      {"<local>", "http", "updates.example.com", "80", false},
      {"<local>", "http", "127.0.0.1", "80", false},
      {"*.example.com", "http", "updates.example.com", "80", true},
      {"*.example.com", "http", "UPDATES.Example.COM", "80", true},
      {"*.example.com", "http", "example.com", "80", false},
      {"*.example.com", "http", "example.com.evil.test", "80", false},
      {"example.com", "http", "updates.example.com", "80", false},
      {"example.com", "http", "example.com", "80", true},
      {"10.*", "http", "10.1.2.3", "80", true},
      {"10.*", "http", "110.1.2.3", "80", false},
      {"*example*", "http", "my-example-host", "80", true},
      {"updates.example.com:8080", "http", "updates.example.com", "8080", true},
      {"updates.example.com:8080", "http", "updates.example.com", "80", false},
      {"https://updates.example.com", "https", "updates.example.com", "443", true},
      {"https://updates.example.com", "http", "updates.example.com", "80", false},
      {"a.test; <local> ;*.example.com", "http", "x.example.com", "80", true},
      {"a.test <local>", "http", "intranet", "80", true},
      {"", "http", "intranet", "80", false},
      {"[::1]", "http", "::1", "80", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BypassListMatches(c.list, c.scheme, c.host, c.port), c.bypass)
        << "'" << c.list << "' for " << c.scheme << "://" << c.host << ":" << c.port;
  }
}

TEST(NoProxy, AsCurlReadsIt) {
  struct Case {
    const char* noProxy;
    const char* host;
    bool direct;
  } cases[] = {
      {"*", "updates.example.com", true},
      {"*", "127.0.0.1", true},
      // "*" is a wildcard only alone; within a list it names a host called "*".
      {"a.test,*", "updates.example.com", false},
      {"*.example.com", "updates.example.com", false},
      {"example.com", "example.com", true},
      {"example.com", "updates.example.com", true},
      {".example.com", "updates.example.com", true},
      {".example.com", "example.com", true},
      {"example.com", "notexample.com", false},
      {"EXAMPLE.com.", "updates.example.COM.", true},
      {"a.test, example.com ,b.test", "updates.example.com", true},
      {"a.test,,example.com", "updates.example.com", true},
      // Blanks instead of commas end the list where they stand.
      {"a.test example.com", "updates.example.com", false},
      // A port is no part of the match: an entry carrying one names no host.
      {"updates.example.com:8080", "updates.example.com", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"127.0.0.0/8", "127.0.0.1", true},
      {"10.0.0.0/8", "127.0.0.1", false},
      {"192.168.1.0/24", "192.168.1.77", true},
      {"192.168.1.0/24", "192.168.2.77", false},
      {"127.0.0.1:8080", "127.0.0.1", false},
      {"localhost", "127.0.0.1", false},
      {"::1", "::1", true},
      {"[::1]", "::1", true},
      {"", "updates.example.com", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoProxyMatches(c.noProxy, c.host), c.direct) << "'" << c.noProxy << "' for " << c.host;
}

TEST(PacAnswer, EntriesInTheirOrder) {
  struct Case {
    const char* answer;
    const char* hops;
  } cases[] = {
      {"PROXY a.corp:8080; PROXY b.corp:8080; DIRECT", "a.corp:8080 | b.corp:8080 | DIRECT"},
      {"PROXY a.corp:8080", "a.corp:8080"},
      {"DIRECT", "DIRECT"},
      {"", ""},
      {"  proxy a.corp:8080 ;direct;", "a.corp:8080 | DIRECT"},
      {"PROXY a.corp", "a.corp:80"},
      {"HTTP a.corp:3128", "a.corp:3128"},
      // Kinds the updater cannot speak are left out.
      {"SOCKS s.corp:1080; PROXY a.corp:8080", "a.corp:8080"},
      {"HTTPS h.corp:443; DIRECT", "DIRECT"},
      // WinHTTP's list form.
      {"a.corp:8080;b.corp:8080", "a.corp:8080 | b.corp:8080"},
      {"PROXY a.corp:8080; PROXY a.corp:8080", "a.corp:8080"},
      {"PROXY ; PROXY :8080; PROXY a.corp:99999", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(PacAnswerHops(c.answer)), c.hops) << c.answer;
}

TEST(ProxyUrl, AsCurlReadsIt) {
  struct Case {
    const char* text;
    bool ok;
    const char* hop;
    const char* user;
    const char* password;
  } cases[] = {
      {"http://proxy.corp:3128", true, "proxy.corp:3128", "", ""},
      {"http://proxy.corp:3128/", true, "proxy.corp:3128", "", ""},
      {"proxy.corp:3128", true, "proxy.corp:3128", "", ""},
      {"HTTP://proxy.corp", true, "proxy.corp:1080", "", ""},
      {"http://jo:s%40cret@proxy.corp:3128", true, "proxy.corp:3128", "jo", "s@cret"},
      {"http://jo@proxy.corp:3128", true, "proxy.corp:3128", "jo", ""},
      {"http://a@b:c@proxy.corp:1", true, "proxy.corp:1", "a@b", "c"},
      {"http://[::1]:3128", true, "::1:3128", "", ""},
      {"socks5://proxy.corp:1080", false, "", "", ""},
      {"https://proxy.corp:443", false, "", "", ""},
      {"http://", false, "", "", ""},
      {"http://jo:pw@:3128", false, "", "", ""},
      {"http://proxy.corp:port", false, "", "", ""},
  };
  for (const Case& c : cases) {
    TProxyHop hop;
    std::string user = "stale", password = "stale", why;
    const bool ok = ParseProxyUrl(c.text, hop, user, password, why);
    EXPECT_EQ(ok, c.ok) << c.text;
    if (ok) {
      EXPECT_EQ(Text({hop}), c.hop) << c.text;
      EXPECT_EQ(user, c.user) << c.text;
      EXPECT_EQ(password, c.password) << c.text;
    } else {
      EXPECT_FALSE(why.empty()) << c.text;
      // A refused proxy URL leaves no credentials behind, and its reason repeats none.
      EXPECT_EQ(user, "") << c.text;
      EXPECT_EQ(why.find("pw"), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace qvx
