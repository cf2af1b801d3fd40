#pragma once

// Custom subscription origins: other scheme://host[:port] addresses under which the provider
// serves the same subscription paths. The pure URL functions move a subscription URL onto such an
// origin; two process-wide hooks let the rest of the client reach the origins without depending
// on the remote configuration; two small memories in the preferences keep the origin that last
// delivered and every custom origin ever seen (to notice a withdrawn one).

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk {
class PreferencesStore;
}

namespace vusk::board {

inline constexpr const char* kLastGoodOriginKey = "subscribe_origins_last_good_v1";
inline constexpr const char* kSeenOriginsKey = "subscribe_origins_seen_v1";
inline constexpr int kMaxSeenOrigins = 16;

// scheme://host[:port] in lower case, the port only when explicit and not the scheme's default.
std::optional<QString> subscriptionOrigin(const QString& url);
QStringList rebaseUrlOnOrigins(const QString& url, const QStringList& origins);
QStringList alternativeSubscriptionUrls(const QString& url, const QStringList& origins);
QStringList otherCustomOriginUrls(const QString& url);
QString moveUrlToCustomOrigin(const QString& url, const QStringList& origins);
QString applyCustomSubscriptionOrigin(const QString& url);

// The hooks: the custom origins (empty until installed) and the subscribe URL rewrite (none until
// installed).
QStringList customSubscriptionOrigins();
const std::function<QString(const QString&)>& subscribeUrlRewriteHook();
// Once per process: origins from BoardConfig (filtered by the panel-domain allow-list when both
// are non-empty) and the rewrite to the first custom origin.
void installSubscriptionOriginHooks();
bool subscriptionOriginHooksInstalled();
// Tests: replaces the origins source (and marks the hooks installed) / back to the start state.
void setCustomOriginsHookForTest(std::function<QStringList()> origins);
void resetSubscriptionOriginHooksForTest();

QCoro::Task<void> rememberLastGoodOrigin(PreferencesStore& prefs, QString url);
QCoro::Task<QStringList> orderByLastGoodOrigin(PreferencesStore& prefs, QStringList urls);
QCoro::Task<bool> isWithdrawnOrigin(PreferencesStore& prefs, QString url);

}  // namespace vusk::board
