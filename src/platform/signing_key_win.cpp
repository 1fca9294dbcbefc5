// CNG keeps the key. crypt32 turns PEM text into DER and splits and joins the DER sequences,
// strings and integers; only the crypt32 structure types that Wine also offers are used (it has
// no PKCS#8 or ECPrivateKey type), so the two fixed identifiers of P-256 are compared as bytes
// and the explicit tag around the public point is added and removed here.
#include "platform/signing_key.h"

#include <windows.h>
#include <bcrypt.h>
#include <wincrypt.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "platform/crypto_win.h"

namespace qvx {

namespace {

constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;
using TBytes = std::vector<uint8_t>;

// AlgorithmIdentifier { id-ecPublicKey, prime256v1 } as DER.
const TBytes kP256Algorithm = {0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,
                               0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
// The OID prime256v1 as DER (the tail of the identifier above).
const TBytes kP256Curve(kP256Algorithm.end() - 10, kP256Algorithm.end());
// ECPrivateKey's explicit tags: [0] parameters, [1] public key.
constexpr uint8_t kTagParameters = 0xa0;
constexpr uint8_t kTagPublicKey = 0xa1;

// The parts of a P-256 private key in CNG's ECCPRIVATE blob order.
struct TKeyParts {
  uint8_t x[32], y[32], d[32];
};

TBytes Encode(LPCSTR structType, const void* value) {
  DWORD size = 0;
  if (!CryptEncodeObjectEx(kEncoding, structType, value, 0, nullptr, nullptr, &size)) {
    throw Exception("Cannot encode the key");
  }
  TBytes out(size);
  if (!CryptEncodeObjectEx(kEncoding, structType, value, 0, nullptr, out.data(), &size)) {
    throw Exception("Cannot encode the key");
  }
  out.resize(size);
  return out;
}

TBytes EncodeSequence(std::vector<TBytes>& items) {
  std::vector<CRYPT_DER_BLOB> blobs;
  for (TBytes& item : items) blobs.push_back({static_cast<DWORD>(item.size()), item.data()});
  CRYPT_SEQUENCE_OF_ANY sequence{static_cast<DWORD>(blobs.size()), blobs.data()};
  return Encode(X509_SEQUENCE_OF_ANY, &sequence);
}

// A crypt32 structure decoded into memory that LocalFree releases.
template <typename T>
struct TDecoded {
  T* value = nullptr;
  TDecoded() = default;
  TDecoded(const TDecoded&) = delete;
  ~TDecoded() {
    if (value) LocalFree(value);
  }
  bool Decode(LPCSTR structType, const uint8_t* der, DWORD size) {
    DWORD outSize = 0;
    return CryptDecodeObjectEx(kEncoding, structType, der, size, CRYPT_DECODE_ALLOC_FLAG,
                               nullptr, &value, &outSize) != 0;
  }
  bool Decode(LPCSTR structType, const CRYPT_DER_BLOB& der) {
    return Decode(structType, der.pbData, der.cbData);
  }
};

bool SameBytes(const CRYPT_DER_BLOB& blob, const TBytes& bytes) {
  return blob.cbData == bytes.size() && std::memcmp(blob.pbData, bytes.data(), bytes.size()) == 0;
}

// The small integer of a version field, or -1.
int SmallInteger(const CRYPT_DER_BLOB& der) {
  TDecoded<int> value;
  return value.Decode(X509_INTEGER, der) ? *value.value : -1;
}

// The content of an explicitly tagged element with a short length, which is all a P-256 key's
// tagged parts need.
bool Untag(const CRYPT_DER_BLOB& der, uint8_t tag, CRYPT_DER_BLOB& content) {
  if (der.cbData < 2 || der.pbData[0] != tag || der.pbData[1] != der.cbData - 2) return false;
  content = {der.cbData - 2, der.pbData + 2};
  return true;
}

// Reads ECPrivateKey { version 1, privateKey, [0] parameters OPTIONAL, [1] publicKey }. The
// curve must be P-256, named here or (curveKnown) by the PKCS#8 wrapper; CNG needs the public
// point with the scalar, so a key stored without it is refused.
void ReadEcPrivateKey(const CRYPT_DER_BLOB& der, bool curveKnown, TKeyParts& parts) {
  TDecoded<CRYPT_SEQUENCE_OF_ANY> fields;
  if (!fields.Decode(X509_SEQUENCE_OF_ANY, der) || fields.value->cValue < 2 ||
      SmallInteger(fields.value->rgValue[0]) != 1) {
    throw Exception("no EC private key");
  }
  TDecoded<CRYPT_DATA_BLOB> scalar;
  if (!scalar.Decode(X509_OCTET_STRING, fields.value->rgValue[1]) || scalar.value->cbData != 32) {
    throw Exception("the key's private part is not a P-256 scalar");
  }
  bool curveOk = curveKnown;
  TDecoded<CRYPT_BIT_BLOB> point;
  for (DWORD i = 2; i < fields.value->cValue; ++i) {
    CRYPT_DER_BLOB content;
    if (Untag(fields.value->rgValue[i], kTagParameters, content)) {
      curveOk = SameBytes(content, kP256Curve);
    } else if (Untag(fields.value->rgValue[i], kTagPublicKey, content)) {
      if (!point.Decode(X509_BITS, content)) point.value = nullptr;
    }
  }
  if (!curveOk) throw Exception("the key is not an ECDSA P-256 key");
  if (!point.value || point.value->cbData != kP256PublicPointSize || point.value->pbData[0] != 4) {
    throw Exception("the key does not hold its public point");
  }
  std::memcpy(parts.x, point.value->pbData + 1, 32);
  std::memcpy(parts.y, point.value->pbData + 33, 32);
  std::memcpy(parts.d, scalar.value->pbData, 32);
  SecureZeroMemory(scalar.value->pbData, 32);
}

}  // namespace

struct TP256SigningKey::Impl {
  BCRYPT_KEY_HANDLE key = nullptr;
  TKeyParts parts{};
  ~Impl() {
    if (key) BCryptDestroyKey(key);
    SecureZeroMemory(&parts, sizeof parts);
  }
  // Reads the parts back from CNG, after generation.
  void Export() {
    std::vector<uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + sizeof parts);
    ULONG size = 0;
    if (!BCRYPT_SUCCESS(BCryptExportKey(key, nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                                        static_cast<ULONG>(blob.size()), &size, 0)) ||
        size != blob.size()) {
      throw Exception("Cannot export the key");
    }
    std::memcpy(&parts, blob.data() + sizeof(BCRYPT_ECCKEY_BLOB), sizeof parts);
    SecureZeroMemory(blob.data(), blob.size());
  }
  void Import() {
    std::vector<uint8_t> blob(sizeof(BCRYPT_ECCKEY_BLOB) + sizeof parts);
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PRIVATE_P256_MAGIC, 32};
    std::memcpy(blob.data(), &header, sizeof header);
    std::memcpy(blob.data() + sizeof header, &parts, sizeof parts);
    const NTSTATUS status =
        BCryptImportKeyPair(crypto_win::EcdsaP256Provider(), nullptr, BCRYPT_ECCPRIVATE_BLOB,
                            &key, blob.data(), static_cast<ULONG>(blob.size()), 0);
    SecureZeroMemory(blob.data(), blob.size());
    if (!BCRYPT_SUCCESS(status)) {
      key = nullptr;
      throw Exception("the key is not a valid ECDSA P-256 key");
    }
  }
};

TP256SigningKey::TP256SigningKey(std::unique_ptr<Impl> impl) : FImpl(std::move(impl)) {}
TP256SigningKey::TP256SigningKey(TP256SigningKey&&) noexcept = default;
TP256SigningKey& TP256SigningKey::operator=(TP256SigningKey&&) noexcept = default;
TP256SigningKey::~TP256SigningKey() = default;

TP256SigningKey TP256SigningKey::Generate() {
  auto impl = std::make_unique<Impl>();
  if (!BCRYPT_SUCCESS(
          BCryptGenerateKeyPair(crypto_win::EcdsaP256Provider(), &impl->key, 256, 0)) ||
      !BCRYPT_SUCCESS(BCryptFinalizeKeyPair(impl->key, 0))) {
    throw Exception("Cannot make a P-256 key");
  }
  impl->Export();
  return TP256SigningKey(std::move(impl));
}

TP256SigningKey TP256SigningKey::FromPem(const std::string& pem) {
  DWORD size = 0;
  TBytes der;
  if (CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                           nullptr, &size, nullptr, nullptr)) {
    der.resize(size);
    if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                              CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) {
      der.clear();
    }
  }
  if (der.empty()) throw Exception("no PEM text");
  auto impl = std::make_unique<Impl>();
  // PKCS#8 ("BEGIN PRIVATE KEY") is { version 0, algorithm, OCTET STRING { ECPrivateKey } };
  // a bare ECPrivateKey ("BEGIN EC PRIVATE KEY") starts with version 1.
  const CRYPT_DER_BLOB whole{static_cast<DWORD>(der.size()), der.data()};
  TDecoded<CRYPT_SEQUENCE_OF_ANY> top;
  if (!top.Decode(X509_SEQUENCE_OF_ANY, whole) || top.value->cValue < 2) {
    throw Exception("no PKCS#8 or EC private key");
  }
  if (SmallInteger(top.value->rgValue[0]) == 0) {
    TDecoded<CRYPT_DATA_BLOB> inner;
    if (top.value->cValue < 3 || !SameBytes(top.value->rgValue[1], kP256Algorithm)) {
      throw Exception("the key is not an ECDSA P-256 key");
    }
    if (!inner.Decode(X509_OCTET_STRING, top.value->rgValue[2])) {
      throw Exception("the key's private part cannot be read");
    }
    ReadEcPrivateKey(*inner.value, true, impl->parts);
    SecureZeroMemory(inner.value->pbData, inner.value->cbData);
  } else {
    ReadEcPrivateKey(whole, false, impl->parts);
  }
  SecureZeroMemory(der.data(), der.size());
  impl->Import();
  return TP256SigningKey(std::move(impl));
}

std::string TP256SigningKey::ToPem() const {
  // As openssl writes it: the curve named once, in the PKCS#8 algorithm.
  uint8_t point[kP256PublicPointSize];
  point[0] = 0x04;
  std::memcpy(point + 1, FImpl->parts.x, 32);
  std::memcpy(point + 33, FImpl->parts.y, 32);
  const int ecVersion = 1, pkcs8Version = 0;
  CRYPT_DATA_BLOB scalar{32, FImpl->parts.d};
  CRYPT_BIT_BLOB pointBits{sizeof point, point, 0};
  TBytes taggedPoint = Encode(X509_BITS, &pointBits);
  taggedPoint.insert(taggedPoint.begin(), {kTagPublicKey, static_cast<uint8_t>(taggedPoint.size())});
  std::vector<TBytes> ecFields = {Encode(X509_INTEGER, &ecVersion), Encode(X509_OCTET_STRING, &scalar),
                                  taggedPoint};
  TBytes ecKey = EncodeSequence(ecFields);
  CRYPT_DATA_BLOB ecBlob{static_cast<DWORD>(ecKey.size()), ecKey.data()};
  std::vector<TBytes> fields = {Encode(X509_INTEGER, &pkcs8Version), kP256Algorithm,
                                Encode(X509_OCTET_STRING, &ecBlob)};
  TBytes der = EncodeSequence(fields);
  for (TBytes* secret : {&ecFields[1], &ecKey, &fields[2]}) {
    SecureZeroMemory(secret->data(), secret->size());
  }
  DWORD chars = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCR;
  std::string base64;
  if (CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, nullptr, &chars)) {
    base64.resize(chars);
    if (!CryptBinaryToStringA(der.data(), static_cast<DWORD>(der.size()), flags, &base64[0],
                              &chars)) {
      base64.clear();
    }
    base64.resize(chars);
  }
  SecureZeroMemory(der.data(), der.size());
  if (base64.empty()) throw Exception("Cannot write the key as PEM");
  if (base64.back() != '\n') base64.push_back('\n');
  return "-----BEGIN PRIVATE KEY-----\n" + base64 + "-----END PRIVATE KEY-----\n";
}

std::string TP256SigningKey::PublicPoint() const {
  return std::string(1, '\x04') + std::string(reinterpret_cast<const char*>(FImpl->parts.x), 32) +
         std::string(reinterpret_cast<const char*>(FImpl->parts.y), 32);
}

std::string TP256SigningKey::Sign(const TSha256Digest& digest) const {
  uint8_t rs[kP256SignatureSize];
  ULONG size = 0;
  if (!BCRYPT_SUCCESS(BCryptSignHash(FImpl->key, nullptr, const_cast<PUCHAR>(digest.data()),
                                     static_cast<ULONG>(digest.size()), rs, sizeof rs, &size,
                                     0)) ||
      size != sizeof rs) {
    throw Exception("Cannot sign with the key");
  }
  return std::string(reinterpret_cast<char*>(rs), sizeof rs);
}

}  // namespace qvx
