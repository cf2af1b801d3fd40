#pragma once

// Parts of the application state that answer nothing and do nothing, for tests that look at
// something else: the controller's profile and TUN actions, and the app timer's steps.

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "shell/app/application_state.h"

namespace vusk::test {

using shell::AppTimerSteps;

class IdleControl : public SettingsControl {
 public:
  void applyProfile(bool) override {}
  QCoro::Task<void> runApplyProfile(bool) override { co_return; }
  void setTunEnabled(bool) override {}
  void scheduleCoreSetup() override {}
  bool isVpnConnected() override { return false; }
};

class IdleTimerSteps : public AppTimerSteps {
 public:
  void autoRefreshRemoteConfig() override {}
  bool signedIn() override { return false; }
  QCoro::Task<void> autoUpdateProfilesOnce() override { co_return; }
  QCoro::Task<void> autoUpdateGeoData() override { co_return; }
};

}  // namespace vusk::test
