#pragma once

// What the panel pages and commerce operations are given by the shell, for tests on the account
// fixture: the SDK the fixture initialised as the readiness wait, and an account refresher that
// records its calls.

#include <vector>

#include <qcoro/qcorotask.h>

#include "models/exceptions.h"
#include "panel/board_sdk.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/client/sdk_readiness.h"

namespace vusk::panel_api::test_fakes {

// The SDK the fixture initialised as the readiness wait: never builds, counts both waits.
struct FixtureSdkReadiness final : SdkReadiness {
  explicit FixtureSdkReadiness(board::BoardSdk& s) : sdk(s) {}
  QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts) override {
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
