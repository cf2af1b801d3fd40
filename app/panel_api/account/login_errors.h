#pragma once

// What the account pages make of a failed panel request: whether it failed on the way
// (connection, time-out, TLS), a cleaned one-line detail that names no address, the panel's
// known English messages in the interface language, the user text and the short kind of a failed
// sign-in, and the content of the login failure dialog. Pure functions of the error and the
// interface language, except the dialog content, which starts a connectivity probe.
//
// An error is passed as the exception_ptr the caller caught; a null pointer stands for none.

#include <QString>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "foundation/started_task.h"
#include "models/enums.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::panel_api {

// True when the error is a connection-level failure: no answer came (refused, unreachable, name
// lookup, time-out, handshake). A panel error that carries an HTTP status never is one, nor is a
// certificate the client refused. (The controller's own test of the same name in
// core/proxy_groups.h reads the core's errors; this one reads the panel's.)
bool isPanelNetworkError(std::exception_ptr error);

// True when the error is a TLS or certificate failure; false for a handshake that the network
// cut off before any certificate was looked at.
bool isTlsError(std::exception_ptr error);

// The error's text as the failure dialog's detail: redacted, the HTTP client's stock texts
// shortened, every address, host, port and URL taken out, one line, at most 160 characters plus
// "…". None for no error or when nothing is left.
std::optional<QString> humanizeErrorDetail(std::exception_ptr error);
// The same rules on an error's text.
std::optional<QString> humanizeErrorText(const QString& text);

// The panel's English message in the interface language (the current locale's language part);
// none in English, for an empty text or a message the tables do not know.
std::optional<QString> localizePanelMessage(const QString& text);

// The user text of a failed sign-in request.
QString describeLoginError(std::exception_ptr error);

// The short kind of a sign-in failure: "unknown", "server", "api_business", "auth", "network",
// "data_format" or "tls".
QString classifyLoginError(std::exception_ptr error);

// What the login failure dialog shows.
struct LoginFailureDialogContent {
  QString title;
  QString message;
  std::optional<QString> detail;
  // The connectivity probe started for a network failure, still running or done.
  StartedPtr<ConnectivityReport> connectivityReport;
  bool tlsFlag = false;
};

// The dialog content for `message` and `error`: the given title, else `loginFailedTitle`; the
// given detail, else for a network failure the error's humanised detail; for a network failure a
// new run of `probe`.
LoginFailureDialogContent buildFailureDialogContent(
    ConnectivityProbe& probe, const QString& message, std::exception_ptr error,
    const std::optional<QString>& title = std::nullopt,
    const std::optional<QString>& detail = std::nullopt);

// The catalogue texts the password pages and the failure dialog share.
QString passwordResetSuccessful();
QString loginFailedTitle();
QString resetPasswordFailed();
QString passwordMismatch();

namespace detail {

// The panel message tables: an exact English message to its texts by language ("zh", "ja",
// "ru"), and the ordered patterns whose "$1" templates fill in the captured numbers.
using LanguageTexts = std::map<QString, QString>;
struct PanelMessagePattern {
  QString pattern;
  LanguageTexts templates;
};
struct PanelMessageTables {
  std::map<QString, LanguageTexts> exact;
  std::vector<PanelMessagePattern> patterns;
};
const PanelMessageTables& panelMessageTables();

// localizePanelMessage for a given language code and tables.
std::optional<QString> localizePanelMessageWith(const QString& text, const QString& language,
                                                const PanelMessageTables& tables);
// The interface language of a locale name: its part before "_" or "-", lower-cased; "en" for
// an empty name.
QString interfaceLanguageOf(const QString& localeName);
// "0:00:10.000000" → "10s", "0:00:00.250000" → "250ms", "10000ms" → "10s"; other forms unchanged.
QString shortDuration(const QString& duration);

}  // namespace detail

}  // namespace vusk::panel_api
