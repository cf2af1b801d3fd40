#pragma once

// Profile files: each profile's configuration text in one file of the profiles folder, always
// enciphered with AES-128-GCM under the per-installation profile key ("VUSK", version 2, a
// fresh 12-byte nonce, ciphertext, 16-byte tag). Writes to one path land in call order and
// each replaces the file atomically (rename over the target, synced), so a crash or a failed
// write never leaves the profile missing or half-written.

#include <QByteArray>
#include <QString>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include <qcoro/qcorotask.h>

#include "core_config/config_value.h"
#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/profile.h"

namespace vusk::platform {
class CredentialStore;
}

namespace vusk {

inline constexpr const char* kProfileKeyEntry = "vusk_profile_file_key_v3";
inline constexpr const char* kProfileReadFailedMessage =
    "订阅文件解密失败：客户端将自动重新拉取订阅。";
inline constexpr const char* kNoNodesRefusedMessage =
    "订阅内容无有效节点(不是 clash 配置,或 proxies/proxy-providers "
    "均为空),已拒绝覆盖,原有订阅保持不变";

// A profile file that is not a readable blob under the current key.
class ProfileFormatError : public std::runtime_error {
 public:
  ProfileFormatError() : std::runtime_error(kProfileReadFailedMessage) {}
};
// A file-system failure (reading or writing); carries the OS error code.
class ProfileFileSystemError : public std::runtime_error {
 public:
  ProfileFileSystemError(int code, const std::string& message)
      : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};
// A downloaded body that would replace a profile with one that cannot be used.
class ProfileContentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The profile id as a file name; throws std::invalid_argument for an id that is empty, "." or
// "..", or holds a path separator, a colon or NUL.
std::string profileFileStem(const QString& id);

// --- the blob ---
bool hasCipherBlobMagic(const QByteArray& bytes);
// Throws std::invalid_argument unless the key is 16 bytes.
QByteArray encryptProfileBlob(const QByteArray& plaintext, const QByteArray& key);
// None when the bytes are not a readable version-2 blob under the key.
std::optional<QByteArray> decryptProfileBlob(const QByteArray& blob, const QByteArray& key);
// Throws std::runtime_error when the tag does not verify.
QByteArray aesGcmDecrypt(const QByteArray& key, const QByteArray& nonce,
                         const QByteArray& ciphertextWithTag);
QByteArray randomBytes(int count);

// The atomic replace (0600): readers see the old or the new content. Throws
// ProfileFileSystemError.
void writeFileAtomically(const std::filesystem::path& file, const QByteArray& bytes);

class ProfileFileStore {
 public:
  // `supportDir`: the app support folder; `store`: the protected credential storage.
  ProfileFileStore(std::filesystem::path supportDir, platform::CredentialStore& store,
                   Clock& clock);

  // The 16-byte key, loaded on first use and kept for the process.
  QByteArray profileFileKey();
  bool keyIsTemporary() const { return temporaryKey_; }

  std::filesystem::path profilesDirectory() const;
  std::filesystem::path profileFilePath(const QString& profileId) const;
  std::filesystem::path providersDirectory(const QString& profileId) const;
  std::filesystem::path fallbackKeyPath() const;
  // The path of the profile's file, its folder made when missing. The file is not created:
  // it appears only whole, with its content.
  std::filesystem::path profileFileFor(const Profile& profile);
  bool profileFileExists(const Profile& profile) const;

  // Queued behind earlier writes of the same path; failures reach the caller and never hold up
  // the next write of that path.
  QCoro::Task<void> writeFileSerialized(std::filesystem::path file, QByteArray bytes);
  QCoro::Task<void> writeProfileFileEncrypted(std::filesystem::path file, QByteArray plaintext);
  QCoro::Task<void> writeProfileFileText(std::filesystem::path file, QString text);

  // Throws ProfileFormatError for anything that is not a blob under the current key and
  // ProfileFileSystemError when the file cannot be read.
  QByteArray readProfileFileBytes(const std::filesystem::path& file);
  QString readProfileFileText(const std::filesystem::path& file);

  // The configuration as a map; an empty map for a missing, vanished, empty or non-map file.
  QCoro::Task<ConfigValue> getProfileConfig(QString profileId);

  // Whether the text holds nodes (4 newest answers cached; long texts parsed off the UI thread).
  // The parse of the last long text that holds nodes is kept for the next profile read of that
  // same text: a large subscription is parsed once on its way from the download to the core.
  QCoro::Task<bool> configHasNodes(QString text);
  bool holdsKeptParse() const { return keptParse_.has_value(); }
  std::size_t nodeCacheSize() const { return nodeCache_.size(); }

  // Stores a downloaded body as the profile's file only when it is usable: a body that is
  // already a blob must open under this installation's key and hold nodes; otherwise it is
  // deciphered when it is the panel's payload and must hold nodes. A refused body throws
  // ProfileContentError and leaves the old file as it was. Returns the profile with its
  // update time set and its updating flag cleared.
  QCoro::Task<Profile> writeValidatedProfile(Profile profile, QByteArray body);

  static constexpr int kLargeTextChars = 32768;

 private:
  QByteArray loadProfileFileKey();

  std::filesystem::path supportDir_;
  platform::CredentialStore* store_;
  Clock* clock_;
  std::optional<QByteArray> key_;
  bool temporaryKey_ = false;
  std::map<std::string, std::uint64_t> pendingWrites_;  // path -> number of queued writes
  std::list<std::pair<QString, bool>> nodeCache_;
  struct KeptParse {
    QString text;
    ConfigValue map;
  };
  std::optional<KeptParse> keptParse_;
  Lifetime life_;
};

}  // namespace vusk
