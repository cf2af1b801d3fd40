/*
 * Seals short secret strings with AES-128-GCM and turns them back into text, with a XOR and Base64
 * form for when there is no key. load() gets the installation key from the credential store, the
 * constructor derives the sealing key from it, and protect() and unprotect() work with that key
 * through seal() and open(). One shared instance sits behind a mutex, and the free functions at
 * the end fetch it and forward to it. Failures in the helpers come back as an empty optional or an
 * empty key, which the callers turn into the older form or the unchanged input.
 */
#include "foundation/stored_value_protection.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <mutex>
#include <optional>

#include "foundation/base64.h"
#include "platform/credential_store.h"

namespace vusk {

namespace {

// Serves both as the length of the stored installation key and as the length of the derived key,
// which AES-128 fixes at 16 bytes.
constexpr std::size_t kKeyLength = 16;
constexpr std::size_t kNonceLength = 12;
constexpr std::size_t kTagLength = 16;
// Binds sealed values to their purpose, so a sealed value is never accepted as anything else.
constexpr std::string_view kAssociatedData = "vusk stored value";
// Part of the key derivation: a changed label gives another key, and values sealed before would no
// longer open.
constexpr std::string_view kDerivationLabel = "vusk stored value key v1";

// What this client writes: the standard alphabet with padding. Missing padding is tolerated,
// anything else (partial padding, stray low bits) is refused.
constexpr Base64Rules kStoredBase64{
    .urlSafeToo = false, .padding = Base64Padding::optional, .canonical = true};

// legacyDecode() uses this to decide whether its result is text. The lead byte gives the number of
// continuation bytes, and each of those adds six bits: E2 82 AC builds up 0x2, 0x82 and then
// 0x20AC.
bool isValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      n = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Refuses overlong forms, values past U+10FFFF and surrogates. C0 80, for example, has the
    // right bit pattern but gives 0, which belongs in a single byte.
    if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += n + 1;
  }
  return true;
}

// XOR undoes itself, so the same call encodes and decodes. The key repeats over the data: with a
// two-byte key, the third byte meets the first key byte again. The key must not be empty, since
// its size is the divisor; both callers check that first.
std::string xorWith(std::string_view data, std::string_view key) {
  std::string out(data);
  for (std::size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char>(out[i] ^ key[i % key.size()]);
  return out;
}

// Keeps the first 16 of the 32 bytes that HMAC-SHA256 gives. An empty result means failure and
// leaves hasKey() false.
std::string deriveSealKey(std::string_view installationKey) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), installationKey.data(), static_cast<int>(installationKey.size()),
            reinterpret_cast<const unsigned char*>(kDerivationLabel.data()),
            kDerivationLabel.size(), digest.data(), &length) ||
      length < kKeyLength)
    return {};
  return std::string(reinterpret_cast<const char*>(digest.data()), kKeyLength);
}

// Frees the context on every early return of seal() and open(). Copying is off because two owners
// would free it twice. The context can be null, so both users test it first.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
  CipherContext() = default;
  CipherContext(const CipherContext&) = delete;
  CipherContext& operator=(const CipherContext&) = delete;
};

const unsigned char* bytesOf(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// Returns nonce, ciphertext and tag in one string, the layout open() cuts apart: 5 bytes of text
// give 12 + 5 + 16 = 33. GCM needs a nonce that does not repeat under one key, so each call draws
// a random one, and sealing the same text twice gives different results.
std::optional<std::string> seal(std::string_view key, std::string_view plaintext) {
  std::string nonce(kNonceLength, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceLength) != 1)
    return std::nullopt;
  CipherContext c;
  if (!c.ctx) return std::nullopt;
  int len = 0;
  std::string out(plaintext.size() + kTagLength, '\0');
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  // The order matters: cipher, nonce length, key and nonce, then the associated data (no output
  // buffer), and the text last.
  if (EVP_EncryptInit_ex(c.ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1 ||
      EVP_EncryptUpdate(c.ctx, nullptr, &len, bytesOf(kAssociatedData),
                        static_cast<int>(kAssociatedData.size())) != 1 ||
      EVP_EncryptUpdate(c.ctx, outBytes, &len, bytesOf(plaintext),
                        static_cast<int>(plaintext.size())) != 1)
    return std::nullopt;
  int total = len;
  if (EVP_EncryptFinal_ex(c.ctx, outBytes + total, &len) != 1) return std::nullopt;
  total += len;
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagLength, outBytes + total) != 1)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(total) + kTagLength);
  return nonce + out;
}

std::optional<std::string> open(std::string_view key, std::string_view sealed) {
  // Even an empty text carries 28 bytes of nonce and tag. The check also keeps the lengths
  // computed below from wrapping around.
  if (sealed.size() < kNonceLength + kTagLength) return std::nullopt;
  const std::string_view nonce = sealed.substr(0, kNonceLength);
  const std::string_view body =
      sealed.substr(kNonceLength, sealed.size() - kNonceLength - kTagLength);
  std::string tag(sealed.substr(sealed.size() - kTagLength));
  CipherContext c;
  if (!c.ctx) return std::nullopt;
  int len = 0;
  std::string out(body.size() + 1, '\0');
  auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
  if (EVP_DecryptInit_ex(c.ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceLength, nullptr) != 1 ||
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, bytesOf(key), bytesOf(nonce)) != 1 ||
      EVP_DecryptUpdate(c.ctx, nullptr, &len, bytesOf(kAssociatedData),
                        static_cast<int>(kAssociatedData.size())) != 1 ||
      EVP_DecryptUpdate(c.ctx, outBytes, &len, bytesOf(body), static_cast<int>(body.size())) != 1)
    return std::nullopt;
  int total = len;
  // The tag has to be set before the final call, which compares it. Until that succeeds the
  // decrypted bytes are unverified, so a mismatch returns none of them.
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagLength, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(c.ctx, outBytes + total, &len) != 1)
    return std::nullopt;
  total += len;
  out.resize(static_cast<std::size_t>(total));
  return out;
}

}  // namespace

StoredValueProtection::StoredValueProtection(std::string buildKey)
    : buildKey_(std::move(buildKey)) {}

StoredValueProtection::StoredValueProtection(std::string installationKey, std::string buildKey)
    : buildKey_(std::move(buildKey)) {
  if (installationKey.size() == kKeyLength) sealKey_ = deriveSealKey(installationKey);
}

StoredValueProtection StoredValueProtection::load(platform::CredentialStore& store,
                                                  std::string buildKey) {
  try {
    const std::string entry(kKeyEntry);
    platform::CredentialResult readResult;
    const auto stored = store.read(entry, &readResult);
    if (!readResult.ok) return StoredValueProtection(std::move(buildKey));
    // An empty entry counts as missing and gets a new key below.
    if (stored && !stored->empty()) {
      const auto key = base64Decode(*stored, kStoredBase64);
      // A damaged entry stays as it is: overwriting it would strand every file sealed under it.
      if (!key || key->size() != kKeyLength) return StoredValueProtection(std::move(buildKey));
      return StoredValueProtection(*key, std::move(buildKey));
    }
    std::string key(kKeyLength, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeyLength) != 1)
      return StoredValueProtection(std::move(buildKey));
    if (!store.write(entry, base64Encode(key)).ok)
      return StoredValueProtection(std::move(buildKey));
    return StoredValueProtection(key, std::move(buildKey));
  } catch (...) {
    return StoredValueProtection(std::move(buildKey));
  }
}

std::string StoredValueProtection::protect(std::string_view text) const {
  if (text.empty()) return {};
  if (hasKey()) {
    // A failed seal falls through to the older form, so the caller still gets a value to store.
    if (auto sealed = seal(sealKey_, text)) return std::string(kMarker) + base64Encode(*sealed);
  }
  return legacyScramble(text);
}

std::string StoredValueProtection::unprotect(std::string_view text) const {
  if (text.empty()) return {};
  if (text.starts_with(kMarker)) {
    if (hasKey()) {
      if (const auto sealed = base64Decode(text.substr(kMarker.size()), kStoredBase64)) {
        if (auto plain = open(sealKey_, *sealed)) return *plain;
      }
    }
    // No key, bad Base64 and a failed tag check all end here, with the marker still on the text.
    return std::string(text);
  }
  return legacyDecode(text);
}

std::string StoredValueProtection::legacyScramble(std::string_view text) const {
  if (text.empty() || buildKey_.empty()) return std::string(text);
  return base64Encode(xorWith(text, buildKey_));
}

std::string StoredValueProtection::legacyDecode(std::string_view text) const {
  if (text.empty() || buildKey_.empty()) return std::string(text);
  const auto bytes = base64Decode(text, kStoredBase64);
  if (!bytes) return std::string(text);
  std::string plain = xorWith(*bytes, buildKey_);
  // Plain text can look like Base64. With the one-byte key "k", the plain value "abcd" decodes to
  // 69 B7 1D and XORs to 02 DC 76; DC needs a continuation byte and 76 is none, so "abcd" comes
  // back as it was.
  if (!isValidUtf8(plain)) return std::string(text);
  return plain;
}

namespace {
std::mutex& slotMutex() {
  static std::mutex m;
  return m;
}
std::shared_ptr<const StoredValueProtection>& slot() {
  static std::shared_ptr<const StoredValueProtection> p =
      std::make_shared<const StoredValueProtection>();
  return p;
}
}  // namespace

// Null installs a keyless instance, so the slot never holds null and callers can use the result
// unchecked.
void installStoredValueProtection(std::shared_ptr<const StoredValueProtection> protection) {
  if (!protection) protection = std::make_shared<const StoredValueProtection>();
  std::lock_guard lock(slotMutex());
  slot() = std::move(protection);
}

// The lock covers only the copy of the pointer. The caller's copy keeps its instance alive even
// when another one is installed meanwhile.
std::shared_ptr<const StoredValueProtection> storedValueProtection() {
  std::lock_guard lock(slotMutex());
  return slot();
}

std::string scrambleWithBuildKey(std::string_view text) {
  return storedValueProtection()->protect(text);
}

std::string decodeObfuscatedValue(std::string_view value) {
  return storedValueProtection()->unprotect(value);
}

}  // namespace vusk
