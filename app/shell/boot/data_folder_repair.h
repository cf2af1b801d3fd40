#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

namespace vusk::shell {

// Start-up repair of the application-support folder before anything reads it: a backup copy
// left beside it by an upgrade is copied back, then every entry that belongs to another user
// is given to the user the client runs as. Both answer a short text for the boot log and never
// stop the start.

// ---- upgrade backup ----

// The sibling "." + name + ".upgrade-backup" of a folder (trailing separators ignored).
std::filesystem::path upgradeBackupDir(const QString& supportDir);
// Copies every file of `source` into `destination` (created with its parents; existing files
// replaced), recursing into sub-folders and skipping links. Throws
// std::filesystem::filesystem_error on the first failure.
void copyDirectoryTree(const std::filesystem::path& source,
                       const std::filesystem::path& destination);
// Removes the backup folder recursively; failures are ignored.
void deleteUpgradeBackup(const std::filesystem::path& backup);
// "none" without a backup; "failed" when the copy broke off (the backup stays); "restored"
// after a full copy (the backup is then removed).
QString restoreUpgradeBackup(const QString& supportDir);

// ---- owner ----

struct OwnerFixResult {
  int scanned = 0;  // paths examined, the folder itself included
  int fixed = 0;
  int failed = 0;
  bool truncated = false;  // the walk stopped at the entry limit
  bool operator==(const OwnerFixResult&) const = default;
};

// At most this many paths (the folder included) are examined per call.
inline constexpr int kOwnerFixEntryLimit = 5000;

// The user the client runs as, for one repair call.
class OwnerFixer {
 public:
  // The effective user of this process.
  OwnerFixer();
  // The SID of that user, or none when it cannot be told.
  const std::optional<std::string>& currentUserSidString() const { return sid_; }
  // Whether an owner SID names that user.
  bool isCurrentUser(const std::optional<std::string>& ownerSid) const;
  // Examines one path (counted): gives it to the user when someone else owns it.
  void fixOwnerOfPath(const std::filesystem::path& path, OwnerFixResult& result) const;

 private:
  std::optional<std::string> sid_;
  std::optional<unsigned> uid_;
};

// The folder itself, then every entry below it (links neither followed nor counted), up to
// the limit. A missing folder, a folder that is a link or an unknown user give the empty
// result. A listing error ends the walk with the counts so far.
OwnerFixResult walkAndFixOwner(const std::filesystem::path& folder, const OwnerFixer& fixer);
// "skipped" (nothing examined), "ok", "ok,truncated", or the items "fixed=n", "failed=n" and
// "truncated" that apply, joined by ",".
QString ownerFixSummary(const OwnerFixResult& result);
// ownerFixSummary of the walk over the folder, or "error". The same function serves the
// helper-run core's start (HelperCoreLauncher's owner repair of the core's home).
QString fixDataFolderOwner(const QString& folder);

}  // namespace vusk::shell
