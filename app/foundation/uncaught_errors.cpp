#include "foundation/uncaught_errors.h"

#include "foundation/error_text.h"
#include "foundation/issue_reports.h"

namespace vusk {
namespace {

struct UncaughtState {
  bool enabled = false;
  bool started = false;
  QList<PendingUncaughtError> queue;
  UncaughtErrorCapture capture;
};

UncaughtState& state() {
  static UncaughtState s;
  return s;
}

// The short label of an escaped network error, or none for any other error.
std::optional<QString> networkErrorLabel(const QString& text) {
  auto names = [&](std::initializer_list<const char*> needles) {
    for (const char* n : needles) {
      if (text.contains(QLatin1String(n))) return true;
    }
    return false;
  };
  if (names({errortype::kSocket, "SocketException"})) return QStringLiteral("SocketException");
  if (names({errortype::kTlsHandshake, "HandshakeException"}))
    return QStringLiteral("HandshakeException");
  if (names({errortype::kTls, "TlsException"})) return QStringLiteral("TlsException");
  if (names({errortype::kHttp, "HttpException"})) return QStringLiteral("HttpException");
  return std::nullopt;
}

}  // namespace

bool crashReportingEnabled() { return state().enabled; }
void setCrashReportingEnabled(bool enabled) { state().enabled = enabled; }
bool crashReportingStarted() { return state().started; }
void setCrashReportingStarted(bool started) { state().started = started; }
const QList<PendingUncaughtError>& pendingErrorQueue() { return state().queue; }
void setUncaughtErrorCapture(UncaughtErrorCapture capture) { state().capture = std::move(capture); }

QString uncaughtErrorText(std::exception_ptr error) { return exceptionText(error); }

void drainPendingErrors() {
  const QList<PendingUncaughtError> copy = state().queue;
  state().queue.clear();
  for (const auto& record : copy) reportUncaughtError(record.error, record.stack);
}

void reportUncaughtError(std::exception_ptr error, const std::optional<QString>& stack) {
  try {
    const QString text = exceptionText(error);
    if (text.contains(QLatin1String(errortype::kHttpClient)) &&
        text.contains(QLatin1String("unsolicited response without request"))) {
      reportIssue(QStringLiteral("http_unsolicited_response"), QStringLiteral("idle"));
      return;
    }
    if (auto label = networkErrorLabel(text)) {
      reportIssue(QStringLiteral("uncaught_network_error"), *label);
      return;
    }
    auto& s = state();
    if (s.enabled) {
      if (s.capture) s.capture(error, stack);
      return;
    }
    if (!s.started && s.queue.size() < kPendingErrorLimit) s.queue.append({error, stack});
  } catch (...) {
  }
}

void reportErrorUnlessHandled(const FrameworkErrorDetails& details) {
  if (details.silent) return;
  std::exception_ptr error = details.error;
  if (!error) error = std::make_exception_ptr(std::runtime_error(details.errorText.toStdString()));
  reportUncaughtError(error, details.stack);
}

namespace detail {
void resetUncaughtErrorsForTest() { state() = UncaughtState{}; }
}  // namespace detail

}  // namespace vusk
