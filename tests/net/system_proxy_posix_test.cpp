// The environment as the proxy source on POSIX: which variable serves which scheme, and requests
// that follow them through real tinyproxy (plain requests and CONNECT tunnels, with and without
// credentials) or, on no_proxy's word, straight to nginx.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <string>
#include <vector>

#include "net/fetch_failure.h"
#include "net/http_client.h"
#include "platform/system_proxy.h"
#include "support/script_server.h"
#include "support/test_web_server.h"
#include "support/web_server_client.h"

namespace qvx {
namespace {

using test::ScriptServer;
using test::ServerScript;
using test::TestWebServer;

const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                       "no_proxy",   "NO_PROXY",   "all_proxy",   "ALL_PROXY"};

// The proxy variables of the process, set for one test and put back afterwards.
class ProxyEnvironment {
 public:
  ProxyEnvironment() {
    for (const char* name : kProxyVariables) {
      if (const char* value = getenv(name)) FSaved[name] = value;
      unsetenv(name);
    }
  }
  ~ProxyEnvironment() {
    for (const char* name : kProxyVariables) unsetenv(name);
    for (const auto& [name, value] : FSaved) setenv(name.c_str(), value.c_str(), 1);
  }
  void Set(const std::map<std::string, std::string>& values) {
    for (const char* name : kProxyVariables) unsetenv(name);
    for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::map<std::string, std::string> FSaved;
};

std::string HopsText(const TSystemProxy& p) {
  std::string out;
  for (const TProxyHop& hop : p.Hops) out += (out.empty() ? "" : " | ") + hop.Host + ":" + hop.Port;
  return out;
}

TEST(EnvironmentProxy, WhichVariableServesWhichRequest) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* url;  // scheme://host
    const char* hops;
    const char* setting;
    const char* user;
  } cases[] = {
      {{}, "http://updates.example", "", "", ""},
      {{{"http_proxy", "http://web.corp:3128"}}, "http://updates.example", "web.corp:3128", "http_proxy", ""},
      {{{"http_proxy", "http://web.corp:3128"}}, "https://updates.example", "", "", ""},
      // The upper-case HTTP_PROXY may come from a request's "Proxy:" header: never read.
      {{{"HTTP_PROXY", "http://evil.test:1"}}, "http://updates.example", "", "", ""},
      {{{"https_proxy", "tls.corp:8443"}}, "https://updates.example", "tls.corp:8443", "https_proxy", ""},
      {{{"HTTPS_PROXY", "tls.corp:8443"}}, "https://updates.example", "tls.corp:8443", "HTTPS_PROXY", ""},
      {{{"https_proxy", "a.corp:1"}, {"HTTPS_PROXY", "b.corp:2"}}, "https://updates.example", "a.corp:1",
       "https_proxy", ""},
      // An empty variable counts as unset.
      {{{"https_proxy", ""}, {"HTTPS_PROXY", "b.corp:2"}}, "https://updates.example", "b.corp:2",
       "HTTPS_PROXY", ""},
      {{{"http_proxy", "http://jo:s%3Ac@web.corp:3128/"}}, "http://updates.example", "web.corp:3128",
       "http_proxy", "jo"},
      {{{"http_proxy", "web.corp:3128"}, {"no_proxy", "example"}}, "http://updates.example", "",
       "no_proxy names updates.example", ""},
      {{{"http_proxy", "web.corp:3128"}, {"NO_PROXY", "*"}}, "http://updates.example", "",
       "NO_PROXY names updates.example", ""},
      // no_proxy is read first, even when it does not match.
      {{{"http_proxy", "web.corp:3128"}, {"no_proxy", "other.test"}, {"NO_PROXY", "*"}},
       "http://updates.example", "web.corp:3128", "http_proxy", ""},
      {{{"http_proxy", "socks5://s.corp:1080"}}, "http://updates.example", "",
       "http_proxy is not used: it names a socks5:// proxy; only http:// proxies can be used", ""},
  };
  ProxyEnvironment env;
  for (const Case& c : cases) {
    env.Set(c.env);
    const std::string url = c.url;
    const std::string scheme = url.substr(0, url.find(':'));
    const TSystemProxy p = SystemProxyFor(url + "/up.txt", scheme, url.substr(scheme.size() + 3),
                                          scheme == "https" ? "443" : "80");
    const std::string what = ::testing::PrintToString(c.env) + " for " + url;
    EXPECT_EQ(HopsText(p), c.hops) << what;
    EXPECT_EQ(p.Setting, c.setting) << what;
    EXPECT_EQ(p.User, c.user) << what;
    EXPECT_EQ(p.Origin, c.env.empty() || std::string(c.setting).empty() ? TProxyOrigin::None
                                                                         : TProxyOrigin::Environment)
        << what;
  }
}

class EnvironmentProxyServers : public test::WebServerClientTest {
 protected:
  void SetUp() override {
    test::WebServerClientTest::SetUp();
    if (HasFatalFailure()) return;
    http.UseSystemProxy = true;
    server->WriteFile("env-proxy/file.txt", "through the environment's proxy");
  }
  bool HeaderPresent(const std::string& prefix) const {
    for (int i = 0; i < http.Headers.Count(); ++i)
      if (http.Headers.LineAt(i).compare(0, prefix.size(), prefix) == 0) return true;
    return false;
  }
  std::string Proxy(int32_t port, const std::string& userInfo = "") const {
    return "http://" + userInfo + "127.0.0.1:" + std::to_string(port);
  }
  ProxyEnvironment env;
};

TEST_F(EnvironmentProxyServers, PlainRequestsAndTunnelsThroughTinyproxy) {
  server->TrustTestAuthority();
  const std::string credentials = std::string(TestWebServer::kAuthProxyUser) + ":" +
                                  TestWebServer::kAuthProxyPassword + "@";
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    bool https;
    int result;     // ResultCode
    bool proxied;   // a 200 answer carries the proxy's Via line
    const char* reason;  // FetchFailureReason when the result is not 200
  } cases[] = {
      {"http_proxy", {{"http_proxy", Proxy(server->ProxyPort())}}, false, 200, true, ""},
      {"https_proxy", {{"https_proxy", Proxy(server->ProxyPort())}}, true, 200, false, ""},
      {"credentials in http_proxy", {{"http_proxy", Proxy(server->AuthProxyPort(), credentials)}},
       false, 200, true, ""},
      {"credentials in HTTPS_PROXY", {{"HTTPS_PROXY", Proxy(server->AuthProxyPort(), credentials)}},
       true, 200, false, ""},
      {"no credentials", {{"http_proxy", Proxy(server->AuthProxyPort())}}, false, 407, true,
       "asks for credentials"},
      {"no credentials for the tunnel", {{"https_proxy", Proxy(server->AuthProxyPort())}}, true, 500,
       false, "asks for credentials"},
      // tinyproxy refuses wrong credentials with 401, not 407.
      {"wrong credentials", {{"http_proxy", Proxy(server->AuthProxyPort(), "qvx-user:wrong@")}}, false,
       401, false, "the proxy may have refused its credentials"},
      {"wrong credentials for the tunnel",
       {{"https_proxy", Proxy(server->AuthProxyPort(), "qvx-user:wrong@")}}, true, 500, false,
       "did not accept the credentials"},
      // The proxy is dead; no_proxy sends the request past it.
      {"no_proxy", {{"http_proxy", "http://127.0.0.1:1"}, {"no_proxy", "localhost,127.0.0.1"}}, false,
       200, false, ""},
      {"NO_PROXY by network", {{"https_proxy", "http://127.0.0.1:1"}, {"NO_PROXY", "127.0.0.0/8"}},
       true, 200, false, ""},
  };
  for (const Case& c : cases) {
    env.Set(c.env);
    const std::string url = (c.https ? server->HttpsBaseUrl(TestWebServer::TlsSite::Trusted, "127.0.0.1")
                                     : server->BaseUrl()) + "env-proxy/file.txt";
    Get(url);
    EXPECT_EQ(http.ResultCode, c.result) << c.name;
    if (c.result == 200) {
      EXPECT_EQ(http.Document.Bytes(), "through the environment's proxy") << c.name;
    } else {
      const std::string reason = FetchFailureReason(http);
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.name << ": " << reason;
      EXPECT_NE(reason.find("127.0.0.1:" + std::to_string(server->AuthProxyPort())), std::string::npos)
          << c.name << ": " << reason;
      EXPECT_NE(reason.find("from the environment"), std::string::npos) << c.name << ": " << reason;
      EXPECT_EQ(reason.find("wrong"), std::string::npos) << reason;
    }
    // The proxy marks what it forwarded; a tunnel carries nginx's answer untouched.
    if (c.result == 200) EXPECT_EQ(HeaderPresent("Via:"), c.proxied) << c.name;
    EXPECT_EQ(RouteTakenText(http).find(TestWebServer::kAuthProxyPassword), std::string::npos);
  }
}

TEST_F(EnvironmentProxyServers, ExactBytesToAProxyNamedInTheEnvironment) {
  ScriptServer proxy({ServerScript().Answer("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"),
                      ServerScript().Answer("HTTP/1.0 403 Forbidden\r\n\r\n")});
  const std::string port = std::to_string(proxy.Port());
  env.Set({{"http_proxy", "http://jo:p%40ss@127.0.0.1:" + port},
           {"https_proxy", "http://jo:p%40ss@127.0.0.1:" + port}});
  ASSERT_TRUE(Get("http://updates.example/qvx/up.txt", "Accept-Encoding: gzip"));
  EXPECT_FALSE(Get("https://updates.example:8443/qvx/up.txt", "Accept-Encoding: gzip"));
  ASSERT_TRUE(proxy.WaitDone(5000));
  // base64("jo:p@ss")
  EXPECT_EQ(proxy.Received()[0],
            "GET http://updates.example:80/qvx/up.txt HTTP/1.0\r\nHost: updates.example\r\n"
            "Proxy-Authorization: Basic am86cEBzcw==\r\nKeep-Alive: 300\r\n"
            "Proxy-Connection: keep-alive\r\nUser-Agent: Mozilla/4.0 (compatible; qvxupdate)\r\n"
            "Accept-Encoding: gzip\r\n\r\n");
  EXPECT_EQ(proxy.Received()[1],
            "CONNECT updates.example:8443 HTTP/1.0\r\nProxy-Authorization: Basic am86cEBzcw==\r\n\r\n");
}

}  // namespace
}  // namespace qvx
