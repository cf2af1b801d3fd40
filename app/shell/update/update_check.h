#pragma once

// The update check as the rest of the shell reaches it: the state of the last check, its
// holder, the check itself, the process-wide flags the automatic check reads, the pieces of the
// remote configuration's update section that its signature is built from, and the update
// dialog with its two actions.

#include <QString>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "panel/remote_config_document.h"

namespace vusk {
class RootNavigator;
}

namespace vusk::update {

// Preference keys of the update road.
namespace prefkey {
inline constexpr const char* kUpdateDismissedVersion = "update_check_dismissed_version";
inline constexpr const char* kUpdateDismissedAt = "update_check_dismissed_at";  // ms since epoch
inline constexpr const char* kResumeVpnAfterUpdate = "vusk_resume_vpn_after_update_v1";
inline constexpr const char* kPendingApkPath = "update_pending_apk_path";
inline constexpr const char* kPendingApkBuild = "update_pending_apk_build";
}  // namespace prefkey

enum class UpdateCheckFailure { configNotReady, noPlatformInfo, noUpdateConfig, unknown };
// "UpdateCheckFailure." followed by the member name.
QString toString(UpdateCheckFailure kind);

// What a copy of the state changes. Fields left empty keep their value, except the two error
// fields, which a copy clears unless it names them.
struct UpdateCheckChange {
  std::optional<bool> isChecking;
  std::optional<bool> hasUpdate;
  std::optional<QString> currentVersion;
  std::optional<bool> forceUpdate;
  std::optional<UpdateCheckFailure> errorKind;
  std::optional<QString> errorMessage;
};

struct UpdateCheckState {
  bool isChecking = false;
  bool hasUpdate = false;
  std::optional<QString> currentVersion;
  std::optional<QString> latestVersion;
  std::optional<QString> updateUrl;
  std::optional<QString> sha256;
  std::optional<QString> releaseNotes;
  bool forceUpdate = false;
  std::optional<UpdateCheckFailure> errorKind;
  std::optional<QString> errorMessage;

  // latestVersion, updateUrl, sha256 and releaseNotes always carry over: only a whole new
  // state replaces them.
  UpdateCheckState copyWith(const UpdateCheckChange& change) const;
  QString toString() const;
  bool operator==(const UpdateCheckState&) const = default;
};

// The failure a check raises; `what()` is its text form.
class UpdateCheckException : public std::runtime_error {
 public:
  UpdateCheckException(UpdateCheckFailure kind, QString message);
  UpdateCheckFailure kind() const { return kind_; }
  const QString& message() const { return message_; }
  // "UpdateCheckException(" kind ": " message ")".
  QString toString() const;

 private:
  UpdateCheckFailure kind_;
  QString message_;
};

class UpdateCheckNotifier;

// The app-wide holder of the update-check notifier, built on first read from the update
// service's holder and the wired update dependencies (update_deps.h).
extern const state::HolderDef<std::shared_ptr<UpdateCheckNotifier>> updateCheckProvider;
UpdateCheckNotifier& updateCheckNotifier(state::Container& container);

// The state of the last check (the initial state before the first one).
UpdateCheckState updateCheckState(state::Container& container);
// Runs the check and leaves its result in the state; never throws.
QCoro::Task<void> checkForUpdate(state::Container& container);

// True while an "Update Now" run is going on; automatic checks skip meanwhile.
bool updateInProgress();
// The outcome of the last check's panel lookup: none when the panel was not asked, true when
// it answered a non-empty version map, false when the map was empty or the lookup failed.
std::optional<bool> panelVersionKnown();

// The update section of the process-wide remote configuration; none before it is parsed.
std::optional<board::UpdateRichConfig> remoteUpdateSection();
// The Windows entry of a section: the "windows" key, else the first key that names Windows.
std::optional<board::UpdatePlatformInfo> latestPlatformEntry(
    const board::UpdateRichConfig& section);
// True when `latest` is strictly newer than `current`.
bool compareVersions(const QString& current, const QString& latest);

class UpdateDialogModel;

// The update dialog for a state. Its identity is the route: the popup the automatic check keeps
// for a forced update is this pointer.
std::shared_ptr<UpdateDialogModel> makeUpdateDialog(state::Container& container,
                                                    UpdateCheckState state);
// Pushes the dialog on the navigator, dismissible by its barrier exactly when the update is not
// forced, and completes when it has closed (by its buttons, by the barrier or by close()).
QCoro::Task<void> presentUpdateDialog(RootNavigator& navigator,
                                      std::shared_ptr<UpdateDialogModel> dialog);
// Closes the dialog when it is open (a replaced forced popup); its presentation then completes.
void closeUpdateDialog(UpdateDialogModel& dialog);

// The dialog's "Update Now" (single flight: a second run while one goes on does nothing) and
// "Handle later" actions.
QCoro::Task<void> startUpdateNow(state::Container& container,
                                 std::shared_ptr<UpdateDialogModel> dialog);
QCoro::Task<void> dismissUpdate(state::Container& container,
                                std::shared_ptr<UpdateDialogModel> dialog);

}  // namespace vusk::update
