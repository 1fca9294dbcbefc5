// The user's Internet settings as the proxy source on Windows, written into the registry of the
// test's prefix (HKCU ...\Internet Settings\Connections, DefaultConnectionSettings, the value
// the Internet Options dialog writes) and read back through WinHTTP by the client: a manual
// proxy with its bypass list, and an automatic configuration script served by the test nginx.
//
// What Wine 8's WinHTTP does with them (seen here, Wine 8.0, with these rows):
// - WinHttpGetIEProxyConfigForCurrentUser reads DefaultConnectionSettings: the manual proxy
//   string, the bypass list, the script's address and the automatic-detection flag.
// - WinHttpGetProxyForUrl fetches the script by its address (from the test nginx) and runs
//   FindProxyForURL; the PAC helpers isPlainHostName and shExpMatch work.
// - Of an answer with several entries it keeps only the first: for "PROXY 127.0.0.1:1; PROXY
//   <tinyproxy>" the client is handed 127.0.0.1:1 alone, where Windows hands over the whole list.
//   So a script whose first proxy is dead cannot fail over under Wine: that row runs only on
//   Windows, and the failover itself is tested with a stand-in answer in proxy_route_test.cpp,
//   under Wine too.
// - Automatic detection (WPAD) finds no script on this machine and fails; the manual settings
//   then decide, as on Windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/fetch_failure.h"
#include "net/http_client.h"
#include "support/test_web_server.h"
#include "support/web_server_client.h"

namespace qvx {
namespace {

using test::TestWebServer;

const wchar_t kConnections[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
const wchar_t kValue[] = L"DefaultConnectionSettings";

// The flags of DefaultConnectionSettings.
constexpr uint32_t kDirect = 1, kManualProxy = 2, kScript = 4, kDetect = 8;

// The user's Internet settings for one test; what was there before comes back afterwards.
class InternetSettings {
 public:
  InternetSettings() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnections, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, kValue, nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
      FOld.resize(size);
      FHadOld = RegQueryValueExW(key, kValue, nullptr, &type, FOld.data(), &size) == ERROR_SUCCESS;
    }
    RegCloseKey(key);
  }
  ~InternetSettings() {
    if (FHadOld) {
      Write(FOld);
    } else {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, kConnections, 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
        RegDeleteValueW(key, kValue);
        RegCloseKey(key);
      }
    }
  }
  // The value as Windows writes it: version 0x46, a change counter, the flags, then the proxy
  // string, the bypass list and the script's address, each with its length before it.
  void Set(uint32_t flags, const std::string& proxy, const std::string& bypass,
           const std::string& script) {
    std::vector<BYTE> blob;
    auto dword = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) blob.push_back(static_cast<BYTE>(v >> (8 * i)));
    };
    auto text = [&](const std::string& t) {
      dword(static_cast<uint32_t>(t.size()));
      blob.insert(blob.end(), t.begin(), t.end());
    };
    dword(0x46);
    dword(++FCounter);
    dword(flags);
    text(proxy);
    text(bypass);
    text(script);
    blob.resize(blob.size() + 32, 0);
    ASSERT_TRUE(Write(blob));
  }

 private:
  static bool Write(const std::vector<BYTE>& blob) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kConnections, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
      return false;
    const bool ok = RegSetValueExW(key, kValue, 0, REG_BINARY, blob.data(),
                                   static_cast<DWORD>(blob.size())) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
  }
  std::vector<BYTE> FOld;
  bool FHadOld = false;
  uint32_t FCounter = 100;
};

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class InternetSettingsProxy : public test::WebServerClientTest {
 protected:
  void SetUp() override {
    test::WebServerClientTest::SetUp();
    if (HasFatalFailure()) return;
    http.UseSystemProxy = true;
    server->WriteFile("ie-proxy/file.txt", "through the Internet settings");
  }
  bool Proxied() const {
    for (int i = 0; i < http.Headers.Count(); ++i)
      if (http.Headers.LineAt(i).compare(0, 4, "Via:") == 0) return true;
    return false;
  }
  InternetSettings settings;
};

TEST_F(InternetSettingsProxy, ManualProxyScriptAndDeadFirstProxy) {
  const std::string proxy = "127.0.0.1:" + std::to_string(server->ProxyPort());
  const std::string port = std::to_string(server->Port());
  // The script sends the update host (127.0.0.1) through tinyproxy and every other host
  // (localhost) direct, with the helpers a PAC file has; the second script names a dead proxy
  // first.
  server->WriteFile("ie-proxy/proxy.pac",
                    "function FindProxyForURL(url, host) {\n"
                    "  if (isPlainHostName(host)) return \"DIRECT\";\n"
                    "  if (shExpMatch(host, \"127.0.0.*\")) return \"PROXY " + proxy + "; DIRECT\";\n"
                    "  return \"DIRECT\";\n}\n");
  server->WriteFile("ie-proxy/dead-first.pac",
                    "function FindProxyForURL(url, host) {\n"
                    "  return \"PROXY 127.0.0.1:1; PROXY " + proxy + "\";\n}\n");
  const std::string script = server->BaseUrl() + "ie-proxy/proxy.pac";
  struct Case {
    const char* name;
    uint32_t flags;
    std::string proxy, bypass, script;
    std::string host;  // of the request
    bool proxied;
    TProxyOrigin origin;
    const char* wineCannot;  // why Wine cannot run the row; null: it can
    const char* routeSays = nullptr;  // words the log's route line must hold
  } cases[] = {
      {"manual proxy", kDirect | kManualProxy, proxy, "", "", "127.0.0.1", true,
       TProxyOrigin::SystemSettings, nullptr},
      {"manual proxy for http only", kDirect | kManualProxy, "https=127.0.0.1:1;http=" + proxy, "", "",
       "127.0.0.1", true, TProxyOrigin::SystemSettings, nullptr},
      {"bypass list: <local>", kDirect | kManualProxy, "127.0.0.1:1", "*.example.test;<local>", "",
       "localhost", false, TProxyOrigin::SystemSettings, nullptr},
      {"bypass list: an address pattern", kDirect | kManualProxy, "127.0.0.1:1", "127.0.0.*", "",
       "127.0.0.1", false, TProxyOrigin::SystemSettings, nullptr},
      {"no proxy at all", kDirect, "", "", "", "127.0.0.1", false, TProxyOrigin::None, nullptr},
      {"script: the update host through the proxy", kDirect | kScript, "", "", script, "127.0.0.1", true,
       TProxyOrigin::AutoScript, nullptr},
      {"script: other hosts direct", kDirect | kScript, "", "", script, "localhost", false,
       TProxyOrigin::AutoScript, nullptr},
      // A script that cannot be had leaves the decision to the manual settings.
      {"script missing, manual proxy", kDirect | kScript | kManualProxy, proxy, "",
       server->BaseUrl() + "ie-proxy/absent.pac", "127.0.0.1", true, TProxyOrigin::SystemSettings,
       nullptr, "manual proxy; the automatic configuration script http://"},
      // Detection finds no script here: the manual settings decide.
      {"detection finds nothing, manual proxy", kDirect | kManualProxy | kDetect, proxy, "", "",
       "127.0.0.1", true, TProxyOrigin::SystemSettings, nullptr},
      {"script whose first proxy is dead", kDirect | kScript, "", "",
       server->BaseUrl() + "ie-proxy/dead-first.pac", "127.0.0.1", true, TProxyOrigin::AutoScript,
       "Wine's WinHttpGetProxyForUrl keeps only the first entry of the script's answer"},
  };
  for (const Case& c : cases) {
    if (c.wineCannot != nullptr && UnderWine()) {
      std::printf("[  NOT RUN ] %s: %s\n", c.name, c.wineCannot);
      continue;
    }
    settings.Set(c.flags, c.proxy, c.bypass, c.script);
    ASSERT_TRUE(Get("http://" + c.host + ":" + port + "/ie-proxy/file.txt"))
        << c.name << ": " << FetchFailureReason(http) << "; " << RouteTakenText(http);
    EXPECT_EQ(http.ResultCode, 200) << c.name << ": " << FetchFailureReason(http);
    EXPECT_EQ(http.Document.Bytes(), "through the Internet settings") << c.name;
    EXPECT_EQ(Proxied(), c.proxied) << c.name << ": " << RouteTakenText(http);
    EXPECT_EQ(http.RouteTaken().Origin, c.origin) << c.name << ": " << RouteTakenText(http);
    if (c.routeSays != nullptr)
      EXPECT_NE(RouteTakenText(http).find(c.routeSays), std::string::npos) << RouteTakenText(http);
  }

  // A script's address with user information: the log's words for the way taken never show it,
  // whether the script could be had with it or not.
  settings.Set(kDirect | kScript, "", "", "http://jo:pa55word@127.0.0.1:" + port + "/ie-proxy/proxy.pac");
  Get("http://127.0.0.1:" + port + "/ie-proxy/file.txt");
  const std::string route = RouteTakenText(http);
  EXPECT_EQ(route.find("pa55word"), std::string::npos) << route;
  EXPECT_NE(route.find("http://127.0.0.1:" + port + "/ie-proxy/proxy.pac"), std::string::npos) << route;
}

}  // namespace
}  // namespace qvx
