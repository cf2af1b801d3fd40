#pragma once

// Custom subscription origins: other addresses (scheme, host, optional port) under which the
// provider serves the same subscription paths. The pure URL functions move a subscription URL
// onto such an origin; two process-wide hooks let the rest of the app reach the current origins
// without depending on the remote configuration; two small memories in the preferences keep the
// origin that last delivered and every custom origin ever seen (to notice a withdrawn one).
//
// An origin is scheme + "://" + host (both lower case), followed by ":" + port only when the URL
// names a port that is not the scheme's default. None of the immediate functions fails.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk {

class PreferencesStore;

inline constexpr const char* kLastGoodOriginKey = "subscribe_origins_last_good_v1";
inline constexpr const char* kSeenOriginsKey = "subscribe_origins_seen_v1";
inline constexpr int kSeenOriginsLimit = 16;

using OriginsSource = std::function<QStringList()>;
using UrlRewrite = std::function<QString(const QString&)>;

std::optional<QString> subscriptionOrigin(const QString& url);
// The URL on the first origin that gives a different URL (path, query and fragment kept); at
// most one entry.
QStringList rebaseUrlOnOrigins(const QString& url, const QStringList& origins);
// The URL on every given origin, in order, without repeats; the URL itself only when its own
// origin is one of them.
QStringList alternativeSubscriptionUrls(const QString& url, const QStringList& origins);
// The URL on every other current custom origin.
QStringList otherCustomOriginUrls(const QString& url);
// The URL on the first origin unless it already lies on one of them.
QString moveUrlToCustomOrigin(const QString& url, const QStringList& origins);
QString applyCustomSubscriptionOrigin(const QString& url);

// The current custom origins (empty until the hooks are installed, and when the source throws).
QStringList customSubscriptionOrigins();
// Installs the origins source and the subscribe URL rewrite once per process; later calls do
// nothing. `source` gives the remote configuration's origins (already passed through the panel
// domain allow-list by the caller that owns the remote configuration).
void installSubscriptionOriginHooks(OriginsSource source);
bool subscriptionOriginHooksInstalled();
// The rewrite the panel applies to the subscribe URL it hands out; none before installation.
const std::optional<UrlRewrite>& subscribeUrlRewriteHook();
// Back to the state of a fresh process (no hooks). For tests.
void resetSubscriptionOriginHooks();

// Stores the URL's origin as the last good one when it is a current custom origin; store
// failures are ignored.
QCoro::Task<void> rememberLastGoodOrigin(PreferencesStore& prefs, QString url);
// The URLs on the last good origin first (each group in its own order); unchanged when the last
// good origin is unknown or no longer a custom origin, and for lists under 2 entries.
QCoro::Task<QStringList> orderByLastGoodOrigin(PreferencesStore& prefs, QStringList urls);
// Whether the URL lies on an origin that once was a custom origin and is no longer one. Updates
// the seen list (oldest dropped past 16). Any failure gives false.
QCoro::Task<bool> isWithdrawnOrigin(PreferencesStore& prefs, QString url);

}  // namespace vusk
