/*
 * Keeps profile configurations enciphered on disk and returns them as parsed maps. Saving runs
 * from writeValidatedProfile through the node check and the encryption to an atomic replace;
 * reading runs from getProfileConfig through decryption to the YAML parser. Both directions depend
 * on one key, which is loaded once from the credential storage, a masked fallback file or the
 * random source. They also share a kept parse: the node check of a large text leaves its map
 * behind, and the next read of the same text takes it.
 */
#include "subscription/profile_files.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <system_error>

#include "core_config/conversions.h"
#include "core_config/yaml_reader.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "platform/credential_store.h"
#include "platform/files.h"
#include "subscription/panel_codec.h"

namespace vusk {
namespace {

constexpr char kMagic[] = "VUSK";
constexpr int kVersion = 2;
// 4 + 1 + 12 bytes. With the 16-byte tag the smallest blob is 33 bytes, one with an empty
// plaintext.
constexpr int kHeader = 17;  // magic, version, nonce
constexpr int kTag = 16;
// Masks the fallback key file's bytes (that file exists only while the credential storage
// refuses the key).
constexpr unsigned char kFallbackMask[16] = {0x5a, 0x13, 0xc7, 0x92, 0x3e, 0x68, 0xb1, 0x04,
                                             0xef, 0x27, 0x9d, 0x50, 0x8c, 0x71, 0x36, 0xa9};

// XOR with a fixed mask undoes itself, so the same call masks the key for the file and restores it
// on reading.
QByteArray maskBytes(QByteArray bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(bytes[i] ^ kFallbackMask[i % 16]);
  return bytes;
}

// OpenSSL receives the key as a bare pointer and reads 16 bytes for AES-128 whatever the array
// holds, so the length must be checked before each use.
void checkKey(const QByteArray& key) {
  if (key.size() != 16)
    throw std::invalid_argument("profile key 必须 16 字节，实际 " + std::to_string(key.size()) +
                                " 字节");
}

// Frees the context on each way out, the throws included. Do not copy it: two copies would free
// the same context twice.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

QString pathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

QByteArray randomBytes(int count) {
  QByteArray out(count, '\0');
  // Throwing here keeps the zero-filled buffer from being used as a key or nonce.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
    throw std::runtime_error("secure random source failed");
  return out;
}

bool hasCipherBlobMagic(const QByteArray& bytes) {
  return bytes.size() >= 4 && bytes.startsWith(QByteArrayView(kMagic, 4));
}

QByteArray encryptProfileBlob(const QByteArray& plaintext, const QByteArray& key) {
  checkKey(key);
  // GCM loses its protection when a nonce repeats under one key, so each call draws a new one. The
  // same plaintext therefore gives a different blob each time.
  const QByteArray nonce = randomBytes(12);
  CipherCtx c;
  QByteArray out;
  // A plaintext of 100 bytes gives 17 + 100 + 16 = 133 bytes.
  out.reserve(kHeader + plaintext.size() + kTag);
  out.append(kMagic, 4);
  out.append(char(kVersion));
  out.append(nonce);
  QByteArray cipher(plaintext.size() + 16, '\0');
  int len = 0;
  int total = 0;
  auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  auto* n = reinterpret_cast<const unsigned char*>(nonce.constData());
  // The order matters: the cipher is chosen first, then the nonce length, and only then are key
  // and nonce given, so that the nonce is read with the length just set.
  if (EVP_EncryptInit_ex(c.ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, k, n) != 1)
    throw std::runtime_error("AES-GCM init failed");
  if (!plaintext.isEmpty()) {
    if (EVP_EncryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(cipher.data()), &len,
                          reinterpret_cast<const unsigned char*>(plaintext.constData()),
                          int(plaintext.size())) != 1)
      throw std::runtime_error("AES-GCM encrypt failed");
    total = len;
  }
  // Finishing also completes the tag, so the tag can be fetched only after this call.
  if (EVP_EncryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(cipher.data()) + total, &len) !=
      1)
    throw std::runtime_error("AES-GCM final failed");
  total += len;
  cipher.resize(total);
  QByteArray tag(kTag, '\0');
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTag, tag.data()) != 1)
    throw std::runtime_error("AES-GCM tag failed");
  out.append(cipher);
  out.append(tag);
  return out;
}

// Splits off the last 16 bytes as the tag and deciphers the rest. What the update step writes is
// unverified until the final step succeeds, so nothing is returned before that.
QByteArray aesGcmDecrypt(const QByteArray& key, const QByteArray& nonce,
                         const QByteArray& ciphertextWithTag) {
  checkKey(key);
  if (nonce.size() != 12 || ciphertextWithTag.size() < kTag)
    throw std::runtime_error("AES-GCM input too short");
  // An input of 50 bytes holds 34 bytes of ciphertext and the tag; one of exactly 16 is an empty
  // plaintext, which is still verified.
  const qsizetype n = ciphertextWithTag.size() - kTag;
  CipherCtx c;
  QByteArray plain(n + 16, '\0');
  int len = 0;
  int total = 0;
  if (EVP_DecryptInit_ex(c.ctx, EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) != 1 ||
      EVP_DecryptInit_ex(c.ctx, nullptr, nullptr,
                         reinterpret_cast<const unsigned char*>(key.constData()),
                         reinterpret_cast<const unsigned char*>(nonce.constData())) != 1)
    throw std::runtime_error("AES-GCM init failed");
  if (n > 0) {
    if (EVP_DecryptUpdate(c.ctx, reinterpret_cast<unsigned char*>(plain.data()), &len,
                          reinterpret_cast<const unsigned char*>(ciphertextWithTag.constData()),
                          int(n)) != 1)
      throw std::runtime_error("AES-GCM decrypt failed");
    total = len;
  }
  // A copy, because the control call takes a pointer to writable data. The tag must be set before
  // the final step, which compares it.
  QByteArray tag = ciphertextWithTag.right(kTag);
  if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTag, tag.data()) != 1)
    throw std::runtime_error("AES-GCM tag failed");
  if (EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<unsigned char*>(plain.data()) + total, &len) != 1)
    throw std::runtime_error("AES-GCM tag does not verify");
  total += len;
  plain.resize(total);
  return plain;
}

// The magic is tested before the key: bytes without it give none even when the key has a wrong
// length, while a blob with such a key throws std::invalid_argument.
std::optional<QByteArray> decryptProfileBlob(const QByteArray& blob, const QByteArray& key) {
  if (!hasCipherBlobMagic(blob)) return std::nullopt;
  checkKey(key);
  // The magic vouches for only four bytes, and the version is read from the fifth.
  if (blob.size() < 5) return std::nullopt;
  if (static_cast<unsigned char>(blob[4]) != kVersion) return std::nullopt;
  if (blob.size() < kHeader + kTag) return std::nullopt;
  try {
    return aesGcmDecrypt(key, blob.mid(5, 12), blob.mid(kHeader));
  } catch (const std::exception&) {
    // A wrong key and damaged bytes both fail the tag and cannot be told apart here.
    return std::nullopt;
  }
}

void writeFileAtomically(const std::filesystem::path& file, const QByteArray& bytes) {
  std::error_code ec;
  // The error is not looked at; the status of the write below decides.
  std::filesystem::create_directories(file.parent_path(), ec);
  const platform::Status st = platform::writeFileAtomically(
      file, std::string(bytes.constData(), size_t(bytes.size())), 0600);
  if (!st) throw ProfileFileSystemError(st.code, st.message);
}

ProfileFileStore::ProfileFileStore(std::filesystem::path supportDir,
                                   platform::CredentialStore& store, Clock& clock)
    : supportDir_(std::move(supportDir)), store_(&store), clock_(&clock) {}

std::filesystem::path ProfileFileStore::profilesDirectory() const {
  return supportDir_ / "profiles";
}
std::string profileFileStem(const QString& id) {
  // The id names files: it must stay one plain name inside the profiles folder.
  if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..") || id.contains(u'/') ||
      id.contains(u'\\') || id.contains(QChar(0)) || id.contains(u':'))
    throw std::invalid_argument("profile id is not a plain file name");
  return id.toStdString();
}

std::filesystem::path ProfileFileStore::profileFilePath(const QString& id) const {
  return profilesDirectory() / (profileFileStem(id) + ".yaml");
}
std::filesystem::path ProfileFileStore::providersDirectory(const QString& id) const {
  return profilesDirectory() / "providers" / profileFileStem(id);
}
std::filesystem::path ProfileFileStore::fallbackKeyPath() const {
  return supportDir_ / ".vusk_pfk";
}

// A temporary key is kept as well, so files written in this run can be read again in the same run.
QByteArray ProfileFileStore::profileFileKey() {
  if (!key_) key_ = loadProfileFileKey();
  return *key_;
}

// Tries the credential storage, then the fallback file, then makes a new key. readFailed separates
// "nothing stored" from "stored but not readable", because only the first allows a new key to be
// saved.
QByteArray ProfileFileStore::loadProfileFileKey() {
  const std::string entry = kProfileKeyEntry;
  std::optional<QByteArray> stored;
  bool readFailed = false;
  try {
    platform::CredentialResult err;
    const auto value = store_->read(entry, &err);
    if (!err.ok) {
      // An absent or empty entry is not a failure; it is the normal state of a first start.
      readFailed = true;
    } else if (value && !value->empty()) {
      const auto decoded =
          strictBase64Decode(QByteArrayView(value->data(), qsizetype(value->size())));
      if (decoded && decoded->size() == 16)
        stored = *decoded;
      else
        readFailed = true;
    }
  } catch (...) {
    readFailed = true;
  }
  if (stored) return *stored;

  std::optional<QByteArray> fileKey;
  try {
    const auto text = platform::readWholeFile(fallbackKeyPath());
    if (text) {
      const auto decoded = strictBase64Decode(QByteArray::fromStdString(*text).trimmed());
      if (decoded && decoded->size() == 16) fileKey = maskBytes(*decoded);
    }
  } catch (...) {
  }
  if (fileKey) {
    const auto w = store_->write(entry, fileKey->toBase64().toStdString());
    // The file goes only after the storage has accepted the key, so the key is held in at least
    // one place throughout. If the write fails, the file stays and the move is tried again at the
    // next load.
    if (w.ok) {
      std::error_code ec;
      std::filesystem::remove(fallbackKeyPath(), ec);
    }
    return *fileKey;
  }

  const QByteArray fresh = randomBytes(16);
  if (readFailed) {
    appLog(QStringLiteral("[profile_key] Keychain 读失败,本次用临时密钥且不写回,避免覆盖旧密钥"));
    // Profiles written under this key cannot be opened after a restart, since it is stored
    // nowhere; keyIsTemporary makes that visible to callers.
    temporaryKey_ = true;
    return fresh;
  }
  const auto w = store_->write(entry, fresh.toBase64().toStdString());
  if (!w.ok) {
    // Kept beside the profiles, masked, readable by this user only.
    try {
      writeFileAtomically(fallbackKeyPath(), maskBytes(fresh).toBase64());
    } catch (const std::exception&) {
      // Neither place took the key, so it lasts only as long as this process.
      temporaryKey_ = true;
    }
  }
  return fresh;
}

std::filesystem::path ProfileFileStore::profileFileFor(const Profile& profile) {
  const auto path = profileFilePath(QString::fromStdString(profile.id));
  // Only the folder is made here: the file itself comes with its content in one replace, so a
  // write the disk refuses leaves no empty profile behind.
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  return path;
}

bool ProfileFileStore::profileFileExists(const Profile& profile) const {
  // With an error code, a file that cannot be examined counts as absent instead of throwing; an id
  // that is no plain file name still throws.
  std::error_code ec;
  return std::filesystem::exists(profileFilePath(QString::fromStdString(profile.id)), ec);
}

QCoro::Task<void> ProfileFileStore::writeFileSerialized(std::filesystem::path file,
                                                        QByteArray bytes) {
  // The replace itself runs to completion without a wait, so writes of one path land exactly
  // in call order; the counter shows which paths have writes queued.
  const std::string key = file.string();
  ++pendingWrites_[key];
  // Lowers the count when the coroutine ends, also when the write throws, and erases the entry at
  // zero, so the map holds only paths with a write under way.
  struct Done {
    std::map<std::string, std::uint64_t>& map;
    std::string key;
    ~Done() {
      auto it = map.find(key);
      if (it != map.end() && --it->second == 0) map.erase(it);
    }
  } done{pendingWrites_, key};
  writeFileAtomically(file, bytes);
  co_return;
}

QCoro::Task<void> ProfileFileStore::writeProfileFileEncrypted(std::filesystem::path file,
                                                              QByteArray plaintext) {
  const QByteArray blob = encryptProfileBlob(plaintext, profileFileKey());
  co_await writeFileSerialized(std::move(file), blob);
}

QCoro::Task<void> ProfileFileStore::writeProfileFileText(std::filesystem::path file, QString text) {
  co_await writeProfileFileEncrypted(std::move(file), text.toUtf8());
}

// The file is read before the key is asked for, so a missing file fails without loading the key.
// Plain YAML, a damaged blob and a blob under another key all end as ProfileFormatError.
QByteArray ProfileFileStore::readProfileFileBytes(const std::filesystem::path& file) {
  platform::Status err;
  const auto bytes = platform::readWholeFile(file, &err);
  if (!bytes) throw ProfileFileSystemError(err.code, err.message);
  const auto plain = decryptProfileBlob(QByteArray::fromStdString(*bytes), profileFileKey());
  if (!plain) throw ProfileFormatError();
  return *plain;
}

QString ProfileFileStore::readProfileFileText(const std::filesystem::path& file) {
  // fromUtf8 replaces malformed bytes instead of failing.
  return QString::fromUtf8(readProfileFileBytes(file));
}

// Only a file-system error gets a second try, after 150 ms. A ProfileFormatError goes straight to
// the caller, since reading the same bytes again would not help.
QCoro::Task<ConfigValue> ProfileFileStore::getProfileConfig(QString profileId) {
  const auto path = profileFilePath(profileId);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    appLog(QStringLiteral("[getProfileConfig] profile file missing: ") + pathText(path));
    co_return ConfigValue::object();
  }
  QString text;
  std::optional<int> fsError;
  try {
    text = readProfileFileText(path);
  } catch (const ProfileFileSystemError& e) {
    // Only the code is kept, because the wait before the retry cannot stand inside a handler.
    fsError = e.code();
  }
  if (fsError) {
    appLog(QStringLiteral("[getProfileConfig] read failed once (") + QString::number(*fsError) +
           QStringLiteral("), retrying"));
    const LifeWatch life = life_.watch();
    co_await clock_->sleep(Millis(150));
    if (!life) co_return ConfigValue::object();
    if (!std::filesystem::exists(path, ec)) {
      appLog(QStringLiteral("[getProfileConfig] profile file vanished: ") + pathText(path));
      co_return ConfigValue::object();
    }
    // A second failure is not caught and reaches the caller.
    text = readProfileFileText(path);
  }
  if (text.trimmed().isEmpty()) {
    appLog(QStringLiteral("[getProfileConfig] profile yaml is empty: ") + pathText(path));
    co_return ConfigValue::object();
  }
  // The whole text is compared, so a map kept for another profile or an older download is not
  // used. It is moved out and serves one read; a later read of the same text parses again.
  if (keptParse_ && keptParse_->text == text) {
    ConfigValue map = std::move(keptParse_->map);
    keptParse_.reset();
    co_return map;
  }
  keptParse_.reset();
  const std::string utf8 = text.toStdString();
  ParsedProfileYaml parsed = co_await parseProfileYamlTask(utf8);
  if (parsed.map) co_return std::move(*parsed.map);
  // Used only for the log and the issue report; the caller gets an empty map whatever the kind.
  const auto kind = classifyDownloadedText(utf8);
  const QString kindText = QString::fromUtf8(std::string(toString(kind)));
  appLog(QStringLiteral("[getProfileConfig] yaml is not a YamlMap (") +
         QString::fromStdString(parsed.typeName) + QStringLiteral(", looks like ") + kindText +
         QStringLiteral("): ") + pathText(path));
  reportIssue(QStringLiteral("profile_invalid_content"), kindText);
  co_return ConfigValue::object();
}

QCoro::Task<bool> ProfileFileStore::configHasNodes(QString text) {
  // A hit does not move the entry to the front, so entries drop out in the order they were added,
  // not by last use.
  for (auto it = nodeCache_.begin(); it != nodeCache_.end(); ++it) {
    if (it->first == text) co_return it->second;
  }
  bool result = false;
  // Counted in UTF-16 units: 32767 are parsed right here, 32768 go to the parser task.
  if (text.size() < kLargeTextChars) {
    result = yamlHasNodes(text.toStdString());
  } else {
    const LifeWatch life = life_.watch();
    std::optional<ConfigValue> map;
    try {
      ParsedProfileYaml parsed = co_await parseProfileYamlTask(text.toStdString());
      map = std::move(parsed.map);
    } catch (const std::exception&) {
      // Text that cannot be parsed counts as having no nodes.
      map.reset();
    }
    // The object is gone, so the answer comes from the local map alone and neither the cache nor
    // the kept parse is touched.
    if (!life) co_return map&& configHasNodeEntries(*map);
    result = map && configHasNodeEntries(*map);
    // The result is worked out before the map is moved away. A text without nodes is not kept,
    // since it will not be stored as a profile.
    if (result) keptParse_ = KeptParse{text, std::move(*map)};
  }
  nodeCache_.emplace_front(text, result);
  while (nodeCache_.size() > 4) nodeCache_.pop_back();
  co_return result;
}

QCoro::Task<Profile> ProfileFileStore::writeValidatedProfile(Profile profile, QByteArray body) {
  // Built first, so an unusable id throws before the body is examined.
  const auto path = profileFilePath(QString::fromStdString(profile.id));
  const LifeWatch life = life_.watch();
  if (hasCipherBlobMagic(body)) {
    // A body that already is a blob is stored only when this installation can open it and it
    // holds nodes: anything else would replace a good profile with an unreadable one.
    const auto plain = decryptProfileBlob(body, profileFileKey());
    if (!plain) throw ProfileContentError(kNoNodesRefusedMessage);
    const bool nodes = co_await configHasNodes(QString::fromUtf8(*plain));
    if (!life) throw OwnerGoneError();
    if (!nodes) throw ProfileContentError(kNoNodesRefusedMessage);
    // Stored as received: it has just opened under this key, so enciphering it again would gain
    // nothing.
    co_await writeFileSerialized(path, body);
  } else {
    QString text = QString::fromUtf8(body);
    const DecryptionResult r = decryptPanelSubscription(text);
    // When the body is not a panel payload the attempt fails and the text stays as received.
    if (r.success) text = r.text;
    const bool nodes = co_await configHasNodes(text);
    if (!life) throw OwnerGoneError();
    if (!nodes) throw ProfileContentError(kNoNodesRefusedMessage);
    co_await writeProfileFileText(path, text);
  }
  // Reached only after the write has succeeded, so a refused or failed update does not get a new
  // date. The profile is a copy; the caller has to take the returned one.
  profile.lastUpdateDate = clock_->now();
  profile.isUpdating = false;
  co_return profile;
}

}  // namespace vusk
