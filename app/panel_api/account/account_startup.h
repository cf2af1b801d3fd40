#pragma once

// The start-up check of a stored panel token. The app must not make the user wait for the
// panel: with a token found at start the account counts as signed in at once, the screens are
// filled from the account store, and the panel is asked afterwards, in the background, whether
// the token is still valid, with a silent refresh of both records when it is. The cached
// subscription also decides whether the user's subscription must be downloaded at this start.
//
// No failure here signs the user out: a missing SDK, a network or a server failure keep the
// signed-in state built from the token; only the panel's refusal of the token marks the state
// "TOKEN_EXPIRED", which the root listener turns into the token-expired dialog. A session end
// meanwhile makes every task stop without publishing.

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QPointer>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_refresh.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/login_hooks.h"

namespace vusk {
class AutoLatencyService;
class SubscriptionDownloader;
namespace board {
class BoardSdk;
}
}  // namespace vusk

namespace vusk::panel_api {

namespace prefkey {
// Set by the first start after an upgrade, so that it pulls the subscription again; read and
// reset by the start-up cache load.
inline constexpr const char* kPendingUpgradeReimport = "vusk_pending_upgrade_reimport";
}  // namespace prefkey

// The table of the start-up's preference keys.
const std::vector<PreferenceKeySpec>& accountStartupKeys();

// One cached record as the start-up cache load reads it: within AccountStartup::kCacheReadLimit
// on `clock`; a read that fails, runs out of time or gives a store failure logs the warning
// "读取 <label> 缓存失败: " with the reason and gives none. Made for the records the load reads
// (the e-mail text, the user and the subscription).
template <class T>
QCoro::Task<std::optional<T>> readCachedRecord(QCoro::Task<StoreResult<std::optional<T>>> read,
                                               Clock& clock, QString label);

// Its background tasks reach back into it: it must outlive them (the composition root keeps it
// for the process; whoever ends it earlier awaits startedWork().settled() first).
class AccountStartup {
 public:
  // Each cached record is read within this limit.
  static constexpr Millis kCacheReadLimit{3'000};
  // How long the token validation waits for the panel SDK, and how often it looks.
  static constexpr Millis kSdkWaitLimit{20'000};
  static constexpr Millis kSdkPollInterval{1'000};

  // What the start-up works with; every part outlives it.
  struct Parts {
    state::Container& container;
    Clock& clock;
    PreferencesStore& prefs;
    // The process's panel SDK: the validation waits for its initialisation.
    const board::BoardSdk& sdk;
    // Its wait for a stable data path comes before the silent refresh.
    SubscriptionDownloader& downloader;
    // The delay test of an expired account's nodes.
    AutoLatencyService& latency;
    PanelReadyNotice& panelReady;
  };

  explicit AccountStartup(Parts parts);

  // The first-frame step: the quick check with its progress lines on the developer console.
  // Never fails.
  QCoro::Task<void> quickAuthCheck();
  // Without a token: one line, false. With one: starts the cache load and the token validation
  // (in this order, without waiting) and gives true.
  QCoro::Task<bool> quickAuthCheckRun(std::shared_ptr<AccountNotifier> notifier);
  // Fills the state and the record holders from the account store and decides on the
  // subscription download. `generation` is the session generation when it was scheduled.
  QCoro::Task<void> backgroundCacheLoad(std::shared_ptr<AccountNotifier> notifier,
                                        std::uint64_t generation);
  // An expired or used-up cached plan: a forced import (it may have been renewed), then a delay
  // test of every node of the running core's groups.
  QCoro::Task<void> refreshExpiredAndTestDelays(QString subscriptionUrl);
  // Waits for the SDK, then asks the panel for the user: success refreshes silently, the
  // panel's refusal marks "TOKEN_EXPIRED", anything else keeps the session. Never fails.
  QCoro::Task<void> backgroundTokenValidation(std::shared_ptr<AccountNotifier> notifier);
  // Both records again after a successful validation, once the data path is stable. Never
  // fails.
  QCoro::Task<void> backgroundValidationRefresh(std::shared_ptr<AccountNotifier> notifier);

  // The starters: each starts its task on the event loop and returns at once; the cache load
  // takes the session generation of this moment.
  void scheduleReimportCheck(std::shared_ptr<AccountNotifier> notifier);
  void scheduleBackgroundTokenValidation(std::shared_ptr<AccountNotifier> notifier);

  // The tasks, imports and delay tests the start-up started without waiting.
  StartedWork& startedWork() { return started_; }

 private:
  void startImport(const QString& url, bool forceRefresh);

  QPointer<state::Container> container_;
  Clock& clock_;
  PreferencesStore& prefs_;
  const board::BoardSdk& sdk_;
  SubscriptionDownloader& downloader_;
  AutoLatencyService& latency_;
  PanelReadyNotice& panelReady_;
  StartedWork started_;
};

}  // namespace vusk::panel_api
