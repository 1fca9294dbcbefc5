// The publisher's keys and signatures: keygen, every list with hash lines and a serial,
// up.txt.sig for one key or several, and --check with a key finding what an installation with
// that key would refuse.
#include <gtest/gtest.h>

#include <functional>

#include "common/base64.h"
#include "common/list_bounds.h"
#include "common/string_list.h"
#include "common/utc_stamp.h"
#include "net/body_unpack.h"
#include "platform/crypto.h"
#include "platform/signing_key.h"
#include "publish_fixture.h"
#include "qvxpublish/list_signing.h"

namespace qvx {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string Value(const fs::path& listPath, const std::string& name) {
  TStringList list;
  list.SetText(ReadFileBytes(listPath));
  return list.ValueOf(name);
}

class PublishSigningTest : public PublishTest {
 protected:
  // A new key file below the scratch folder and its UpdateKey text.
  std::string MakeKey(const std::string& name) {
    const TRunResult r = Run({"keygen", (FRoot / name).u8string()});
    EXPECT_EQ(r.Code, 0) << r.Err;
    const size_t at = r.Out.find("\nUpdateKey=");
    EXPECT_NE(at, std::string::npos) << r.Out;
    return r.Out.substr(at + 11, r.Out.find('\n', at + 1) - at - 11);
  }
};

TEST_F(PublishSigningTest, KeygenWritesAPrivateKeyOnceAndPrintsItsUpdateKey) {
  const std::string updateKey = MakeKey("a.pem");
  const fs::path file = FRoot / "a.pem";
  const std::string pem = ReadFileBytes(file);
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----", 0), 0u) << pem;
  EXPECT_EQ(UpdateKeyText(LoadKeyFile(file)), updateKey);
  EXPECT_EQ(Base64ToText(updateKey).size(), kP256PublicPointSize);
#ifndef _WIN32
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  const TRunResult again = Run({"keygen", file.u8string()});
  EXPECT_EQ(again.Code, 1);
  EXPECT_TRUE(Contains(again.Err, "never written over")) << again.Err;
  EXPECT_EQ(ReadFileBytes(file), pem);
  EXPECT_EQ(Run({"keygen"}).Code, 2);
  EXPECT_EQ(Run({"keygen", file.u8string(), "--softid", "1"}).Code, 2);
}

TEST_F(PublishSigningTest, EveryPublicationCarriesHashesAndAGrowingSerial) {
  Put("qvxtool.exe", "tool");
  Put("data/x.ini", "x");
  ASSERT_EQ(Publish().Code, 0);
  const fs::path list = Out() / "up.txt";
  EXPECT_EQ(Value(list, "filename0"), "data\\x.ini");
  EXPECT_EQ(Value(list, "filehash0"), Sha256HexOf("x"));
  EXPECT_EQ(Value(list, "filehash1"), Sha256HexOf("tool"));
  EXPECT_EQ(Value(list, "toolhash"), Sha256HexOf("tool"));
  EXPECT_EQ(Value(list, "setuphash"), "");
  EXPECT_EQ(Value(list, "listserial"), "1");
  EXPECT_FALSE(fs::exists(Out() / "up.txt.sig"));

  // An installer put beside the publication is pinned as well.
  std::ofstream(Out() / "setup.exe", std::ios::binary) << "installer";
  ASSERT_EQ(Publish().Code, 0);
  EXPECT_EQ(Value(list, "listserial"), "2");
  EXPECT_EQ(Value(list, "setuphash"), Sha256HexOf("installer"));
  ASSERT_EQ(Publish({"--serial", "40"}).Code, 0);
  EXPECT_EQ(Value(list, "listserial"), "40");
  ASSERT_EQ(Publish().Code, 0);
  EXPECT_EQ(Value(list, "listserial"), "41");
  const TRunResult lower = Publish({"--serial", "7"});
  EXPECT_EQ(lower.Code, 0);
  EXPECT_TRUE(Contains(lower.Err, "not above the 41")) << lower.Err;
  EXPECT_EQ(Publish({"--serial", "-1"}).Code, 2);
  EXPECT_EQ(Publish({"--serial", "0x10"}).Code, 2);
}

TEST_F(PublishSigningTest, SignsWithEveryKeyGiven) {
  const std::string keyA = MakeKey("a.pem");
  const std::string keyB = MakeKey("b.pem");
  Put("a.txt", "a");
  const TRunResult r = Publish({"--sign", (FRoot / "a.pem").u8string(), "--sign",
                                (FRoot / "b.pem").u8string(), "--pack"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Contains(r.Out, "signed up.txt (listserial 1) for UpdateKey=" + keyB)) << r.Out;
  const std::string listBytes = ReadFileBytes(Out() / "up.txt");
  const std::string signatures = ReadFileBytes(Out() / "up.txt.sig");
  EXPECT_EQ(VerifyingLine(listBytes, signatures, {Base64ToText(keyA)}), 1);
  EXPECT_EQ(VerifyingLine(listBytes, signatures, {Base64ToText(keyB)}), 2);
  EXPECT_EQ(VerifyingLine(listBytes + " ", signatures, {Base64ToText(keyA), Base64ToText(keyB)}), 0);
  // A packed form is kept only where it is smaller, which for random signatures depends on the
  // draw; where it is kept, it is the same bytes.
  if (fs::exists(Out() / "up.txt.sig.gz")) {
    EXPECT_EQ(UnCompressBody(ReadFileBytes(Out() / "up.txt.sig.gz")), signatures);
  }

  const TRunResult check = Run({"--check", Out().u8string(), "--key", keyB + "," + keyA});
  EXPECT_EQ(check.Code, 0) << check.Err;

  // Published again without a key, the older signature goes with the older list.
  ASSERT_EQ(Publish().Code, 0);
  EXPECT_FALSE(fs::exists(Out() / "up.txt.sig"));
  EXPECT_FALSE(fs::exists(Out() / "up.txt.sig.gz"));
}

TEST_F(PublishSigningTest, AKeyFileThatIsNoKeyChangesNothing) {
  Put("a.txt", "a");
  std::ofstream(FRoot / "bad.pem") << "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n";
  for (const std::string& key : {(FRoot / "bad.pem").u8string(), (FRoot / "none.pem").u8string()}) {
    const TRunResult r = Publish({"--sign", key});
    EXPECT_EQ(r.Code, 1);
    EXPECT_TRUE(Contains(r.Err, "none.pem") || Contains(r.Err, "no usable signing key")) << r.Err;
    EXPECT_TRUE(Snapshot(Out()).empty());
  }
}

TEST_F(PublishSigningTest, ExpiryAFreshSignatureAndTheFloorToShip) {
  const std::string key = MakeKey("a.pem");
  const std::string sign = (FRoot / "a.pem").u8string();
  Put("a.txt", "a");
  Put("data/Product.ini", "[Product]\r\nUpdateKey=" + key + "\r\n");
  const fs::path list = Out() / "up.txt";
  const auto expiresIn = [&](int64_t days) {
    int64_t at = 0;
    if (!ParseUtcStamp(Value(list, "listexpires"), at)) return false;
    const int64_t wanted = UtcNowSeconds() + days * 86400;
    return at > wanted - 120 && at <= wanted;
  };
  const auto verifies = [&] {
    return VerifyingLine(ReadFileBytes(list), ReadFileBytes(Out() / "up.txt.sig"),
                         {Base64ToText(key)}) == 1;
  };

  TRunResult r = Publish({"--sign", sign, "--expires", "30", "--pack"});
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Contains(r.Out, "MinListSerial=1\n")) << r.Out;
  EXPECT_TRUE(expiresIn(30)) << Value(list, "listexpires");
  // The release ships a key without a floor: --check says so, and no more than that.
  r = Run({"--check", Out().u8string(), "--key", key});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "warning: data\\Product.ini has an UpdateKey but no MinListSerial")) << r.Err;
  Put("data/Product.ini", "[Product]\r\nUpdateKey=" + key + "\r\nMinListSerial=2\r\n");
  ASSERT_EQ(Publish({"--sign", sign, "--pack"}).Code, 0);
  EXPECT_EQ(Value(list, "listexpires"), "");
  r = Run({"--check", Out().u8string(), "--key", key});
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_FALSE(Contains(r.Err, "MinListSerial")) << r.Err;

  // Signed again: the next serial, the expiry asked for (or none), the files untouched, the
  // packed list the same bytes as the plain one.
  const auto files = [&] {
    auto snapshot = Snapshot(Out());
    for (const char* name : {"up.txt", "up.txt.gz", "up.txt.sig", "up.txt.sig.gz"}) snapshot.erase(name);
    return snapshot;
  };
  const auto before = files();
  struct {
    std::vector<std::string> expires;
    const char* serial;
    int64_t days;  // 0: no listexpires
  } resigns[] = {{{"--expires", "7"}, "3", 7}, {{"--expires", "90"}, "4", 90}, {{}, "5", 0}};
  for (const auto& c : resigns) {
    std::vector<std::string> args = {"--resign", Out().u8string(), "--sign", sign};
    args.insert(args.end(), c.expires.begin(), c.expires.end());
    r = Run(args);
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, std::string("MinListSerial=") + c.serial + "\n")) << r.Out;
    EXPECT_EQ(Value(list, "listserial"), c.serial);
    if (c.days > 0) {
      EXPECT_TRUE(expiresIn(c.days)) << Value(list, "listexpires");
    } else {
      EXPECT_EQ(Value(list, "listexpires"), "");
    }
    TStringList lines;
    lines.SetText(ReadFileBytes(list));
    int expiryLines = 0;
    for (int i = 0; i < lines.Count(); ++i) expiryLines += lines.LineAt(i).rfind("listexpires=", 0) == 0;
    EXPECT_EQ(expiryLines, c.days > 0 ? 1 : 0);
    EXPECT_TRUE(verifies());
    ASSERT_TRUE(fs::exists(Out() / "up.txt.gz"));
    EXPECT_EQ(UnCompressBody(ReadFileBytes(Out() / "up.txt.gz")), ReadFileBytes(list));
    EXPECT_TRUE(files() == before);
    EXPECT_EQ(Run({"--check", Out().u8string(), "--key", key}).Code, 0);
  }

  // A list past its expiry is a problem for --check.
  const std::string expired = [&] {
    std::string text = ReadFileBytes(list);
    return text.replace(text.find("listserial="), 0, "listexpires=2020-01-01T00:00:00Z\r\n");
  }();
  std::ofstream(list, std::ios::binary | std::ios::trunc) << expired;
  fs::remove(Out() / "up.txt.gz");
  r = Run({"--check", Out().u8string()});
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contains(r.Err, "listexpires: 2020-01-01T00:00:00Z has passed")) << r.Err;

  // Beyond what installations take: not published, and reported by --check.
  const auto before4 = Snapshot(Out());
  r = Publish({"--appdate", std::string(kMaxListBytes, 'd')});
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contains(r.Err, "installations take at most 4194304")) << r.Err;
  EXPECT_TRUE(Snapshot(Out()) == before4);
  std::ofstream(list, std::ios::binary | std::ios::app) << "x=" << std::string(kMaxListBytes, 'x') << "\r\n";
  std::ofstream(Out() / "up.txt.sig", std::ios::binary | std::ios::app) << std::string(16, '\n');
  r = Run({"--check", Out().u8string(), "--key", key});
  EXPECT_EQ(r.Code, 1);
  EXPECT_TRUE(Contains(r.Err, "installations refuse a list over 4 MiB")) << r.Err;
  EXPECT_TRUE(Contains(r.Err, "installations with an UpdateKey refuse a signature file over 64 KiB or 16 lines")) << r.Err;

  // What --resign refuses, changing nothing.
  const auto served = Snapshot(Out());
  EXPECT_EQ(Run({"--resign", Out().u8string()}).Code, 2);
  EXPECT_EQ(Run({"--resign", Out().u8string(), "--sign", sign, "--softid", "3"}).Code, 2);
  EXPECT_EQ(Run({"--resign", Out().u8string(), "--sign", sign, "--expires", "0"}).Code, 2);
  EXPECT_EQ(Run({"--resign", Out().u8string(), "--sign", sign, "--expires", "x"}).Code, 2);
  EXPECT_EQ(Run({"--check", Out().u8string(), "--expires", "3"}).Code, 2);
  EXPECT_EQ(Run({"--resign", (FRoot / "nothing").u8string(), "--sign", sign}).Code, 1);
  EXPECT_EQ(Run({"--resign", Out().u8string(), "--sign", (FRoot / "none.pem").u8string()}).Code, 1);
  EXPECT_TRUE(Snapshot(Out()) == served);
}

TEST_F(PublishSigningTest, CheckWithAKeySaysWhatAnInstallationWouldRefuse) {
  const std::string key = MakeKey("a.pem");
  const std::string otherKey = MakeKey("b.pem");
  Put("a.txt", "a");
  Put("b.txt", "b");
  struct Case {
    const char* name;
    std::vector<std::string> publish;
    std::function<void()> tamper;
    std::string checkKey;
    const char* expected;  // nullptr: no problem
  } cases[] = {
      {"a sound signed publication", {"--sign", (FRoot / "a.pem").u8string()}, [] {}, key, nullptr},
      {"signed with another key", {"--sign", (FRoot / "b.pem").u8string()}, [] {}, key,
       "up.txt.sig: no line verifies"},
      {"a list changed after signing", {"--sign", (FRoot / "a.pem").u8string()},
       [this] { std::ofstream(Out() / "up.txt", std::ios::app) << "x=1\r\n"; }, key,
       "up.txt.sig: no line verifies"},
      {"no signature", {}, [] {}, key, "up.txt.sig: missing"},
      {"a file changed on the server", {"--sign", (FRoot / "a.pem").u8string()},
       [this] { std::ofstream(Out() / "b.txt") << "B"; }, key,
       "filename1=b.txt: the file does not match filehash1"},
      {"the other key of a rotation", {"--sign", (FRoot / "a.pem").u8string(), "--sign",
                                       (FRoot / "b.pem").u8string()},
       [] {}, otherKey, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Out());
    ASSERT_EQ(Publish(c.publish).Code, 0);
    c.tamper();
    const TRunResult r = Run({"--check", Out().u8string(), "--key", c.checkKey});
    if (c.expected == nullptr) {
      EXPECT_EQ(r.Code, 0) << r.Err;
    } else {
      EXPECT_EQ(r.Code, 1);
      EXPECT_TRUE(Contains(r.Err, c.expected)) << r.Err;
    }
  }
  EXPECT_EQ(Run({"--check", Out().u8string(), "--key", "AAAA"}).Code, 1);
  EXPECT_EQ(Publish({"--key", key}).Code, 2);
}

}  // namespace
}  // namespace qvx
