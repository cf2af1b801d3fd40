#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>

#include "platform/error.h"

namespace vusk {

// Why a settings save failed, as the user is told it.
enum class SaveFailureCause { diskFull, notWritable, other };

SaveFailureCause saveFailureCause(const platform::Status& why);

// The user's text for a save refused in `folder`: "Disk full: settings not saved" and its
// siblings, each naming the folder.
QString settingsNotSavedText(SaveFailureCause cause, const QString& folder);

// Tells the user that settings could not be saved, once per cause: the same refusal again says
// nothing more, until a save reaches the disk again. Used on the UI thread.
class SettingsSaveNotice {
 public:
  // Shows the text; false when it could not be shown (it is then tried again next time).
  using Tell = std::function<bool(const QString& text)>;
  explicit SettingsSaveNotice(Tell tell) : tell_(std::move(tell)) {}

  // A write of `file` that failed for `why`, or (none) that reached the disk.
  void onWriteOutcome(const std::filesystem::path& file,
                      const std::optional<platform::Status>& why);

 private:
  Tell tell_;
  std::set<SaveFailureCause> told_;
};

}  // namespace vusk
