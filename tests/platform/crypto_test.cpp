// The cryptography seam against fixed vectors and against keys and signatures made by the
// openssl command, so both back ends (libcrypto natively, CNG under Wine) meet one standard.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "common/base64.h"
#include "platform/signing_key.h"

namespace qvx {
namespace {

// Made with: openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256
const char kOpensslKey[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgSU2pmnEAcEd4sZaa\n"
    "x10PTbuMODQKGWZzIQoHthE3ttOhRANCAATsB+TBQKFW1ZBV5kXmWni8KuF+R4fz\n"
    "+Zqthrs1d9Appm+M2KLdNgAX86uiGkl6hPY28et18QELEodhhSIAWS1y\n"
    "-----END PRIVATE KEY-----\n";
// The same key as openssl ec writes it (SEC 1, without the PKCS#8 wrapper).
const char kOpensslEcKey[] =
    "-----BEGIN EC PRIVATE KEY-----\n"
    "MHcCAQEEIElNqZpxAHBHeLGWmsddD027jDg0ChlmcyEKB7YRN7bToAoGCCqGSM49\n"
    "AwEHoUQDQgAE7AfkwUChVtWQVeZF5lp4vCrhfkeH8/marYa7NXfQKaZvjNii3TYA\n"
    "F/OrohpJeoT2NvHrdfEBCxKHYYUiAFktcg==\n"
    "-----END EC PRIVATE KEY-----\n";
const char kOpensslPoint[] =
    "BOwH5MFAoVbVkFXmReZaeLwq4X5Hh/P5mq2GuzV30Cmmb4zYot02ABfzq6IaSXqE9jbx63XxAQsSh2GFIgBZLXI=";
// openssl dgst -sha256 -sign over "filecount=0\r\n", DER turned into r||s.
const char kOpensslMessage[] = "filecount=0\r\n";
const char kOpensslSignature[] =
    "A1wmpZvexD4o1S0vt8djIEGMfZxUSITARVo00xUGf22gvINgBWrtXY6WARdh10EOr36Tzt2M697g7/DHEnbiLQ==";
const char kP384Key[] =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIG2AgEAMBAGByqGSM49AgEGBSuBBAAiBIGeMIGbAgEBBDBSYfWTwel+GXqwpebG\n"
    "EZmvG1O1BWFsKTAA+3prDTVMAW+c9udXPNbgeFJTSpang+2hZANiAAR3jPyyO541\n"
    "6IrMB8/a2OLyrjBe34zY7x+WsJhqGiLvhSQZI8LyZ2mipjhoxtrgAKRhFSzX99/N\n"
    "TC5Kirs5CAGpdKXC7Wprp1ays6cjLVYUyqIPhqEM3daVt7YGF8lDB0c=\n"
    "-----END PRIVATE KEY-----\n";

TEST(Sha256, KnownDigestsAndPiecewiseFeeding) {
  EXPECT_EQ(Sha256HexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256HexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Sha256HexOf(kOpensslMessage),
            "d1315c0cbf796f2877ce95c0d134da79fbd6cc814f8614129500f091fcdee243");

  // A million 'a' fed in uneven pieces, across block boundaries.
  TSha256 hash;
  const std::string million(1000000, 'a');
  size_t fed = 0;
  for (size_t piece = 1; fed < million.size(); piece = piece * 3 + 7) {
    const size_t n = std::min(piece, million.size() - fed);
    hash.Update(million.data() + fed, n);
    fed += n;
  }
  hash.Update(nullptr, 0);
  EXPECT_EQ(hash.FinishHex(), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
  // Finish starts afresh.
  hash.Update("abc");
  EXPECT_EQ(hash.FinishHex(), Sha256HexOf("abc"));
}

TEST(P256, OpensslSignatureVerifiesAndEveryChangeFails) {
  const std::string point = Base64ToText(kOpensslPoint);
  const std::string sig = Base64ToText(kOpensslSignature);
  const TSha256Digest digest = Sha256Of(kOpensslMessage);
  ASSERT_EQ(point.size(), kP256PublicPointSize);
  ASSERT_EQ(sig.size(), kP256SignatureSize);
  EXPECT_TRUE(VerifyP256Signature(point, digest, sig));

  TSha256Digest otherDigest = digest;
  otherDigest[31] ^= 1;
  EXPECT_FALSE(VerifyP256Signature(point, otherDigest, sig));
  for (size_t at : {size_t{0}, size_t{31}, size_t{32}, size_t{63}}) {
    std::string bad = sig;
    bad[at] ^= 0x40;
    EXPECT_FALSE(VerifyP256Signature(point, digest, bad)) << "byte " << at;
  }
  struct {
    const char* what;
    std::string point, sig;
  } malformed[] = {
      {"signature cut", point, sig.substr(0, 63)},
      {"signature longer", point, sig + '\0'},
      {"empty signature", point, ""},
      {"zero signature", point, std::string(64, '\0')},
      {"point without 04", std::string(1, '\x02') + point.substr(1), sig},
      {"point cut", point.substr(0, 64), sig},
      {"point off the curve", point.substr(0, 64) + static_cast<char>(point[64] ^ 1), sig},
      {"empty point", "", sig},
  };
  for (const auto& c : malformed) {
    EXPECT_FALSE(VerifyP256Signature(c.point, digest, c.sig)) << c.what;
  }
}

TEST(P256, OpensslKeysLoadInBothFormsAndSignVerifiably) {
  for (const char* pem : {kOpensslKey, kOpensslEcKey}) {
    const TP256SigningKey key = TP256SigningKey::FromPem(pem);
    EXPECT_EQ(key.PublicPoint(), Base64ToText(kOpensslPoint));
    const TSha256Digest digest = Sha256Of("a list");
    const std::string sig = key.Sign(digest);
    ASSERT_EQ(sig.size(), kP256SignatureSize);
    EXPECT_TRUE(VerifyP256Signature(key.PublicPoint(), digest, sig));
    EXPECT_FALSE(VerifyP256Signature(key.PublicPoint(), Sha256Of("another list"), sig));
  }
  // CRLF line ends, as a key edited on Windows has them.
  std::string crlf;
  for (char c : std::string(kOpensslKey)) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  EXPECT_EQ(TP256SigningKey::FromPem(crlf).PublicPoint(), Base64ToText(kOpensslPoint));
}

TEST(P256, GeneratedKeyRoundTripsThroughPem) {
  const TP256SigningKey key = TP256SigningKey::Generate();
  const std::string pem = key.ToPem();
  EXPECT_EQ(pem.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u) << pem;
  EXPECT_NE(pem.find("\n-----END PRIVATE KEY-----\n"), std::string::npos) << pem;
  EXPECT_EQ(pem.find('\r'), std::string::npos);
  const TP256SigningKey again = TP256SigningKey::FromPem(pem);
  EXPECT_EQ(again.PublicPoint(), key.PublicPoint());
  const TSha256Digest digest = Sha256Of("x");
  EXPECT_TRUE(VerifyP256Signature(key.PublicPoint(), digest, again.Sign(digest)));
  // Two keys are two keys.
  EXPECT_NE(TP256SigningKey::Generate().PublicPoint(), key.PublicPoint());
  // ECDSA signatures are randomised; both verify.
  EXPECT_TRUE(VerifyP256Signature(key.PublicPoint(), digest, key.Sign(digest)));
}

TEST(P256, WhatIsNoP256KeyIsRefused) {
  for (const char* pem : {"", "hello", kP384Key,
                          "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"}) {
    EXPECT_THROW(TP256SigningKey::FromPem(pem), std::exception) << pem;
  }
}

}  // namespace
}  // namespace qvx
