#include "shell/update/update_settings_hooks.h"

#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "shell/update/update_check.h"
#include "shell/update/update_dialogs.h"
#include "shell/update/update_rules.h"

namespace vusk::update {

namespace {

QCoro::Task<bool> presentDetached(std::shared_ptr<UpdateDialogModel> dialog,
                                  RootNavigator* navigator) {
  co_await presentUpdateDialog(*navigator, std::move(dialog));
  co_return true;
}

}  // namespace

QCoro::Task<UpdateCheckOutcome> checkForUpdateOutcome(state::Container& container) {
  co_await checkForUpdate(container);
  const UpdateCheckState s = updateCheckState(container);
  UpdateCheckOutcome outcome;
  outcome.updateAvailable = s.hasUpdate;
  outcome.failed = s.errorKind.has_value();
  outcome.forced = s.forceUpdate;
  outcome.details = {{QStringLiteral("currentVersion"), s.currentVersion.value_or(QString())},
                     {QStringLiteral("latestVersion"), s.latestVersion.value_or(QString())},
                     {QStringLiteral("updateUrl"), s.updateUrl.value_or(QString())},
                     {QStringLiteral("sha256"), s.sha256.value_or(QString())},
                     {QStringLiteral("releaseNotes"), s.releaseNotes.value_or(QString())},
                     {QStringLiteral("forceUpdate"), s.forceUpdate},
                     {QStringLiteral("errorMessage"), s.errorMessage.value_or(QString())}};
  co_return outcome;
}

void openUpdateDialogForOutcome(state::Container& container, const UpdateCheckOutcome& outcome) {
  RootNavigator* navigator = GlobalNavigator::instance().current();
  if (!navigator || !outcome.updateAvailable) return;
  auto dialog = makeUpdateDialog(container, updateCheckState(container));
  startTask<bool>(presentDetached(std::move(dialog), navigator));
}

void installUpdateHooks(SettingsActionHooks& hooks, state::Container& container) {
  state::Container* c = &container;
  hooks.checkForUpdate = [c] { return checkForUpdateOutcome(*c); };
  hooks.openUpdateDialog = [c](UpdateCheckOutcome outcome) {
    openUpdateDialogForOutcome(*c, outcome);
  };
  hooks.sanitizeErrorText = [](QString text) { return sanitizeErrorText(text); };
}

}  // namespace vusk::update
