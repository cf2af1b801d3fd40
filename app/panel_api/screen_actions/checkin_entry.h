#pragma once

// The start of the user centre's check-in entry: once per entry, when the panel configuration
// switches check-in on, the entry's status is loaded after the panel SDK is ready; the entry
// watches the app's lifecycle and loads it again whenever the app comes back to the foreground
// while the entry is not busy.

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "panel_api/account/account_refresh.h"

namespace vusk::board {
class BoardSdkProvider;
}

namespace vusk::panel_api {

class CheckInEntryModel;

// The configuration's check-in switch; false without a configuration or a value.
bool checkInSwitchOn();

class CheckInEntryStart : public QObject {
  Q_OBJECT
 public:
  // The entry and the provider outlive the start (or the entry goes first: then nothing runs).
  CheckInEntryStart(CheckInEntryModel& entry, board::BoardSdkProvider& provider,
                    QObject* parent = nullptr);

  // The entry's first show; later calls do nothing.
  void start();
  // The app-lifecycle observer's hook (the shell forwards its foreground events).
  void didChangeAppLifecycleState(AppLifecycleState state);

  bool started() const { return started_; }
  // The status loads started so far.
  StartedWork& startedWork() { return work_; }

 private:
  void load();

  QPointer<CheckInEntryModel> entry_;
  board::BoardSdkProvider& provider_;
  bool started_ = false;
  StartedWork work_;
};

}  // namespace vusk::panel_api
