#pragma once

// The small pieces every subscription request shares: the user agent, the "flag" query
// parameter and the URL helpers, the usage header, the proxy address parsing and the file name
// of a download. The cancel token is net's (net/cancel_signal.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>

#include "foundation/clock.h"
#include "models/enums.h"
#include "models/profile.h"
#include "net/cancel_signal.h"

namespace vusk {

// What one request yields. Only 200 and 403 reach a response.
struct DownloadResponse {
  QString text;
  std::optional<QString> fileName;
  std::optional<SubscriptionInfo> subscriptionInfo;
  QByteArray bytes;
  int status = 0;
};

// What the route entry points return.
struct DownloadResult {
  QByteArray bytes;
  std::optional<QString> fileName;
  std::optional<SubscriptionInfo> subscriptionInfo;
};

// The longer of the timeout and 30 s.
Millis bodyReadTimeout(Millis timeout);

// --- user agent ---
// The user's "global-ua" override, else "TolviClient/v<version>"; only tab and code units
// 32..126 kept; nothing left gives "TolviClient".
QString subscriptionUserAgent(const std::optional<QString>& globalUa, const QString& appVersion);
// Every code unit below 32 or above 126 becomes "?".
QString toPrintableAscii(const QString& text);
// The installed settings' user agent, made printable (both scenarios give the same text).
QString printableSubscriptionUserAgent(
    UserAgentScenario scenario = UserAgentScenario::subscription);

// --- URLs ---
// Trimmed; an http(s) URL with a host as it is; otherwise "https://" + the text without its
// leading "/".
QString normalizeSubscriptionUrl(const QString& text);
// The text when it starts with "https://" or "http://", else "https://" + text.
QString withHttpsScheme(const QString& text);
// The normalised URL with the "flag" query parameter added when it has none (the client flag
// when the build's switch is on, else "meta"); a URL that does not parse comes back unchanged.
QString withMetaFlag(const QString& url);
QString flagValue();

// --- headers ---
using HeaderList = QList<std::pair<QByteArray, QByteArray>>;
// "subscription-userinfo" (names compared case-insensitively) when not blank; else the first
// header whose lower-cased name ends with "subscription-userinfo" and whose value is not blank.
std::optional<QString> subscriptionUserinfoHeader(const HeaderList& headers);
// "upload=1; download=2; total=30; expire=40": keys case-sensitive, a value that is not a
// decimal integer gives 0.
SubscriptionInfo parseSubscriptionUserinfo(const QString& value);
// The file name of "content-disposition" ("filename=...") made safe to use as a name: only the
// last path segment, no control characters, not "." or ".."; none when nothing usable is left.
std::optional<QString> contentDispositionFileName(const QString& headerValue);

// --- proxy addresses ---
struct ParsedDownloadProxy {
  QString host;
  QString port;  // text; the caller reads it as a number
  std::optional<QString> username;
  std::optional<QString> password;
};
// "[socks5://|http://|https://][user[:pass]@]host:port". Throws DownloadError (format).
ParsedDownloadProxy parseProxyHostPort(const QString& text);
// socks5:// and socks5h:// URLs (percent-decoded user and password); else parseProxyHostPort.
ParsedDownloadProxy parseDownloadProxy(const QString& text);

}  // namespace vusk
