/*
 * Runs the user centre's daily check-in: it loads the status, sends the check-in to the panel and
 * turns the answer into a new status and a toast. Both operations are coroutines during which the
 * entry can be destroyed or hidden, so after a wait they reach it through a guarded pointer and
 * drop results for an entry no longer shown. A refused check-in loads the status again while the
 * entry is still busy.
 */
#include "panel_api/user_centre/check_in.h"

#include "foundation/error_text.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "panel/panel_errors.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_actions.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api {

namespace {

QString failedText() { return userMessage("checkinFailed", "Check-in failed"); }

}  // namespace

CheckInEntryModel::CheckInEntryModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(&container) {}

void CheckInEntryModel::setStatus(CheckInStatus status) {
  if (status_ == status) return;
  status_ = std::move(status);
  emit statusChanged();
}

// The reason is tested for presence, not for text, so even an empty reason blocks the check-in.
bool CheckInEntryModel::canCheckIn() const {
  return status_.enabled && !status_.checkedToday && !status_.reason;
}

void CheckInEntryModel::setShown(bool shown) {
  if (shown_ == shown) return;
  shown_ = shown;
  emit shownChanged();
}

void CheckInEntryModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  emit busyChanged();
}

void CheckInEntryModel::checkIn() {
  // The entry comes in as a parameter because parameters are copied into the coroutine's frame; a
  // capture would live in the temporary lambda, which is gone after this statement.
  auto started = startTask<bool>([](QPointer<CheckInEntryModel> p) -> QCoro::Task<bool> {
    if (!p) co_return false;
    auto acting = p->checkInAction();
    co_await std::move(acting);
    co_return true;
  }(this));
  Q_UNUSED(started);
}

// A container that is gone or missing services leave the status as it was, while an exception
// replaces it with the empty one.
QCoro::Task<void> CheckInEntryModel::loadStatus() {
  QPointer<CheckInEntryModel> p(this);
  std::optional<CheckInStatus> loaded;
  try {
    if (!container_) co_return;
    QPointer<state::Container> c = container_;
    auto reading = panelServicesForScreen(c);
    PanelServices* services = co_await std::move(reading);
    if (!services) co_return;
    auto fetching = services->accountApi().fetchCheckInStatus();
    CheckInStatus status = co_await std::move(fetching);
    loaded = std::move(status);
  } catch (...) {
    loaded.reset();
  }
  if (!p || !p->shown_) co_return;
  p->setStatus(loaded ? std::move(*loaded) : CheckInStatus{});
}

QCoro::Task<void> CheckInEntryModel::checkInAction() {
  if (busy_ || !canCheckIn() || !container_) co_return;
  QPointer<CheckInEntryModel> p(this);
  QPointer<state::Container> c = container_;
  // Set before the first wait, so a second press meanwhile returns at the check above.
  setBusy(true);
  auto stillShown = [p] { return p && p->shown_; };
  bool reload = false;
  try {
    auto reading = panelServicesForScreen(c);
    PanelServices* services = co_await std::move(reading);
    // Thrown so that this case, too, passes through the handlers below and the clean-up after
    // them.
    if (!services) throw board::StateError(QStringLiteral("the state container is gone"));
    auto checking = services->accountApi().checkIn();
    const CheckInResult result = co_await std::move(checking);
    if (!stillShown()) {
      // This return skips the last line of the method, so the busy flag must be cleared here.
      if (p) p->setBusy(false);
      co_return;
    }
    if (!result.success) {
      showErrorToast(result.message && !result.message->isEmpty() ? *result.message : failedText());
      reload = true;
    } else {
      // Without a streak in the answer the earlier one is kept, so 4 stays 4. With checkedToday
      // set, canCheckIn() turns false.
      p->setStatus(CheckInStatus{.enabled = true,
                                 .checkedToday = true,
                                 .streak = result.streak.value_or(p->status_.streak),
                                 .reason = std::nullopt});
      if (result.traffic)
        showSuccessToast(userMessage("checkinSuccess", "Checked in, got {1}", *result.traffic));
      else
        showSuccessToast(userMessage("checkinSuccessPlain", "Checked in"));
      if (c) startUserDetailsRefresh(*c);
    }
  } catch (const board::SdkError& e) {
    if (stillShown()) {
      const QString message = e.message();
      // A message that looks technical is reworded before the user sees it; others are shown as
      // they came.
      showErrorToast(looksTechnical(message) ? vusk::friendlyErrorText(message) : message);
    }
  } catch (...) {
    if (stillShown()) showErrorToast(failedText());
  }
  // Busy lasts through the reload, so the next check-in is judged by the fresh status.
  // loadStatus() handles its own exceptions, so the flag is still cleared afterwards.
  if (reload && p) {
    auto loading = p->loadStatus();
    co_await std::move(loading);
  }
  // Tested once more, because the entry may have been destroyed during the reload.
  if (p) p->setBusy(false);
}

}  // namespace vusk::panel_api
