#pragma once

#include <QList>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

namespace vusk {

// The one sink of errors that nothing else caught, and the crash-reporting state it reads.
// The shell's crash-reporting start sets the two flags and drains the early queue; until it
// has, errors wait in the queue (at most kPendingErrorLimit of them).

// The UI toolkit's error record as its error hooks pass it.
struct FrameworkErrorDetails {
  std::exception_ptr error;      // may be null when only a text is known
  QString errorText;             // used when error is null
  std::optional<QString> stack;  // the stack trace text, when there is one
  QString library;               // where the toolkit caught it
  QString context;               // what the toolkit was doing
  bool silent = false;           // the toolkit marks errors it handled itself
};

struct PendingUncaughtError {
  std::exception_ptr error;
  std::optional<QString> stack;
};

inline constexpr int kPendingErrorLimit = 10;

// Set only when the crash-reporting client started and its scope was configured.
bool crashReportingEnabled();
void setCrashReportingEnabled(bool enabled);
// Set once the attempt to start the client is over, whether it worked or not.
bool crashReportingStarted();
void setCrashReportingStarted(bool started);
// The errors that arrived before the start was over, in arrival order.
const QList<PendingUncaughtError>& pendingErrorQueue();
// Copies the queue, empties it and hands each record in order to reportUncaughtError.
void drainPendingErrors();

// What sends one uncaught error with its stack to the crash-reporting client (the shell
// installs it with its client); never throws.
using UncaughtErrorCapture =
    std::function<void(std::exception_ptr error, const std::optional<QString>& stack)>;
void setUncaughtErrorCapture(UncaughtErrorCapture capture);

// The text of an error for reports and log lines (the exception's message; "unknown error"
// for none).
QString uncaughtErrorText(std::exception_ptr error);
// The first match of "^([A-Z][A-Za-z0-9_]*(?:Exception|Error))\b" in the error's text, else
// "Error".
QString errorClassName(std::exception_ptr error);

// The short label of an escaped socket, TLS or HTTP error ("SocketException",
// "HandshakeException", "TlsException", "HttpException"), none for any other error. The
// default reads the class name the error's text starts with; the shell, which sees the
// network modules' error types, installs the full rule.
using NetworkErrorLabeler = std::function<std::optional<QString>(std::exception_ptr error)>;
void setNetworkErrorLabeler(NetworkErrorLabeler labeler);
std::optional<QString> networkErrorLabel(std::exception_ptr error);
// The rule by the class name the text starts with ("SocketError", "SocketException",
// "TlsHandshakeError", "HandshakeException", "TlsError", "TlsException", "HttpError",
// "HttpException").
std::optional<QString> networkErrorLabelByName(std::exception_ptr error);
// Whether the data path is being rebuilt or was rebuilt less than 10 s ago (for the issue of an
// unsolicited HTTP response); the shell installs it over the transition tracker, false until
// then.
void setTransitionRecentProbe(std::function<bool()> probe);

// Network noise becomes issue reports; other errors are captured while reporting is enabled,
// queued while its start is not over (up to the limit), else dropped. Never throws.
void reportUncaughtError(std::exception_ptr error, const std::optional<QString>& stack);
// Passes error and stack to reportUncaughtError unless the toolkit flagged the record silent.
void reportErrorUnlessHandled(const FrameworkErrorDetails& details);

namespace detail {
// Clears the flags, the queue and the capture; only for tests.
void resetUncaughtErrorsForTest();
}  // namespace detail

}  // namespace vusk
