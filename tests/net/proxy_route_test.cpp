// The way a request takes when the system names its proxies: each hop gets the request bytes of
// its kind (proxy form for a proxy, today's bytes for a direct one), a hop that cannot be reached
// gives way to the next within the request's time, and the lines that say why a fetch failed name
// the proxy and where it came from, never its credentials. The system's answer is a stand-in
// here; tests/net/system_proxy_*_test.cpp read the real settings.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "net/fetch_failure.h"
#include "net/http_client.h"
#include "support/script_server.h"

namespace qvx {
namespace {

using test::ScriptServer;
using test::ServerScript;

const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";
const char kAgent[] = "User-Agent: Mozilla/4.0 (compatible; qvxupdate)";

// What the stand-in system answers.
TSystemProxy gSystem;
TSystemProxy StandIn(const std::string&, const std::string&, const std::string&, const std::string&) {
  return gSystem;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0, at;
  while ((at = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  if (start < text.size()) lines.push_back("<unterminated>" + text.substr(start));
  return lines;
}

// A port on 127.0.0.1 where nothing listens.
const TProxyHop kDeadHop{"127.0.0.1", "1"};

class ProxyRoute : public ::testing::Test {
 protected:
  void SetUp() override {
    gSystem = TSystemProxy();
    http.Timeout = 5000;
    http.UseSystemProxy = true;
    http.FindSystemProxy = StandIn;
  }
  bool Get(const std::string& url) {
    http.ResetRequest();
    http.Headers.Add("Accept-Encoding: gzip");
    return http.ExecuteMethod("GET", url);
  }
  THttpClient http;
};

TEST_F(ProxyRoute, ADeadProxyGivesWayToTheNextWithItsOwnRequestBytes) {
  ScriptServer proxy({ServerScript().Answer(kOk)});
  ScriptServer origin({ServerScript().Answer(kOk)});
  const std::string port = std::to_string(proxy.Port());
  gSystem.Origin = TProxyOrigin::AutoScript;
  gSystem.Hops = {kDeadHop, {"127.0.0.1", port}};
  gSystem.User = "jo";
  gSystem.Password = "pw";
  ASSERT_TRUE(Get("http://updates.example/qvx/up.txt"));
  ASSERT_TRUE(proxy.WaitDone(5000));
  EXPECT_EQ(Lines(proxy.Received()[0]),
            (std::vector<std::string>{"GET http://updates.example:80/qvx/up.txt HTTP/1.0",
                                      "Host: updates.example", "Proxy-Authorization: Basic am86cHc=",
                                      "Keep-Alive: 300", "Proxy-Connection: keep-alive", kAgent,
                                      "Accept-Encoding: gzip", ""}));
  EXPECT_EQ(RouteTakenText(http),
            "through the proxy 127.0.0.1:" + port +
                " from the automatic configuration script, with credentials; not reached before "
                "it: 127.0.0.1:1 (connection refused)");

  // Dead proxies, then DIRECT: the origin gets exactly the bytes of a request without proxy.
  const std::string originPort = std::to_string(origin.Port());
  gSystem.Hops = {kDeadHop, {"127.0.0.1", "2"}, TProxyHop()};
  ASSERT_TRUE(Get(origin.BaseUrl() + "/qvx/up.txt"));
  ASSERT_TRUE(origin.WaitDone(5000));
  EXPECT_EQ(Lines(origin.Received()[0]),
            (std::vector<std::string>{"GET /qvx/up.txt HTTP/1.0", "Host: 127.0.0.1:" + originPort,
                                      "Keep-Alive: 300", "Connection: keep-alive", kAgent,
                                      "Accept-Encoding: gzip", ""}));
}

TEST_F(ProxyRoute, NoHopReachedNamesEachAndTheSource) {
  gSystem.Origin = TProxyOrigin::AutoScript;
  gSystem.Hops = {kDeadHop, {"127.0.0.1", "2"}};
  EXPECT_FALSE(Get("http://updates.example/qvx/up.txt"));
  EXPECT_EQ(http.ResultCode, 500);
  EXPECT_EQ(FetchFailureReason(http),
            "proxy 127.0.0.1:2 (from the automatic configuration script) unreachable (connection "
            "refused); not reached before it: 127.0.0.1:1 (connection refused)");
}

TEST_F(ProxyRoute, AProxyThatSwallowsTheTunnelLeavesTimeForTheNext) {
  // The first proxy takes the connection and never answers the CONNECT; the second refuses the
  // tunnel at once. Two hops share the 4 s of the request: the first gives up after about 2 s.
  ScriptServer silent({ServerScript().ReadRequest().Pause(8000)}, 10000);
  ScriptServer refusing({ServerScript().Answer("HTTP/1.0 403 Forbidden\r\n\r\n")});
  gSystem.Origin = TProxyOrigin::SystemSettings;
  gSystem.Hops = {{"127.0.0.1", std::to_string(silent.Port())},
                  {"127.0.0.1", std::to_string(refusing.Port())}};
  http.Timeout = 4000;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Get("https://updates.example/qvx/up.txt"));
  const auto spent = std::chrono::steady_clock::now() - start;
  EXPECT_GE(spent, std::chrono::milliseconds(1500));
  EXPECT_LT(spent, std::chrono::milliseconds(3500));
  ASSERT_TRUE(refusing.WaitDone(5000));
  EXPECT_EQ(refusing.Received()[0], "CONNECT updates.example:443 HTTP/1.0\r\n\r\n");
  EXPECT_EQ(FetchFailureReason(http),
            "the proxy 127.0.0.1:" + std::to_string(refusing.Port()) +
                " (from the system's Internet settings) refused the tunnel (its answer: status 403)");
}

TEST_F(ProxyRoute, A407NamesTheProxyAndTheKeysToSetNeverTheCredentials) {
  ScriptServer proxy({ServerScript().Answer("HTTP/1.0 407 Proxy Authentication Required\r\n"
                                            "Proxy-Authenticate: Basic realm=\"corp\"\r\n"
                                            "Content-Length: 0\r\n\r\n"),
                      ServerScript().Answer("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n")});
  const std::string hop = "127.0.0.1:" + std::to_string(proxy.Port());
  gSystem.Origin = TProxyOrigin::Environment;
  gSystem.Hops = {{"127.0.0.1", std::to_string(proxy.Port())}};
  gSystem.Setting = "http_proxy";

  // Asked without credentials, over plain http: a complete answer 407.
  EXPECT_TRUE(Get("http://updates.example/up.txt"));
  EXPECT_EQ(http.ResultCode, 407);
  EXPECT_EQ(FetchFailureReason(http),
            "the proxy " + hop + " (from the environment) asks for credentials; set them as "
            "proxyUser and proxyPass in the [Config] section of config.ini");

  // With credentials that it refuses, on the tunnel of an https request.
  http.ProxyUser = "jo";
  http.ProxyPass = "pa55word";
  EXPECT_FALSE(Get("https://updates.example/up.txt"));
  const std::string reason = FetchFailureReason(http);
  EXPECT_EQ(reason, "the proxy " + hop + " (from the environment) did not accept the credentials it "
                    "was given; set the right ones as proxyUser and proxyPass in the [Config] "
                    "section of config.ini");
  ASSERT_TRUE(proxy.WaitDone(5000));
  EXPECT_EQ(proxy.Received()[1], "CONNECT updates.example:443 HTTP/1.0\r\n"
                                 "Proxy-Authorization: Basic am86cGE1NXdvcmQ=\r\n\r\n");

  // A host written with user information (which proxySvr does not take) shows without it.
  http.UseSystemProxy = false;
  http.ProxyOrigin = TProxyOrigin::ConfigIni;
  http.ProxyHost = "http://jo:pa55word@127.0.0.1";
  http.ProxyPort = "1";
  EXPECT_FALSE(Get("http://updates.example/up.txt"));
  for (const std::string& line : {FetchFailureReason(http), RouteTakenText(http)}) {
    EXPECT_EQ(line.find("pa55word"), std::string::npos) << line;
    EXPECT_NE(line.find("http://127.0.0.1:1"), std::string::npos) << line;
  }
}

TEST_F(ProxyRoute, TheWordsForEachWayTaken) {
  ScriptServer origin({ServerScript().Answer(kOk), ServerScript().Answer(kOk),
                       ServerScript().Answer(kOk)});
  const std::string url = origin.BaseUrl() + "/up.txt";
  struct Case {
    std::function<void(THttpClient&)> setup;
    std::string text;
  } cases[] = {
      {[](THttpClient& h) { h.UseSystemProxy = false; }, "direct connection (no proxy is set)"},
      {[](THttpClient& h) {
         h.UseSystemProxy = false;
         h.ProxyOrigin = TProxyOrigin::ConfigIni;
       },
       "direct connection (proxySvr=direct in config.ini)"},
      {[](THttpClient&) {
         gSystem.Origin = TProxyOrigin::Environment;
         gSystem.Setting = "no_proxy names 127.0.0.1";
       },
       "direct connection, as the environment says (no_proxy names 127.0.0.1)"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.setup(http);
    ASSERT_TRUE(Get(url)) << c.text;
    EXPECT_EQ(RouteTakenText(http), c.text);
  }
}

}  // namespace
}  // namespace qvx
