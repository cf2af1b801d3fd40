#pragma once

// The plan guard: whether the signed-in user's plan still allows a connection (signed out,
// suspended, no plan, expired, traffic used up), judged from the data the client holds. Before
// a connect it gives a verdict, checked once with the panel when it would block; while
// connected it keeps an expiry timer and a 5-minute refresh of the account data, and when the
// plan runs out it disconnects and asks the user to renew. The status rules also give the plan
// cards their texts.
//
// The guard reads the account, the panel's subscription record and the current profile's usage
// through a PanelSubscriptionSource, and acts on the app through GuardHooks, so that the panel
// connection and the core controller plug in without this module depending on them.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "core/controller_seams.h"
#include "foundation/clock.h"
#include "models/app_state.h"
#include "models/enum_traits.h"
#include "models/enums.h"
#include "models/profile.h"

namespace vusk {

// "SubscriptionStatusType.<member>"
QString subscriptionStatusText(SubscriptionStatusType type);
bool statusBlocksConnect(SubscriptionStatusType type);

struct SubscriptionStatusResult {
  SubscriptionStatusType status = SubscriptionStatusType::valid;
  QString title;
  std::optional<QString> detail;
  std::optional<QDateTime> expiryTime;
  bool operator==(const SubscriptionStatusResult&) const = default;
};

// The panel's subscription record as far as the guard reads it.
struct PanelSubscription {
  int planId = 0;
  std::optional<std::int64_t> expiredAtMs;  // epoch milliseconds
  std::int64_t transferLimit = 0;
  std::int64_t uploadedBytes = 0;
  std::int64_t downloadedBytes = 0;
  bool hasUsageData = true;
  QString subscribeUrl;
  bool operator==(const PanelSubscription&) const = default;
};

struct PanelUser {
  bool banned = false;
  std::int64_t transferLimit = 0;
  bool operator==(const PanelUser&) const = default;
};

struct AccountSnapshot {
  bool signedIn = false;
  bool loading = false;
  std::optional<PanelUser> user;
  bool operator==(const AccountSnapshot&) const = default;
};

// Traffic is used up: a total of 1 or more and at least that much used.
inline bool trafficExhausted(const TrafficUsage& u) { return u.total >= 1 && u.used >= u.total; }

// --- status rules (pure) ---
// `now` is the server-adjusted current time.
SubscriptionStatusResult evaluateSubscriptionStatus(const std::optional<PanelSubscription>& s,
                                                    const std::optional<SubscriptionInfo>& info,
                                                    const AccountSnapshot& account,
                                                    const QDateTime& now);
std::optional<SubscriptionStatusResult> exhaustedStatusIfAny(
    const std::optional<PanelSubscription>& s, const std::optional<SubscriptionInfo>& info);
TrafficUsage trafficUsageOf(const std::optional<PanelSubscription>& s,
                            const std::optional<SubscriptionInfo>& info,
                            const std::optional<PanelUser>& user = std::nullopt);
std::int64_t expiryEpochSecondsOf(const std::optional<PanelSubscription>& s,
                                  const std::optional<SubscriptionInfo>& info);
std::optional<QDateTime> subscriptionExpiryTime(const std::optional<PanelSubscription>& s,
                                                const std::optional<SubscriptionInfo>& info);
// "2026-01-05"
QString formatDateYmd(const QDate& date);

// Whether `time` lies before `serverNow` (the server-adjusted current time); false for none.
bool isPastServerNow(const std::optional<QDateTime>& time, const QDateTime& serverNow);

// What the guard reads of the app state.
struct PlanSnapshot {
  AccountSnapshot account;
  std::optional<PanelSubscription> subscription;
  std::optional<SubscriptionInfo> profileInfo;  // the current profile's usage header figures
};

// Thrown by a source whose state container went away with its page.
class DisposedSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The signed-in user's account and plan, and the panel refresh of them.
class PanelSubscriptionSource {
 public:
  virtual ~PanelSubscriptionSource() = default;
  // Throws DisposedSourceError when its container is gone.
  virtual PlanSnapshot snapshot() = 0;
  // A new refresh of the account data from the panel (not one in flight).
  virtual QCoro::Task<void> refreshAccount() = 0;
};

// What the guard does to the app besides the import. The connection pair is set once the app
// controller exists (the controller takes the guard when it is built, so the guard cannot take
// the controller then).
struct GuardHooks {
  // None: no connection to watch (nothing to disconnect).
  std::function<bool()> isConnected;
  std::function<QCoro::Task<void>()> disconnect;  // updateStatus(false)
  // Shows the block dialog for the status; whether one was shown. None: there is no UI to
  // show it in, which counts as not shown.
  std::function<bool(SubscriptionStatusType)> showBlockedDialog;
  // None: the app's toast host (showErrorToast).
  std::function<void(const QString&)> showErrorToast;
  // The profile refresh through the URL pool (started at most once at a time).
  std::function<QCoro::Task<void>()> refreshViaPool;
  // The panel clock offset (zero unless the panel's clock differs by 30 s or more). None: no
  // offset has been measured, so the local clock counts.
  std::function<Millis()> panelClockOffset;
  // The node watcher's re-pull after a node failure (it applies its own back-off). None: the
  // egress check re-pulls nothing.
  std::function<QCoro::Task<void>(QString reason)> repullOnNodeFailure;
};

// The connect road's plan guard (ConnectGuard).
class SubscriptionGuardService : public ConnectGuard {
 public:
  static constexpr Millis kPeriodicInterval{300'000};
  static constexpr Millis kRecheckInterval{30'000};
  static constexpr Millis kRecheckLimit{6'000};
  static constexpr Millis kReimportLimit{25'000};
  // Timers are armed at most this far ahead; an early wake-up only re-arms.
  static constexpr Millis kMaxTimerSpan{24LL * 3600 * 1000};
  // Panel checks after a failed egress probe are at least this far apart (panel clock).
  static constexpr Millis kProbeCheckSpacing{60'000};

  // `importer` (the re-import after a panel re-check) outlives the guard.
  SubscriptionGuardService(Clock& clock, SubscriptionImporter& importer, GuardHooks hooks = {});
  ~SubscriptionGuardService() override;
  SubscriptionGuardService(const SubscriptionGuardService&) = delete;
  SubscriptionGuardService& operator=(const SubscriptionGuardService&) = delete;

  // The source is held by pointer; the owner keeps it alive or resets it.
  void setSource(std::shared_ptr<PanelSubscriptionSource> source) { source_ = std::move(source); }
  bool hasSource() const { return source_ != nullptr; }
  void setHooks(GuardHooks hooks) { hooks_ = std::move(hooks); }
  const GuardHooks& hooks() const { return hooks_; }

  // The local clock corrected by the measured offset to the panel's clock.
  QDateTime serverAdjustedNow() const;
  // Whether the time (a plan's end, say) has passed by the panel's clock; false for none.
  bool isPastServerNow(const std::optional<QDateTime>& time) const {
    return vusk::isPastServerNow(time, serverAdjustedNow());
  }
  std::optional<SubscriptionInfo> effectiveSubscriptionInfo();
  std::optional<SubscriptionStatusResult> blockingSubscriptionStatus();
  std::optional<SubscriptionStatusResult> guardQuickCheck();
  QCoro::Task<std::optional<SubscriptionStatusResult>> recheckGuardWithPanel();
  QCoro::Task<bool> guardAllowsVpnStart(bool userInitiated) override;
  void showGuardBlockDialog(const SubscriptionStatusResult& verdict);

  void startSubscriptionGuard() override;
  void stopSubscriptionGuard() override;
  QCoro::Task<void> autoDisconnectForStatus(SubscriptionStatusType status,
                                            bool showForNoSubscription = false);
  // The refresh in flight, or a new one.
  QCoro::Task<void> refreshSubscriptionOnce();

  // The plan's status from the data at hand, the first rule that holds deciding: no source
  // (valid), signed out, suspended, no plan (no panel record or a plan id of 0 or less),
  // expired by the panel's clock, traffic used up, else valid. Never fails.
  SubscriptionStatusType subscriptionStatus();
  // After a failed egress probe: asks the panel once (60 s apart at most) whether the plan ran
  // out, and disconnects only on such a verdict; otherwise the nodes are re-pulled. A failed
  // or empty check never disconnects. Never fails.
  QCoro::Task<void> checkArrearsAfterProbeFailure();
  // Before disconnecting for "no plan": asks the panel again, and disconnects (with the block
  // dialog) only when it brought a new record that still has no plan. Never fails.
  QCoro::Task<void> confirmNoPlanAndDisconnect();
  bool probeCheckRunning() const { return probeCheckRunning_; }
  bool noPlanCheckRunning() const { return noPlanCheckRunning_; }

  bool running() const { return running_; }
  bool dialogShown() const { return dialogShown_; }
  std::optional<SubscriptionStatusType> lastBlockingStatus() const { return lastBlocking_; }
  void setLastBlockingStatus(std::optional<SubscriptionStatusType> s) { lastBlocking_ = s; }
  bool expiryTimerArmed() const { return expiryTimer_ != 0; }
  // The expiry the armed timer watches (epoch seconds), 0 when none.
  std::int64_t armedExpiry() const { return armedExpiry_; }

  // Cancels the expiry timer and arms it again for the plan's current end (a new record moves
  // the end).
  void armExpiryTimer();

 private:
  void onExpiryTimer();
  void schedulePeriodic();
  QCoro::Task<void> periodicTick();
  QCoro::Task<void> runRefresh();

  Clock* clock_;
  SubscriptionImporter* importer_;
  GuardHooks hooks_;
  std::shared_ptr<PanelSubscriptionSource> source_;
  bool running_ = false;
  bool dialogShown_ = false;
  std::optional<SubscriptionStatusType> lastBlocking_;
  Clock::TimerId expiryTimer_ = 0;
  Clock::TimerId periodicTimer_ = 0;
  std::int64_t armedExpiry_ = 0;
  std::optional<Millis> lastRecheck_;
  struct RefreshState;
  std::shared_ptr<RefreshState> refresh_;
  bool probeCheckRunning_ = false;
  std::optional<QDateTime> lastProbeCheckAt_;
  bool noPlanCheckRunning_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk
