#pragma once

// The process-wide hook slots of the panel SDK that the start-up fills, and the SDK's log sink.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk {
class Clock;
class PreferencesStore;
}  // namespace vusk

namespace vusk::shell {

// The SDK log line of a record, or none for a level of 799 or less: the local time, " [", the
// label ("INFO" below 900, "WARNING" below 1000, else "ERROR") padded to 7, "] [SDK] ", the
// message.
std::optional<QString> sdkLogLine(int level, const QString& message, const QDateTime& localTime);

// The SDK's log sink: the line into the process's log file (with the correlation id); from level
// 1000 on also the "sdk_error" issue report, whether or not the write worked.
void sdkLogSink(int level, const QString& message, const std::optional<QString>& error,
                const std::optional<QString>& stack);

// Where the data-path slots read the connection's state. Left empty, those two slots stay
// empty and no interrupted request is replayed.
struct DataPathSources {
  // The data-path transition counter.
  std::function<qint64()> transitionEpoch;
  // Waits for a rebuild in progress: true when it waited.
  std::function<QCoro::Task<bool>()> waitForDataPathStable;
  // A transition ended less than 10 seconds ago.
  std::function<bool()> isTransitionRecent;
};

// Fills the six slots: the log redaction switch, the certificate audit on the channel "api"
// (with the clock and the preferences that remember what was reported), the request language
// of the current locale, the transition epoch, the wait for a stable data path, the log sink.
void installPanelSdkHooks(Clock& clock, PreferencesStore* prefs, DataPathSources dataPath);

}  // namespace vusk::shell
