#include "shell/composition/root_listeners_binding.h"

#include "core/delay_tests.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/token_expiry.h"
#include "panel_api/user_centre/notices.h"
#include "shell/listeners/app_state_reactions.h"
#include "shell/listeners/root_listeners.h"

namespace vusk::shell {

namespace {

// What the container holds: it may outlive the binding (and the session end behind the
// expiry), so it reaches the expiry only while the binding is there.
class ForwardingExpiry final : public panel_api::TokenExpiryHandler {
 public:
  explicit ForwardingExpiry(std::weak_ptr<panel_api::TokenExpiry> target)
      : target_(std::move(target)) {}
  void handleTokenExpired(panel_api::AccountNotifier& notifier) override {
    if (const std::shared_ptr<panel_api::TokenExpiry> target = target_.lock())
      target->handleTokenExpired(notifier);
  }

 private:
  std::weak_ptr<panel_api::TokenExpiry> target_;
};

}  // namespace

RootListenersBinding::RootListenersBinding(RootListenersBindingParts parts)
    : container_(parts.container) {
  CheckIpDeps check;
  check.clock = &parts.clock;
  check.debouncer = &parts.debouncer;
  check.container = &parts.container;
  check.network = &parts.network;
  check.sources = std::move(parts.exitIpSources);
  checkIp_ = std::make_unique<CheckIpService>(std::move(check));

  // A token the panel refuses ends the session in expiry mode through this handler.
  expiry_ = std::make_shared<panel_api::TokenExpiry>(parts.sessionEnd);
  container_.holder(panel_api::tokenExpiryHandlerProvider)
      .set(std::make_shared<ForwardingExpiry>(expiry_));

  state::Container* container = &parts.container;
  RootListenersDeps deps;
  deps.container = container;
  deps.guard = &parts.guard;
  deps.refresher = &parts.refresher;
  deps.checkIp = checkIp_.get();
  deps.autoLatency = &parts.latency;
  deps.tokenExpiry = expiry_.get();
  deps.clock = &parts.clock;
  deps.refreshNotices = [container] {
    return panel_api::noticesNotifier(*container).refreshNotices();
  };
  AfterFrameHook* frames = &parts.frames;
  RootScreen screen;
  screen.afterNextFrame = [frames](std::function<void()> fn) {
    frames->afterNextFrame(std::move(fn));
  };
  screen.isMounted = std::move(parts.mounted);
  screen.routeTo = std::move(parts.routeTo);
  screen.darkMode = std::move(parts.darkMode);
  listeners_ = std::make_unique<RootListenersState>(std::move(deps), std::move(screen));

  AppStateReactions::Hooks hooks;
  hooks.showTraffic = std::move(parts.showTraffic);
  hooks.afterNextFrame = [frames](std::function<void()> fn) {
    frames->afterNextFrame(std::move(fn));
  };
  reactions_ = std::make_unique<AppStateReactions>(parts.container, *checkIp_, std::move(hooks));
}

RootListenersBinding::~RootListenersBinding() {
  *alive_ = false;
  // The container may be gone already (the root view goes first at exit): nothing here reads
  // it. The handler it holds lets go of the expiry with it.
  reactions_.reset();
  listeners_.reset();
  expiry_.reset();
  checkIp_.reset();
}

void RootListenersBinding::start() { listeners_->start(); }

QCoro::Task<void> RootListenersBinding::settled() {
  // A "Login Expired" dialog still up would hold its presenting task (and the exit) forever.
  listeners_->closeTokenDialog();
  const std::shared_ptr<bool> alive = alive_;
  QCoro::Task<void> listening = listeners_->started().settled();
  co_await std::move(listening);
  if (!*alive) co_return;
  QCoro::Task<void> expiring = expiry_->startedWork().settled();
  co_await std::move(expiring);
  if (!*alive) co_return;
  if (panel_api::ResumeRefresh* resume = listeners_->resumeRefresh()) {
    QCoro::Task<void> resuming = resume->startedWork().settled();
    co_await std::move(resuming);
  }
}

}  // namespace vusk::shell
