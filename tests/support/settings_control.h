#pragma once

// The connection controller's settings side for a test: every request is answered at once and
// recorded, so a test reads what a page or tile asked of the controller.

#include <vector>

#include "core/controller_seams.h"

namespace vusk::test {

struct RecordingSettingsControl final : SettingsControl {
  int silentApplies = 0;    // debounced re-applications asked for silently
  int silentReapplies = 0;  // awaited re-applications asked for silently
  int setups = 0;           // guarded core setups scheduled
  bool connected = false;   // what isVpnConnected() answers
  std::vector<bool> tunRequests;

  void applyProfile(bool silent) override { silentApplies += silent ? 1 : 0; }
  QCoro::Task<void> runApplyProfile(bool silent) override {
    silentReapplies += silent ? 1 : 0;
    co_return;
  }
  void setTunEnabled(bool enable) override { tunRequests.push_back(enable); }
  void scheduleCoreSetup() override { ++setups; }
  bool isVpnConnected() override { return connected; }
};

}  // namespace vusk::test
