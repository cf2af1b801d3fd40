#include "shell/composition/root_listeners_binding.h"

#include "core/delay_tests.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/token_expiry.h"
#include "panel_api/user_centre/notices.h"
#include "shell/listeners/app_state_reactions.h"
#include "shell/listeners/root_listeners.h"

namespace vusk::shell {

RootListenersBinding::RootListenersBinding(RootListenersBindingParts parts)
    : container_(parts.container) {
  CheckIpDeps check;
  check.clock = &parts.clock;
  check.container = &parts.container;
  check.network = &parts.network;
  check.sources = std::move(parts.exitIpSources);
  checkIp_ = std::make_unique<CheckIpService>(std::move(check));

  // A token the panel refuses ends the session in expiry mode through this handler.
  expiry_ = std::make_shared<panel_api::TokenExpiry>(parts.sessionEnd);
  container_.holder(panel_api::tokenExpiryHandlerProvider)
      .set(std::static_pointer_cast<panel_api::TokenExpiryHandler>(expiry_));

  state::Container* container = &parts.container;
  RootListenersDeps deps;
  deps.container = container;
  deps.guard = &parts.guard;
  deps.refresher = &parts.refresher;
  deps.checkIp = checkIp_.get();
  deps.autoLatency = &parts.latency;
  deps.tokenExpiry = expiry_.get();
  deps.refreshNotices = [container] { return panel_api::noticesNotifier(*container).refreshNotices(); };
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
  reactions_.reset();
  listeners_.reset();
  // No expiry may start on a handler that is going.
  auto& handler = container_.holder(panel_api::tokenExpiryHandlerProvider);
  if (handler.get() == expiry_) handler.set(nullptr);
  checkIp_.reset();
}

void RootListenersBinding::start() { listeners_->start(); }

QCoro::Task<void> RootListenersBinding::settled() {
  // A "Login Expired" dialog still up would hold its presenting task (and the exit) forever.
  listeners_->closeTokenDialog();
  QCoro::Task<void> listening = listeners_->started().settled();
  co_await std::move(listening);
  QCoro::Task<void> expiring = expiry_->startedWork().settled();
  co_await std::move(expiring);
}

}  // namespace vusk::shell
