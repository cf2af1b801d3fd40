#pragma once

// What a failed sign-in leaves behind for support: the step line that the failure dialog shows
// as its detail, a reference code that the user can quote and support finds in the log, and the
// diagnostic block written to the log. Also the small helpers of the sign-in road and the
// correlated entry that pages start a sign-in through.
//
// The typed password never reaches any of these texts; the e-mail shows masked, and every text
// passes the report redaction (the diagnostic block, as a log line, also the log's own).
//
// The scrambled "obf:" form of the token copy is written by scrambleForDiagnostics and read by
// deobfuscatePreferenceCopy, both in panel/token_manager.h.

#include <QString>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

#include "panel_api/account/login_hooks.h"

namespace vusk {
class Clock;
}

namespace vusk::panel_api {

// The catalogue texts of the sign-in road.
QString loginNoTokenText();
QString switchingLineRetryText();
QString loginTokenRejectedByPanelText();
QString loginSuccessText();

// The step line: the error's humanised detail on a line of its own when there is one, then
// step + " · " + milliseconds + "ms · " + detail; redacted for reports. Never fails.
QString formatLoginStep(const QString& step, const QString& detail, qint64 elapsedMs,
                        std::exception_ptr error = nullptr);

// "ERR-" + 8 upper-case hexadecimal digits of the 32-bit FNV-1a hash of the UTF-8 text
// context + "|" + Unix seconds + "|" + milliseconds. The same inputs give the same code.
QString errorReferenceCodeFor(const QString& context, qint64 unixSeconds, qint64 elapsedMs);
// The same at the clock's current second.
QString makeErrorReferenceCode(const QString& context, qint64 elapsedMs, const Clock& clock);
// The 32-bit FNV-1a hash of the bytes.
quint32 fnv1a32(const QByteArray& bytes);

// The error's type name as the diagnostics write it ("ApiError", "HttpFailure", ...): the
// class name without its namespaces; "(null)" without an error, "unknown" for an exception
// that is no std::exception.
QString loginErrorTypeName(std::exception_ptr error);

// What the diagnostic block is made of besides the error.
struct LoginDiagnosticContext {
  QString referenceCode;
  qint64 elapsedMs = 0;
  QString typedEmail;
  std::optional<QString> baseUrl;  // none: the panel SDK is not initialised
  QString osVersionLabel;
};
// The block's text, its lines joined by "\n".
QString loginErrorDiagnosticText(const LoginDiagnosticContext& context, std::exception_ptr error,
                                 const std::optional<QString>& stackTrace);
// Writes the block at error level to the account layer's log ("board_user_provider"), with the
// panel SDK's current address and the OS version label of the log sink.
void buildLoginErrorDiagnostic(const QString& referenceCode, qint64 elapsedMs,
                               const QString& typedEmail, std::exception_ptr error,
                               const std::optional<QString>& stackTrace);

// "abcdef@x.io" → "a****f@x.io"; "ab@x.io" → "a*@x.io"; a text without "@", or with "@" at
// position 0 or 1, unchanged.
QString maskEmailForDiagnostics(const QString& email);

// Both texts, trimmed and lower-cased, are equal.
bool equalsIgnoreCase(const QString& a, const QString& b);

// The Crisp website id and the Chatwoot base address of the panel configuration; empty while
// no configuration is loaded or it names none.
QString crispWebsiteId();
QString chatwootBaseUrl();

// Runs the sign-in in a correlated run whose id is a new correlation id "login-..." (with a
// password) or "mail-login-..." (with a mail link's token; the password then empty), so that
// every line it logs can be followed; yields its result.
QCoro::Task<bool> runLoginInTraceZone(LoginFlowEntry& account, QString email, QString password,
                                      const Clock& clock);
QCoro::Task<bool> runMailLoginInTraceZone(LoginFlowEntry& account, QString email, QString mailToken,
                                          const Clock& clock);

}  // namespace vusk::panel_api
