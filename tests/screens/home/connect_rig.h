#pragma once

// What the connect tests share: the account and plan the plan guard reads (with a panel
// re-check the test can hold), and a ready panel start-up with one current profile.

#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

#include "foundation/gate.h"
#include "foundation/state/state_container.h"
#include "panel/panel_startup.h"
#include "panel_api/commerce/plan_list.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"

namespace vusk::screens::home::test_rig {

// The account and plan as the guard reads them; the panel's answer to a re-check is what the
// test sets, and it can be held.
class FakePlanSource final : public PanelSubscriptionSource {
 public:
  ~FakePlanSource() override { release(); }
  PlanSnapshot snapshot() override {
    PlanSnapshot s;
    s.account.signedIn = true;
    s.account.user = PanelUser{.banned = banned, .transferLimit = 0};
    PanelSubscription sub;
    sub.planId = 1;
    sub.expiredAtMs = 4'102'444'800'000LL;  // 2100
    s.subscription = sub;
    return s;
  }
  QCoro::Task<void> refreshAccount() override {
    ++refreshes;
    if (holdRefresh) {
      gate_ = std::make_shared<Gate>();
      auto gate = gate_;
      co_await Gate::wait(gate);
    }
    banned = bannedOnPanel;
  }
  void release() {
    if (gate_) std::exchange(gate_, nullptr)->open();
  }

  bool banned = false;
  bool bannedOnPanel = false;
  bool holdRefresh = false;
  int refreshes = 0;

 private:
  std::shared_ptr<Gate> gate_;
};

// The profile list holds one profile, the current one (or none at all).
inline void setOneProfile(state::Container& container, bool present = true) {
  updateAppConfig(container, [present](const Config& c) {
    Config next = c;
    next.profiles.clear();
    next.currentProfileId.reset();
    if (present) {
      Profile p;
      p.id = "1700000000001";
      next.profiles = {p};
      next.currentProfileId = p.id;
    }
    return next;
  });
}

// The panel's start-up has finished and a profile is current: a connect may start.
inline void setReadyWithProfile(state::Container& container) {
  container.holder(panel_api::panelStartupStatusProvider).set(board::InitializationStatus::ready);
  setOneProfile(container);
}

}  // namespace vusk::screens::home::test_rig
