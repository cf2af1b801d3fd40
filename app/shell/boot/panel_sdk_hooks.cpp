#include "shell/boot/panel_sdk_hooks.h"

#include "foundation/clock.h"
#include "foundation/file_log_sink.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "l10n/message_lookup.h"
#include "panel/certificate_audit.h"
#include "panel/http_service.h"
#include "panel/panel_http.h"
#include "panel/sdk_log.h"

namespace vusk::shell {

std::optional<QString> sdkLogLine(int level, const QString& message, const QDateTime& localTime) {
  if (level < board::kSdkLevelInfo) return std::nullopt;
  const QString label = level < board::kSdkLevelWarning ? QStringLiteral("INFO")
                        : level < board::kSdkLevelError ? QStringLiteral("WARNING")
                                                        : QStringLiteral("ERROR");
  return fileTimeText(localTime) + QStringLiteral(" [") + label.leftJustified(7, u' ') +
         QStringLiteral("] [SDK] ") + message;
}

void sdkLogSink(int level, const QString& message, const std::optional<QString>&,
                const std::optional<QString>&) {
  const std::optional<QString> line =
      sdkLogLine(level, message, loggingClock().now().toLocalTime());
  if (!line) return;
  try {
    logWithCorrelationId(fileLogSinkInstance(), *line);
  } catch (...) {
  }
  if (level >= board::kSdkLevelError) reportIssue(QStringLiteral("sdk_error"), message);
}

void installPanelSdkHooks(Clock& clock, PreferencesStore* prefs, DataPathSources dataPath) {
  board::installSdkLogRedaction(true);
  board::installPanelCertificateAudit(clock, prefs);
  // The service turns the locale into the header's tag itself.
  board::installLocaleHook([] { return defaultLocale(); });
  if (dataPath.transitionEpoch && dataPath.waitForDataPathStable) {
    board::DataPathHooks hooks;
    hooks.currentEpoch = [epoch = dataPath.transitionEpoch]() -> std::optional<qint64> {
      return epoch();
    };
    hooks.waitStable = [wait = dataPath.waitForDataPathStable,
                        recent = dataPath.isTransitionRecent]() -> QCoro::Task<bool> {
      QCoro::Task<bool> waiting = wait();
      const bool waited = co_await std::move(waiting);
      co_return waited || (recent && recent());
    };
    board::installDataPathHooks(std::move(hooks));
  }
  board::installSdkLogSink(sdkLogSink);
}

}  // namespace vusk::shell
