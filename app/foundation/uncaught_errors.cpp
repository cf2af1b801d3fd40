/*
 * Sorts errors by their text and gives each one outcome: an issue report, the installed capture, a
 * place in the early queue, or nothing. The flags, the queue and the installed hooks live in one
 * process-wide state. Toolkit records enter through reportErrorUnlessHandled and then follow the
 * same path as other errors. The flags have to be set before the queue is drained, because drained
 * records go through the same decision again.
 */
#include "foundation/uncaught_errors.h"

#include <QRegularExpression>

#include "foundation/error_text.h"
#include "foundation/issue_reports.h"

namespace vusk {
namespace {

struct UncaughtState {
  bool enabled = false;
  bool started = false;
  QList<PendingUncaughtError> queue;
  UncaughtErrorCapture capture;
  NetworkErrorLabeler labeler;
  std::function<bool()> transitionRecent;
};

UncaughtState& state() {
  static UncaughtState s;
  return s;
}

}  // namespace

bool crashReportingEnabled() { return state().enabled; }
void setCrashReportingEnabled(bool enabled) { state().enabled = enabled; }
bool crashReportingStarted() { return state().started; }
void setCrashReportingStarted(bool started) { state().started = started; }
const QList<PendingUncaughtError>& pendingErrorQueue() { return state().queue; }
void setUncaughtErrorCapture(UncaughtErrorCapture capture) { state().capture = std::move(capture); }

QString uncaughtErrorText(std::exception_ptr error) { return exceptionText(error); }

QString errorClassName(std::exception_ptr error) {
  static const QRegularExpression pattern(
      QStringLiteral("^([A-Z][A-Za-z0-9_]*(?:Exception|Error))\\b"));
  // The text "HttpException: bad header" gives "HttpException", while the trailing \b rejects
  // "HttpExceptions". At least one character must precede the suffix, so a bare "Exception: x"
  // falls back to "Error".
  const auto match = pattern.match(exceptionText(error));
  return match.hasMatch() ? match.captured(1) : QStringLiteral("Error");
}

void setNetworkErrorLabeler(NetworkErrorLabeler labeler) { state().labeler = std::move(labeler); }

std::optional<QString> networkErrorLabel(std::exception_ptr error) {
  // An installed labeler replaces the name rule completely: when it returns none, the name rule is
  // not tried.
  if (state().labeler) return state().labeler(error);
  return networkErrorLabelByName(error);
}

std::optional<QString> networkErrorLabelByName(std::exception_ptr error) {
  const QString name = errorClassName(error);
  if (name == QLatin1String(errortype::kSocket) || name == QLatin1String("SocketException"))
    return QStringLiteral("SocketException");
  if (name == QLatin1String(errortype::kTlsHandshake) ||
      name == QLatin1String("HandshakeException"))
    return QStringLiteral("HandshakeException");
  if (name == QLatin1String(errortype::kTls) || name == QLatin1String("TlsException"))
    return QStringLiteral("TlsException");
  if (name == QLatin1String(errortype::kHttp) || name == QLatin1String("HttpException"))
    return QStringLiteral("HttpException");
  return std::nullopt;
}

void setTransitionRecentProbe(std::function<bool()> probe) {
  state().transitionRecent = std::move(probe);
}

void drainPendingErrors() {
  const QList<PendingUncaughtError> copy = state().queue;
  // Emptied before the loop because reportUncaughtError appends to this same queue while both
  // flags are false; clearing afterwards would lose those records.
  state().queue.clear();
  for (const auto& record : copy) reportUncaughtError(record.error, record.stack);
}

void reportUncaughtError(std::exception_ptr error, const std::optional<QString>& stack) {
  try {
    // Tested before the labels, so this message gets its own issue even if a labeler would also
    // claim it.
    if (exceptionText(error).contains(QLatin1String("unsolicited response without request"))) {
      const bool recent = state().transitionRecent && state().transitionRecent();
      reportIssue(QStringLiteral("http_unsolicited_response"),
                  recent ? QStringLiteral("after_transition") : QStringLiteral("idle"));
      return;
    }
    if (auto label = networkErrorLabel(error)) {
      reportIssue(QStringLiteral("uncaught_network_error"), *label);
      return;
    }
    auto& s = state();
    if (s.enabled) {
      if (s.capture) s.capture(error, stack);
      return;
    }
    // Once the queue is full, later errors are dropped and the earliest ones kept.
    if (!s.started && s.queue.size() < kPendingErrorLimit) s.queue.append({error, stack});
  } catch (...) {
  }
}

void reportErrorUnlessHandled(const FrameworkErrorDetails& details) {
  if (details.silent) return;
  std::exception_ptr error = details.error;
  // Wrapping the text in an exception lets it be classified like a thrown error.
  if (!error) error = std::make_exception_ptr(std::runtime_error(details.errorText.toStdString()));
  reportUncaughtError(error, details.stack);
}

namespace detail {
// Assigning a fresh state also drops the labeler and the transition probe.
void resetUncaughtErrorsForTest() { state() = UncaughtState{}; }
}  // namespace detail

}  // namespace vusk
