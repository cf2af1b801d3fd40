/*
 * Keeps named credentials in a JSON file, each value sealed with AES-256-GCM under a random key
 * stored in a file beside it. Every read, write and remove goes through withStore, which takes the
 * lock, loads or creates the key, loads the entries, runs the caller's function and saves if
 * asked. Key or store files that cannot be used are renamed rather than deleted, and work goes on
 * with an empty store.
 */
#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/credential_store.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace vusk::platform {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Compared on load: a store carrying any other format text is set aside, so changing this value
// retires existing stores.
constexpr const char* kFormat = "vusk-credentials-1";
// Byte lengths of the AES-256 key, the GCM nonce and the GCM tag. The nonce and tag lengths fix
// the sealed layout, so changing them makes stored values unreadable.
constexpr size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;

CredentialResult failure(int code, std::string message) {
  return {false, code, std::move(message)};
}
CredentialResult failure(const Status& st) { return {false, st.code, st.message}; }

std::string base64(const std::string& raw) {
  // EVP_EncodeBlock also writes a terminating NUL, hence the extra byte, which the resize drops.
  // Five input bytes need 4 * (7 / 3) + 1 = 9 bytes and leave 8 characters.
  std::string out(4 * ((raw.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(raw.data()),
                          static_cast<int>(raw.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

std::optional<std::string> unbase64(const std::string& text) {
  if (text.size() % 4) return std::nullopt;
  std::string out(text.size() / 4 * 3 + 1, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock counts padding as decoded zero bytes, so they are cut off here. "QQ==" decodes
  // to n = 3 with pad = 2, leaving one byte.
  size_t pad = 0;
  if (!text.empty() && text.back() == '=') ++pad;
  if (text.size() > 1 && text[text.size() - 2] == '=') ++pad;
  out.resize(static_cast<size_t>(n) - pad);
  return out;
}

// The entry name is authenticated along with the value, so a sealed text copied under another name
// fails to open. Changing this prefix makes existing entries unreadable.
std::string aad(const std::string& key) { return "vusk-credential:" + key; }

std::optional<std::string> seal(const std::string& key, const std::string& name,
                                const std::string& plain) {
  // GCM must not reuse a nonce under one key, so each call draws a new one; sealing the same value
  // twice gives different texts.
  std::string nonce(kNonceSize, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1)
    return std::nullopt;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return std::nullopt;
  std::string out = nonce;
  std::string ct(plain.size() + 16, '\0');
  std::string tag(kTagSize, '\0');
  int len = 0, total = 0;
  const std::string a = aad(name);
  // Order matters: the cipher is chosen first so the nonce length can be set, and only then are
  // key and nonce supplied. The update with a null output feeds the associated data, which must
  // precede the plaintext.
  bool ok =
      EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
      EVP_EncryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(a.data()),
                        static_cast<int>(a.size())) == 1 &&
      EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(ct.data()), &len,
                        reinterpret_cast<const unsigned char*>(plain.data()),
                        static_cast<int>(plain.size())) == 1;
  total = len;
  ok = ok &&
       EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(ct.data()) + total, &len) == 1;
  total += len;
  ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  ct.resize(static_cast<size_t>(total));
  // The layout is nonce, ciphertext, tag. A 5-byte value makes 12 + 5 + 16 = 33 bytes, or 44
  // base64 characters.
  return base64(out + ct + tag);
}

std::optional<std::string> unseal(const std::string& key, const std::string& name,
                                  const std::string& sealed) {
  auto raw = unbase64(sealed);
  // An empty value still seals to 28 bytes, so anything shorter cannot be split into nonce and
  // tag.
  if (!raw || raw->size() < kNonceSize + kTagSize) return std::nullopt;
  const std::string nonce = raw->substr(0, kNonceSize);
  const std::string tag = raw->substr(raw->size() - kTagSize);
  const std::string ct = raw->substr(kNonceSize, raw->size() - kNonceSize - kTagSize);
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (!ctx) return std::nullopt;
  std::string plain(ct.size() + 16, '\0');
  int len = 0, total = 0;
  const std::string a = aad(name);
  bool ok =
      EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
      EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                         reinterpret_cast<const unsigned char*>(nonce.data())) == 1 &&
      EVP_DecryptUpdate(ctx, nullptr, &len, reinterpret_cast<const unsigned char*>(a.data()),
                        static_cast<int>(a.size())) == 1 &&
      EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                        reinterpret_cast<const unsigned char*>(ct.data()),
                        static_cast<int>(ct.size())) == 1;
  total = len;
  // The expected tag has to be set before the final call, which is where it is compared. Until
  // that succeeds the bytes in plain are unauthenticated, so a failure returns nothing.
  ok = ok &&
       EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, const_cast<char*>(tag.data())) == 1;
  ok = ok &&
       EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) == 1;
  total += len;
  EVP_CIPHER_CTX_free(ctx);
  if (!ok) return std::nullopt;
  plain.resize(static_cast<size_t>(total));
  return plain;
}

// What a callback works on: the raw 32-byte key and a map from entry name to sealed base64 text.
struct Opened {
  std::string key;
  ordered_json entries = ordered_json::object();
};

// Opens (or creates) the key and the store under the store's lock, runs `fn`, and writes the
// store back when `fn` asks for it.
CredentialResult withStore(const fs::path& dir,
                           const std::function<CredentialResult(Opened&, bool&)>& fn) {
  // fn runs with the lock held and must not call withStore for the same directory: a second
  // descriptor would wait for the first forever. The result of creating the parents is ignored
  // because the mkdir below fails if they are missing.
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return failure(Status::fromErrno(errno, dir.string()));
  FileLock lock(dir / "store.lock");
  if (!lock.held()) return failure(lock.status());
  const fs::path keyFile = dir / "store.key", storeFile = dir / "store.json";
  Opened o;
  Status err;
  auto key = readWholeFile(keyFile, &err);
  if (key && key->size() != kKeySize) {
    // the values cannot be opened without their key: keep both files for a later look
    setFileAside(keyFile, "credentials", "key file is damaged");
    if (fs::exists(storeFile, ec)) setFileAside(storeFile, "credentials", "store of a damaged key");
    key.reset();
    // Routes the damaged-key case into the creation branch below.
    err.code = win32::kFileNotFound;
  }
  if (!key) {
    // Only a missing key is replaced. Any other read error, such as denied access, is returned,
    // since a new key would make the existing values unreadable.
    if (err.code != win32::kFileNotFound) return failure(err);
    std::string fresh(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(fresh.data()), kKeySize) != 1)
      return failure(win32::kGenFailure, "no random source");
    if (fs::exists(storeFile, ec))
      setFileAside(storeFile, "credentials", "store without its key file");
    // The key reaches disk before fn can seal anything with it, so no entry is ever saved under a
    // key that was not stored.
    if (auto st = writeFileAtomically(keyFile, fresh, 0600); !st) return failure(st);
    key = fresh;
  }
  o.key = *key;
  if (auto text = readWholeFile(storeFile, &err)) {
    // With exceptions off, bad JSON yields a discarded value, which the next test catches first.
    ordered_json doc = ordered_json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != kFormat ||
        !doc.contains("entries") || !doc["entries"].is_object())
      setFileAside(storeFile, "credentials", "store file is unreadable");
    else
      o.entries = doc["entries"];
  } else if (err.code != win32::kFileNotFound) {
    return failure(err);
  }
  bool save = false;
  CredentialResult r = fn(o, save);
  // A failed callback leaves the store file untouched even if it had set save.
  if (!r.ok || !save) return r;
  ordered_json doc = {{"format", kFormat}, {"entries", o.entries}};
  if (auto st = writeFileAtomically(storeFile, doc.dump() + "\n", 0600); !st) return failure(st);
  return r;
}

}  // namespace

fs::path FileCredentialStore::directory() const {
  return dir_.empty() ? platformRoot() / "Credentials" : dir_;
}

std::optional<std::string> FileCredentialStore::read(const std::string& key,
                                                     CredentialResult* error) {
  std::optional<std::string> value;
  CredentialResult r = withStore(directory(), [&](Opened& o, bool&) -> CredentialResult {
    auto it = o.entries.find(key);
    // A missing entry is not reported as damage: the caller gets nullopt without the invalid-data
    // code.
    if (it == o.entries.end()) return {};
    if (!it->is_string()) return failure(win32::kInvalidData, "credential entry is damaged");
    value = unseal(o.key, key, it->get<std::string>());
    if (!value) return failure(win32::kInvalidData, "credential entry is damaged");
    return {};
  });
  if (error) *error = r;
  if (!r.ok) return std::nullopt;
  return value;
}

CredentialResult FileCredentialStore::write(const std::string& key, const std::string& value) {
  return withStore(directory(), [&](Opened& o, bool& save) -> CredentialResult {
    auto sealed = seal(o.key, key, value);
    if (!sealed) return failure(win32::kGenFailure, "credential encryption failed");
    o.entries[key] = *sealed;
    save = true;
    return {};
  });
}

CredentialResult FileCredentialStore::remove(const std::string& key) {
  return withStore(directory(), [&](Opened& o, bool& save) -> CredentialResult {
    // erase returns the number of entries removed, so removing an unknown name does not rewrite
    // the file.
    save = o.entries.erase(key) > 0;
    return {};
  });
}

CredentialStore& credentialStore() {
  static FileCredentialStore store;
  return store;
}

}  // namespace vusk::platform
