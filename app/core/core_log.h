#pragma once

// What the app does with each line of the core's log stream: the file log, the dial-failure
// tally with its burst reports, the in-app log list and the error toasts; and the node-failure
// re-pull of the subscription with its back-off.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/app_state.h"

namespace vusk {

// ---- classification ----
bool isNoiseCoreErrorLine(const QString& line);
// The payload says that another VPN holds the TUN route.
bool isTunRouteTakenByOtherVpn(const QString& payload);

// Error text -> when it was last let through.
struct CoreErrorToastMemory {
  std::map<QString, Millis> lastShown;
};
// True when a toast may be shown (and records it); the same text within 10 s gives false.
bool shouldToastCoreError(CoreErrorToastMemory& memory, const QString& line, Millis now);

// DialFailure (models/app_state.h): transport, outbound kind and reason.
struct DialFailureLess {
  bool operator()(const DialFailure& a, const DialFailure& b) const {
    return std::tie(a.transport, a.outbound, a.reason) <
           std::tie(b.transport, b.outbound, b.reason);
  }
};
QString dialFailureKey(const DialFailure& failure);  // "tcp/proxy/io_timeout"
std::optional<DialFailure> parseDialFailure(const QString& line);

using DialFailureSnapshot = std::map<DialFailure, int, DialFailureLess>;
struct DialFailureTally {
  static constexpr int kThreshold = 30;
  static constexpr Millis kWindow{120000};
  static constexpr Millis kReportInterval{30 * 60 * 1000};
  DialFailureSnapshot counts;
  std::optional<Millis> windowStart;
  std::optional<Millis> lastReport;
};
// The process-wide tally.
DialFailureTally& dialFailureTally();
// A snapshot when a burst is to be reported, else none.
std::optional<DialFailureSnapshot> tallyDialFailure(DialFailureTally& tally, const QString& line,
                                                    Millis now);
// "dial_fail_total", "dial_fail_kinds", "dial_fail_dominant", "dial_fail_dominant_count".
std::vector<std::pair<QString, QString>> dialFailureSummary(const DialFailureSnapshot& snapshot);
// 5, 10, 20, 40, then 60 minutes; zero below 1.
Millis nodeChangeRefetchBackoff(int attempt);

// ---- node-failure re-pull ----
// The re-pull side of node-change handling: a subscription re-pull when nodes fail, spaced by
// the back-off above. The panel-fingerprint side is the subscription module's
// NodeChangeWatcher; the two have their own names so both can live in one program.
struct NodeFailureRepullHooks {
  // The platform's current connection types within 3 s: true when any is neither none nor vpn
  // (true also on an error or the time-out).
  std::function<QCoro::Task<bool>()> isNetworkReachable;
  // Flushes the core's DNS cache (at most once every 90 s, logs itself); not awaited.
  std::function<void(const QString& text)> flushDns;
  // The subscription re-pull of the current profile; an exception is a failure.
  std::function<QCoro::Task<void>()> repull;
};

class NodeFailureRepull {
 public:
  static constexpr Millis kCountReset{5400 * 1000};
  NodeFailureRepull(Clock& clock, NodeFailureRepullHooks hooks);
  ~NodeFailureRepull();
  // True when a re-pull ran and succeeded.
  QCoro::Task<bool> repullOnNodeFailure(QString reason);
  QCoro::Task<bool> repullSubscriptionOnce();
  int repullCount() const { return repullCount_; }
  bool repullInFlight() const { return inFlight_; }
  // Forgets the last re-pull and the count (a new account starts without back-off).
  void reset() {
    lastRepullAt_.reset();
    repullCount_ = 0;
  }

 private:
  Clock& clock_;
  NodeFailureRepullHooks hooks_;
  bool inFlight_ = false;
  std::optional<Millis> lastRepullAt_;
  int repullCount_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- per-entry handling ----
struct CoreLogHooks {
  // The user's core log level is debug (debug lines reach the file only then).
  std::function<bool()> userLogLevelIsDebug;
  // Writes one file-log line (with the correlation id); default: the process file sink.
  std::function<void(const QString& line)> writeFileLine;
  // Adds the entry to the in-app log list (the ring of the last 500).
  std::function<void(const Log& entry)> addToList;
  // Shows an error toast through the app's message host; default: showErrorToast.
  std::function<void(const QString& text)> showError;
  // Files an issue report; default: reportIssue.
  std::function<void(const QString& type, const QString& message,
                     const std::vector<std::pair<QString, QString>>& tags)>
      report;
  // The node-failure re-pull; not awaited.
  std::function<void(const QString& reason)> repullOnNodeFailure;
};

class CoreLogHandler {
 public:
  CoreLogHandler(Clock& clock, CoreLogHooks hooks, DialFailureTally* tally = nullptr);
  // Never fails: each step guards itself.
  void handleCoreLogEntry(const Log& entry);
  // "2026-12-31 11:00:00.000 [INFO   ] [CORE] payload".
  static QString fileLine(const QDateTime& localTime, LogLevel level, const QString& payload);

 private:
  Clock& clock_;
  CoreLogHooks hooks_;
  DialFailureTally* tally_;
  CoreErrorToastMemory toastMemory_;
};

}  // namespace vusk
