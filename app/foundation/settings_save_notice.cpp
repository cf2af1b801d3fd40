/*
 * Turns the outcome of a settings write into at most one user notice per cause until a write
 * succeeds. The platform status is mapped to a cause, the cause to a text naming the folder, and
 * the set of causes already told decides whether it is shown.
 */
#include "foundation/settings_save_notice.h"

#include "foundation/logger.h"
#include "foundation/user_messages.h"

namespace vusk {

SaveFailureCause saveFailureCause(const platform::Status& why) {
  switch (why.code) {
    case platform::win32::kDiskFull:
      return SaveFailureCause::diskFull;
    case platform::win32::kAccessDenied:
      return SaveFailureCause::notWritable;
    default:
      return SaveFailureCause::other;
  }
}

QString settingsNotSavedText(SaveFailureCause cause, const QString& folder) {
  switch (cause) {
    case SaveFailureCause::diskFull:
      return userMessage("settingsNotSavedDiskFull",
                         "Disk full: settings not saved. Free some space in {1}.", folder);
    case SaveFailureCause::notWritable:
      return userMessage("settingsNotSavedReadOnly",
                         "Settings not saved: the folder {1} cannot be written.", folder);
    case SaveFailureCause::other:
      break;
  }
  return userMessage("settingsNotSavedFailed",
                     "Settings not saved: writing to {1} failed.", folder);
}

void SettingsSaveNotice::onWriteOutcome(const std::filesystem::path& file,
                                        const std::optional<platform::Status>& why) {
  if (!why) {
    // A success forgets all causes, so the next failure is announced again.
    told_.clear();
    return;
  }
  const QString folder = QString::fromStdString(file.parent_path().string());
  appLog(QStringLiteral("[settings] 保存失败: ") + QString::fromStdString(why->message));
  const SaveFailureCause cause = saveFailureCause(*why);
  // Logging comes earlier, so repeats are still logged. Two disk-full failures and then a refused
  // access give two notices.
  if (told_.contains(cause)) return;
  // Remembered only when tell_ reports true; otherwise the next failure tries again.
  if (tell_ && tell_(settingsNotSavedText(cause, folder))) told_.insert(cause);
}

}  // namespace vusk
