#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "foundation/clock.h"

namespace vusk {

// What both core launchers share: the scrubbed environment, the start-budget split, the
// capture of the core's output, the listen-failure patterns and the failed-start report.

// The 18 names, in their order, each mapped to "".
std::vector<std::pair<QString, QString>> clearedCoreEnvironment();
// The proxy variables cleared on top of them, so nothing the core fetches loops back through
// its own mixed port by way of an inherited proxy setting.
const QStringList& clearedProxyVariables();
// The environment handed to the core: the 18 names and the proxy variables set to "" (a
// start as the user) and LISTEN_NAMEDPIPE_SDDL when a pipe descriptor is given.
std::map<std::string, std::optional<std::string>> userCoreEnvironment(
    const std::optional<QString>& pipeSddl);

struct StartBudgetSplit {
  Millis readiness;
  std::optional<Millis> testLimit;
  bool operator==(const StartBudgetSplit&) const = default;
};
StartBudgetSplit splitStartBudget(std::optional<Millis> budget);
inline constexpr Millis kDefaultConfigTestLimit{15000};

// A line that tells the core could not open its mixed port or controller. Matching ignores
// letter case: cores differ in how they capitalise these texts.
bool matchesListenFailure(const QString& line);
bool matchesMixedPortFailure(const QString& line);
// The last line of the text that matches the mixed-port pattern, trimmed.
std::optional<QString> lastListenErrorLine(const QString& text);

// The output of one stream of one start.
class CoreOutputCapture {
 public:
  static constexpr int kKeptLines = 40;
  using LineCallback = std::function<void(const QString& line)>;

  void reset();
  // A received piece of output (its length in bytes); sets the first-output time once.
  void chunk(qint64 bytes, Millis now);
  // One decoded line.
  void line(const QString& line);
  void finish() { done_ = true; }

  void setLineCallback(LineCallback cb) { onLine_ = std::move(cb); }
  const std::deque<QString>& keptLines() const { return kept_; }
  qint64 byteCount() const { return bytes_; }
  qint64 lineCount() const { return lines_; }
  std::optional<Millis> firstOutputAt() const { return firstOutputAt_; }
  const std::optional<QString>& failureLine() const { return failureLine_; }
  bool done() const { return done_; }

 private:
  std::deque<QString> kept_;
  qint64 bytes_ = 0;
  qint64 lines_ = 0;
  std::optional<Millis> firstOutputAt_;
  std::optional<QString> failureLine_;
  bool done_ = false;
  LineCallback onLine_;
};

// Standard output's kept lines then standard error's, without blank ones: "" when none,
// else "\n" + the lines joined by "\n".
QString processOutputTail(const CoreOutputCapture& out, const CoreOutputCapture& err);
// " [os_error=<n>]" for a non-zero code, else "".
QString osErrorSuffix(int osErrorCode);

struct CoreExitReport {
  std::optional<int> exitCode;
  bool aliveAtFailure = false;
  qint64 msElapsed = 0;
  std::optional<qint64> msToFirstOutput;
  qint64 stdoutBytes = 0;
  qint64 stderrBytes = 0;
  qint64 stdoutLines = 0;
  int probeAttempts = 0;
  QString lastProbeError = QStringLiteral("none");
  bool operator==(const CoreExitReport&) const = default;
};
// The report's diagnostics, keys in their fixed order.
std::vector<std::pair<QString, QString>> coreDiagnostics(const CoreExitReport& report);
QMap<QString, QString> coreDiagnosticsMap(const CoreExitReport& report);

// --- the core's output in the log file ---
// One line: local time, " [CORE-ERR] " for stderr (else " [CORE-OUT] ") and the line; it goes
// through the correlation-id entry into the redacting file sink.
void logCoreOutputLine(const QString& stream, const QString& line);
// Where those lines go; the file sink unless a test sets another (null restores it).
void setCoreOutputSink(std::function<void(const QString& stream, const QString& line)> sink);
// Core output reaches the log only after the owner switched it on.
void setCoreOutputLogging(bool on);
bool coreOutputLogging();

// The per-start cap: at most 300 lines, then one notice.
class CoreOutputLogCap {
 public:
  static constexpr int kMaxLines = 300;
  void log(const QString& stream, const QString& line);
  int counter() const { return counter_; }

 private:
  int counter_ = 0;
};

}  // namespace vusk
