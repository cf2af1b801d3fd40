#include "shell/boot/data_folder_repair.h"

#include <unistd.h>

#include <QStringList>
#include <system_error>

#include "platform/file_security.h"
#include "platform/process_info.h"

namespace vusk::shell {
namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString& text) { return fs::path(text.toStdString()); }

bool isLinkPath(const fs::path& path) {
  platform::NoFollowFile file;
  const platform::Status opened = platform::openNoFollow(path, file);
  if (opened.ok()) return file.kind() == platform::FileKind::Link;
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

}  // namespace

// ---- upgrade backup ----

fs::path upgradeBackupDir(const QString& supportDir) {
  QString trimmed = supportDir;
  while (trimmed.size() > 1 && (trimmed.endsWith(u'/') || trimmed.endsWith(u'\\'))) trimmed.chop(1);
  const fs::path path = toPath(trimmed);
  return path.parent_path() / ("." + path.filename().string() + ".upgrade-backup");
}

void copyDirectoryTree(const fs::path& source, const fs::path& destination) {
  fs::create_directories(destination);
  for (const auto& entry : fs::directory_iterator(source)) {
    const fs::file_status status = entry.symlink_status();
    const fs::path target = destination / entry.path().filename();
    if (fs::is_symlink(status)) continue;
    if (fs::is_directory(status)) {
      copyDirectoryTree(entry.path(), target);
    } else if (fs::is_regular_file(status)) {
      fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
    }
  }
}

void deleteUpgradeBackup(const fs::path& backup) {
  std::error_code ec;
  fs::remove_all(backup, ec);
}

QString restoreUpgradeBackup(const QString& supportDir) {
  const fs::path backup = upgradeBackupDir(supportDir);
  std::error_code ec;
  if (!fs::is_directory(backup, ec)) return QStringLiteral("none");
  try {
    copyDirectoryTree(backup, toPath(supportDir));
  } catch (...) {
    return QStringLiteral("failed");
  }
  deleteUpgradeBackup(backup);
  return QStringLiteral("restored");
}

// ---- owner ----

OwnerFixer::OwnerFixer() {
  const unsigned uid = ::geteuid();
  uid_ = uid;
  sid_ = platform::sidForUid(uid);
  if (sid_->empty()) sid_.reset();
}

bool OwnerFixer::isCurrentUser(const std::optional<std::string>& ownerSid) const {
  if (!ownerSid || !sid_) return false;
  if (*ownerSid == *sid_) return true;
  // One user may read under more than one SID here (root's files read as the service
  // account): compare the users they name.
  const auto owner = platform::uidForSid(*ownerSid);
  return owner && uid_ && *owner == *uid_;
}

void OwnerFixer::fixOwnerOfPath(const fs::path& path, OwnerFixResult& result) const {
  ++result.scanned;
  if (isCurrentUser(platform::fileOwnerSid(path))) return;
  if (sid_ && platform::setFileOwner(path, *sid_).ok()) {
    ++result.fixed;
  } else {
    ++result.failed;
  }
}

OwnerFixResult walkAndFixOwner(const fs::path& folder, const OwnerFixer& fixer) {
  OwnerFixResult result;
  std::error_code ec;
  if (!fixer.currentUserSidString() || !fs::is_directory(folder, ec) || isLinkPath(folder))
    return result;
  fixer.fixOwnerOfPath(folder, result);
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
  if (ec) return result;
  for (const fs::recursive_directory_iterator end; it != end;) {
    std::error_code typeError;
    const bool link = it->is_symlink(typeError);
    if (!link) {
      if (result.scanned > kOwnerFixEntryLimit - 1) {
        result.truncated = true;
        break;
      }
      fixer.fixOwnerOfPath(it->path(), result);
    }
    it.increment(ec);
    if (ec) break;
  }
  return result;
}

QString ownerFixSummary(const OwnerFixResult& result) {
  if (result.scanned == 0) return QStringLiteral("skipped");
  if (result.fixed == 0 && result.failed == 0)
    return result.truncated ? QStringLiteral("ok,truncated") : QStringLiteral("ok");
  QStringList items;
  if (result.fixed > 0) items << QStringLiteral("fixed=") + QString::number(result.fixed);
  if (result.failed > 0) items << QStringLiteral("failed=") + QString::number(result.failed);
  if (result.truncated) items << QStringLiteral("truncated");
  return items.join(u',');
}

QString fixDataFolderOwner(const QString& folder) {
  try {
    const OwnerFixer fixer;
    return ownerFixSummary(walkAndFixOwner(toPath(folder), fixer));
  } catch (...) {
    return QStringLiteral("error");
  }
}

}  // namespace vusk::shell
