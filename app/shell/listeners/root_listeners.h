#pragma once

// The long-lived listeners under the app shell that join the app-wide holders to the services
// reacting to them: the plan guard's wiring and its subscription watch, the first-frame work,
// and the one "Login Expired" dialog.

#include <QPointer>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

#include "core/check_ip_service.h"
#include "core/delay_tests.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/token_expiry.h"
#include "shell/listeners/subscription_watch.h"
#include "shell/listeners/token_expired_dialog.h"

namespace vusk::shell {

// Starts the automatic latency tests over `container`, or points the running service at it.
void activateAutoDelayService(AutoLatencyService& service, state::Container& container);

// What the root screen offers its listeners.
struct RootScreen {
  // Runs the callback after the next frame is drawn.
  std::function<void(std::function<void()>)> afterNextFrame;
  std::function<bool()> isMounted;
  std::function<void()> rebuild;
  std::function<void(const QString& location)> routeTo;
  std::function<bool()> darkMode;
  // None: the app's root navigator.
  RootNavigator* navigator = nullptr;
};

struct RootListenersDeps {
  state::Container* container = nullptr;
  SubscriptionGuardService* guard = nullptr;
  panel_api::AccountRefresher* refresher = nullptr;
  CheckIpService* checkIp = nullptr;
  AutoLatencyService* autoLatency = nullptr;
  panel_api::TokenExpiry* tokenExpiry = nullptr;
  // The notices' refresh without forcing (it applies its own throttle). None: skipped.
  std::function<QCoro::Task<void>()> refreshNotices;
  // The clock of the resume refresh's spacing. Null: no refresh when the app comes back to the
  // foreground.
  Clock* clock = nullptr;
};

class RootListenersState final : public panel_api::ReloginNavigation {
 public:
  // Everything in `deps` and the screen outlive the state.
  RootListenersState(RootListenersDeps deps, RootScreen screen);
  ~RootListenersState() override;
  RootListenersState(const RootListenersState&) = delete;
  RootListenersState& operator=(const RootListenersState&) = delete;

  // Once, when the state starts.
  void start();

  bool firstFrameDone() const { return firstFrameDone_; }
  bool rebuiltAfterFirstFrame() const { return rebuiltAfterFirstFrame_; }
  bool tokenDialogRequested() const { return tokenDialogRequested_; }
  SubscriptionStatusWatch& subscriptionWatch() { return watch_; }
  // The work the listeners started (the refreshes, the dialog and its button).
  panel_api::StartedWork& started() { return started_; }
  // The app's lifecycle changed (the application's state, followed from start()): back in the
  // foreground, the account is refreshed silently, at most once per 5 minutes.
  void didChangeAppLifecycleState(panel_api::AppLifecycleState state);
  // The resume refreshes started (none without a clock).
  panel_api::ResumeRefresh* resumeRefresh() const { return resume_.get(); }
  // The dialog on screen, if any.
  TokenExpiredDialogModel* tokenDialog() const { return dialog_.get(); }

  // ReloginNavigation
  bool tokenDialogShown() const override { return dialog_ && dialog_->isOpen(); }
  void closeTokenDialog() override;
  void clearTokenDialogRequested() override { tokenDialogRequested_ = false; }
  bool rootMounted() const override { return mounted(); }
  void routeTo(const QString& location) override;

 private:
  bool mounted() const { return !screen_.isMounted || screen_.isMounted(); }
  void firstFrameWork();
  void onAccountChanged(const panel_api::AccountHandle& previous,
                        const panel_api::AccountHandle& next);
  void openTokenDialog();
  QCoro::Task<void> presentTokenDialog(std::shared_ptr<TokenExpiredDialogModel> model,
                                       RootNavigator* navigator);
  QCoro::Task<void> relogin();

  RootListenersDeps deps_;
  RootScreen screen_;
  SubscriptionStatusWatch watch_;
  bool started_once_ = false;
  bool firstFrameDone_ = false;
  bool rebuiltAfterFirstFrame_ = false;
  bool tokenDialogRequested_ = false;
  std::shared_ptr<TokenExpiredDialogModel> dialog_;
  state::Subscription accountListener_;
  state::Subscription subscriptionListener_;
  panel_api::StartedWork started_;
  std::unique_ptr<panel_api::ResumeRefresh> resume_;
  // The context of the application-state connection: it ends with the state.
  std::unique_ptr<QObject> lifecycle_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::shell
