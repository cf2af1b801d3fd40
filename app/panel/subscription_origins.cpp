/*
 * Moves subscription URLs onto the provider's custom origins and remembers which origins worked or
 * were seen. URLs are compared by a normalized origin string, and the moving itself swaps scheme,
 * host and port while path and query stay. The current origins come through a process-wide hook
 * that reads the board configuration once installed; before that the list is empty and URLs stay
 * as they are. The preference functions are best effort: a storage failure is swallowed and gives
 * the neutral answer.
 */
#include "panel/subscription_origins.h"

#include <QUrl>

#include "foundation/preferences_store.h"
#include "panel/board_config.h"
#include "panel/panel_domains.h"
#include "subscription/download_support.h"

namespace vusk::board {
namespace {

struct Hooks {
  std::function<QStringList()> origins = [] { return QStringList(); };
  std::function<QString(const QString&)> rewrite;
  bool installed = false;
};
Hooks& hooks() {
  static Hooks h;
  return h;
}

int defaultPort(const QString& scheme) { return scheme == QStringLiteral("http") ? 80 : 443; }

// Text that is invalid or has no host gives none, so callers can rely on a host being there.
std::optional<QUrl> parsed(const QString& text) {
  const QUrl u(normalizeSubscriptionUrl(text), QUrl::TolerantMode);
  if (!u.isValid() || u.host().isEmpty()) return std::nullopt;
  return u;
}

QStringList boardConfigOrigins() {
  BoardConfig* config = boardConfigInstance();
  if (!config) return {};
  const QStringList origins = config->fields().subscribeOrigins;
  const QStringList& allow = panelDomainAllowList();
  if (!origins.isEmpty() && !allow.isEmpty()) return filterByPanelDomainAllowList(origins, allow);
  return origins;
}

}  // namespace

std::optional<QString> subscriptionOrigin(const QString& url) {
  const auto u = parsed(url);
  if (!u) return std::nullopt;
  const QString scheme = u->scheme().toLower();
  QString origin = scheme + QStringLiteral("://") + u->host().toLower();
  const int port = u->port();
  // https with port 443 gives no port, http with port 443 gives ":443". An address written with
  // and without its default port therefore yields the same origin.
  if (port != -1 && port != defaultPort(scheme)) origin += u':' + QString::number(port);
  return origin;
}

QStringList rebaseUrlOnOrigins(const QString& url, const QStringList& origins) {
  const auto u = parsed(url);
  if (!u) return {};
  // Starts with the URL's own parsed form, so an origin that leads back to the same address is not
  // offered as a move.
  QStringList seen{u->toString()};
  QStringList results;
  for (const QString& origin : origins) {
    // One hit ends the loop, so the result holds at most one URL: that of the first origin that
    // parses and leads elsewhere.
    if (!results.isEmpty()) break;
    const auto o = parsed(origin);
    if (!o) continue;
    QUrl candidate = *u;
    candidate.setScheme(o->scheme());
    candidate.setHost(o->host());
    // The port is the origin's, never the URL's: moving a URL with port 8443 to an https origin
    // without a port sets -1 and drops the 8443. An https origin with port 80 keeps its 80.
    const int port = o->port(defaultPort(o->scheme().toLower()));
    // The scheme's default port is left implicit, as it would be written.
    candidate.setPort(port == defaultPort(o->scheme().toLower()) ? -1 : port);
    const QString text = candidate.toString();
    if (seen.contains(text)) continue;
    seen << text;
    results << text;
  }
  return results;
}

QStringList alternativeSubscriptionUrls(const QString& url, const QStringList& origins) {
  if (url.isEmpty() || origins.isEmpty()) return {};
  const auto own = subscriptionOrigin(url);
  if (!own) return {};
  QStringList out;
  for (const QString& r : origins) {
    QString candidate;
    // A plain text comparison, so origins should be written in the form subscriptionOrigin gives.
    // The URL itself is listed, unchanged, at the place of its own origin.
    if (r == *own) {
      candidate = url;
    } else {
      // One origin per call, because rebaseUrlOnOrigins stops at its first hit.
      const QStringList moved = rebaseUrlOnOrigins(url, {r});
      if (moved.isEmpty()) continue;
      candidate = moved.front();
    }
    if (!out.contains(candidate)) out << candidate;
  }
  return out;
}

QStringList otherCustomOriginUrls(const QString& url) {
  QStringList out = alternativeSubscriptionUrls(url, customSubscriptionOrigins());
  out.removeAll(url);
  return out;
}

QString moveUrlToCustomOrigin(const QString& url, const QStringList& origins) {
  if (url.isEmpty() || origins.isEmpty()) return url;
  const auto own = subscriptionOrigin(url);
  // A URL already on a custom origin stays there, even if that is not the first. Otherwise only
  // the first origin is tried; if it does not parse, the URL is returned unchanged.
  if (!own || origins.contains(*own)) return url;
  const QStringList moved = rebaseUrlOnOrigins(url, {origins.front()});
  return moved.isEmpty() ? url : moved.front();
}

QString applyCustomSubscriptionOrigin(const QString& url) {
  return moveUrlToCustomOrigin(url, customSubscriptionOrigins());
}

QStringList customSubscriptionOrigins() {
  // A missing or throwing source reads as no custom origins.
  try {
    return hooks().origins ? hooks().origins() : QStringList();
  } catch (...) {
    return {};
  }
}

const std::function<QString(const QString&)>& subscribeUrlRewriteHook() { return hooks().rewrite; }

void installSubscriptionOriginHooks() {
  if (hooks().installed) return;
  hooks().installed = true;
  hooks().origins = boardConfigOrigins;
  hooks().rewrite = applyCustomSubscriptionOrigin;
}

bool subscriptionOriginHooksInstalled() { return hooks().installed; }

void setCustomOriginsHookForTest(std::function<QStringList()> origins) {
  hooks().installed = true;
  hooks().origins = std::move(origins);
  hooks().rewrite = applyCustomSubscriptionOrigin;
}

void resetSubscriptionOriginHooksForTest() { hooks() = Hooks{}; }

QCoro::Task<void> rememberLastGoodOrigin(PreferencesStore& prefs, QString url) {
  try {
    const auto origin = subscriptionOrigin(url);
    // Only an origin in the current custom list is remembered; a URL on another address leaves the
    // stored one as it was.
    if (!origin || !customSubscriptionOrigins().contains(*origin)) co_return;
    co_await prefs.prefsSetString(QString::fromLatin1(kLastGoodOriginKey), *origin);
  } catch (...) {
  }
}

QCoro::Task<QStringList> orderByLastGoodOrigin(PreferencesStore& prefs, QStringList urls) {
  if (urls.size() < 2) co_return urls;
  std::optional<QString> last;
  try {
    last = co_await prefs.prefsGetString(QString::fromLatin1(kLastGoodOriginKey));
  } catch (...) {
    last.reset();
  }
  // A remembered origin that has since left the custom list no longer affects the order.
  if (!last || !customSubscriptionOrigins().contains(*last)) co_return urls;
  QStringList first, rest;
  for (const QString& u : urls) {
    const auto o = subscriptionOrigin(u);
    (o && *o == *last ? first : rest) << u;
  }
  if (first.isEmpty()) co_return urls;
  // Order within both groups is kept: with B remembered, A1, B1, A2, B2 becomes B1, B2, A1, A2.
  co_return first + rest;
}

QCoro::Task<bool> isWithdrawnOrigin(PreferencesStore& prefs, QString url) {
  try {
    const auto origin = subscriptionOrigin(url);
    const QStringList current = customSubscriptionOrigins();
    const QString key = QString::fromLatin1(kSeenOriginsKey);
    const QStringList stored = (co_await prefs.prefsGetStringList(key)).value_or(QStringList());
    // `stored` stays as read, because the answer below depends on what was seen before this call.
    // The update drops the oldest entries: 16 stored plus one new makes 17, and the first goes.
    QStringList updated = stored;
    for (const QString& c : current)
      if (!updated.contains(c)) updated << c;
    while (updated.size() > kMaxSeenOrigins) updated.removeFirst();
    // Compared by content: at the cap a new origin replaces the oldest at the same length.
    if (updated != stored) co_await prefs.prefsSetStringList(key, updated);
    // Checked after the update, so the current origins are recorded even when the URL gives no
    // origin. Withdrawn means seen earlier and not in the current list; an origin pushed out by
    // the cap in this call is still recognized this once.
    if (!origin || current.contains(*origin)) co_return false;
    co_return stored.contains(*origin);
  } catch (...) {
    co_return false;
  }
}

}  // namespace vusk::board
