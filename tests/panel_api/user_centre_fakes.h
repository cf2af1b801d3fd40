#pragma once

// What the user-centre pages are given by the shell, for tests on the account fixture: the SDK
// the fixture initialised as the pages' wait, and an account refresher that records its calls.

#include <vector>

#include <qcoro/qcorotask.h>

#include "models/exceptions.h"
#include "panel/board_sdk.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/user_centre/user_centre_deps.h"

namespace vusk::panel_api::test_fakes {

struct FixtureScreenSdk final : ScreenSdkWait {
  explicit FixtureScreenSdk(board::BoardSdk& s) : sdk(s) {}
  QCoro::Task<void> ensureSdkReadyForScreen() override {
    ++waits;
    if (!sdk.isInitialized()) throw SdkNotReadyException();
    co_return;
  }
  QCoro::Task<void> waitForSdkReady() override {
    ++polls;
    if (!sdk.isInitialized()) throw SdkNotReadyException();
    co_return;
  }
  board::BoardSdk& sdk;
  int waits = 0;
  int polls = 0;
};

struct CountingRefresher final : AccountRefresher {
  QCoro::Task<void> refreshAccountData(RefreshFlags flags) override {
    calls.push_back(flags);
    co_return;
  }
  std::vector<RefreshFlags> calls;
};

}  // namespace vusk::panel_api::test_fakes
