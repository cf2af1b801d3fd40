/*
 * Loads the check-in status into its entry, on the first start and again when the app resumes.
 * Both routes end in load(), which hands loadAfterSdkReady three callbacks: one fetches the
 * status, one tells whether the entry is still shown, and one stores the result. The callbacks
 * hold guarded pointers, because the entry or the container can be destroyed while a load is
 * waiting.
 */
#include "panel_api/screen_actions/checkin_entry.h"

#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/panel_errors.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

bool checkInSwitchOn() {
  const board::BoardConfig* config = board::boardConfigInstance();
  return config && config->fields().checkinEnabled;
}

CheckInEntryStart::CheckInEntryStart(CheckInEntryModel& entry, board::BoardSdkProvider& provider,
                                     QObject* parent)
    : QObject(parent), entry_(&entry), provider_(provider) {}

void CheckInEntryStart::start() {
  if (started_) return;
  // Set before the switch is read, so a first start with check-in off also uses up the single
  // start.
  started_ = true;
  if (checkInSwitchOn()) load();
}

void CheckInEntryStart::didChangeAppLifecycleState(AppLifecycleState state) {
  if (state != AppLifecycleState::resumed || !entry_ || entry_->busy()) return;
  load();
}

void CheckInEntryStart::load() {
  if (!entry_ || !entry_->container()) return;
  QPointer<CheckInEntryModel> entry = entry_;
  QPointer<state::Container> c = entry_->container();
  // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame. c is
  // therefore read before the first wait, and the code after it uses the local services pointer.
  std::function<QCoro::Task<CheckInStatus>()> fetch = [c]() -> QCoro::Task<CheckInStatus> {
    if (!c) throw board::StateError(QStringLiteral("the state container is gone"));
    auto reading = readPanelSdk(*c);
    PanelServices* services = co_await std::move(reading);
    auto fetching = services->accountApi().fetchCheckInStatus();
    co_return co_await std::move(fetching);
  };
  std::function<bool()> stillShown = [entry] { return entry && entry->shown(); };
  std::function<void(CheckInStatus)> store = [entry](CheckInStatus status) {
    // A status that arrives after the entry is gone is dropped.
    if (entry) entry->setStatus(std::move(status));
  };
  work_.start(board::loadAfterSdkReady<CheckInStatus>(provider_, std::move(fetch),
                                                      std::move(stillShown), std::move(store)));
}

}  // namespace vusk::panel_api
