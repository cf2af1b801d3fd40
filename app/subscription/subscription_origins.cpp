#include "subscription/subscription_origins.h"

#include <QRegularExpression>
#include <QUrl>

#include "foundation/preferences_store.h"
#include "subscription/download_support.h"

namespace vusk {

namespace {

struct OriginHooks {
  OriginsSource origins = [] { return QStringList(); };
  std::optional<UrlRewrite> rewrite;
  bool installed = false;
  bool hasSource = false;
};

OriginHooks& hooks() {
  static OriginHooks h;
  return h;
}

int defaultPort(const QString& scheme) {
  if (scheme == QLatin1String("http")) return 80;
  if (scheme == QLatin1String("https")) return 443;
  return -1;
}

// A lenient parse; a text without a scheme is read as https. None without a host (a text that
// names a scheme but no host is not given another scheme in front).
std::optional<QUrl> parseLenient(const QString& text) {
  static const QRegularExpression hasScheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*://"));
  const QString source =
      hasScheme.match(text).hasMatch() ? text.trimmed() : normalizeSubscriptionUrl(text);
  const QUrl u(source, QUrl::TolerantMode);
  if (!u.isValid() || u.host().isEmpty()) return std::nullopt;
  return u;
}

// The URL as text with a default port left out, so equal addresses compare equal.
QString urlText(QUrl u) {
  if (u.port() != -1 && u.port() == defaultPort(u.scheme().toLower())) u.setPort(-1);
  return u.toString(QUrl::FullyEncoded);
}

}  // namespace

std::optional<QString> subscriptionOrigin(const QString& url) {
  const auto u = parseLenient(url);
  if (!u) return std::nullopt;
  const QString scheme = u->scheme().toLower();
  QString origin = scheme + QStringLiteral("://") + u->host().toLower();
  const int port = u->port();
  if (port != -1 && port != defaultPort(scheme)) origin += u':' + QString::number(port);
  return origin;
}

QStringList rebaseUrlOnOrigins(const QString& url, const QStringList& origins) {
  const auto parsed = parseLenient(url);
  if (!parsed) return {};
  QStringList seen{urlText(*parsed)};
  QStringList results;
  for (const QString& origin : origins) {
    if (!results.isEmpty()) break;
    const auto o = parseLenient(origin);
    if (!o) continue;
    QUrl candidate = *parsed;
    candidate.setScheme(o->scheme().toLower());
    candidate.setHost(o->host().toLower());
    candidate.setPort(o->port());
    const QString text = urlText(candidate);
    if (!seen.contains(text)) {
      seen << text;
      results << text;
    }
  }
  return results;
}

QStringList alternativeSubscriptionUrls(const QString& url, const QStringList& origins) {
  if (url.isEmpty() || origins.isEmpty()) return {};
  const auto own = subscriptionOrigin(url);
  if (!own) return {};
  QStringList result;
  for (const QString& r : origins) {
    QString candidate;
    if (r == *own) {
      candidate = url;
    } else {
      const QStringList rebased = rebaseUrlOnOrigins(url, {r});
      if (rebased.isEmpty()) continue;
      candidate = rebased.first();
    }
    if (!result.contains(candidate)) result << candidate;
  }
  return result;
}

QStringList otherCustomOriginUrls(const QString& url) {
  QStringList out = alternativeSubscriptionUrls(url, customSubscriptionOrigins());
  out.removeAll(url);
  return out;
}

QString moveUrlToCustomOrigin(const QString& url, const QStringList& origins) {
  if (url.isEmpty() || origins.isEmpty()) return url;
  const auto own = subscriptionOrigin(url);
  if (!own || origins.contains(*own)) return url;
  const QStringList rebased = rebaseUrlOnOrigins(url, {origins.first()});
  return rebased.isEmpty() ? url : rebased.first();
}

QString applyCustomSubscriptionOrigin(const QString& url) {
  return moveUrlToCustomOrigin(url, customSubscriptionOrigins());
}

QStringList customSubscriptionOrigins() {
  try {
    return hooks().origins ? hooks().origins() : QStringList();
  } catch (...) {
    return {};
  }
}

void installSubscriptionOriginHooks(OriginsSource source) {
  OriginHooks& h = hooks();
  // The first source wins; an install without one (an import before the panel configuration
  // exists) must not keep the panel's origins out for the rest of the process.
  if (source && !h.hasSource) {
    h.origins = std::move(source);
    h.hasSource = true;
  }
  if (h.installed) return;
  h.installed = true;
  h.rewrite = UrlRewrite([](const QString& u) { return applyCustomSubscriptionOrigin(u); });
}

bool subscriptionOriginHooksInstalled() { return hooks().installed; }

const std::optional<UrlRewrite>& subscribeUrlRewriteHook() { return hooks().rewrite; }

void resetSubscriptionOriginHooks() { hooks() = OriginHooks{}; }

QCoro::Task<void> rememberLastGoodOrigin(PreferencesStore& prefs, QString url) {
  const auto origin = subscriptionOrigin(url);
  if (!origin || !customSubscriptionOrigins().contains(*origin)) co_return;
  try {
    co_await prefs.prefsSetString(QString::fromLatin1(kLastGoodOriginKey), *origin);
  } catch (...) {
  }
}

QCoro::Task<QStringList> orderByLastGoodOrigin(PreferencesStore& prefs, QStringList urls) {
  if (urls.size() < 2) co_return urls;
  std::optional<QString> last;
  try {
    auto stored = co_await prefs.prefsGetString(QString::fromLatin1(kLastGoodOriginKey));
    last = stored;
  } catch (...) {
  }
  if (!last || !customSubscriptionOrigins().contains(*last)) co_return urls;
  QStringList first;
  QStringList rest;
  for (const QString& u : urls) {
    if (subscriptionOrigin(u) == last)
      first << u;
    else
      rest << u;
  }
  if (first.isEmpty()) co_return urls;
  co_return first + rest;
}

QCoro::Task<bool> isWithdrawnOrigin(PreferencesStore& prefs, QString url) {
  try {
    const auto origin = subscriptionOrigin(url);
    const QStringList current = customSubscriptionOrigins();
    const QString key = QString::fromLatin1(kSeenOriginsKey);
    std::optional<QStringList> read = co_await prefs.prefsGetStringList(key);
    const QStringList stored = read.value_or(QStringList());
    QStringList updated = stored;
    for (const QString& c : current) {
      if (!updated.contains(c)) updated << c;
    }
    while (updated.size() > kSeenOriginsLimit) updated.removeFirst();
    // Compared by content: once the list is full a new origin keeps the count but must still
    // push the oldest one out.
    if (updated != stored) co_await prefs.prefsSetStringList(key, updated);
    if (!origin || current.contains(*origin)) co_return false;
    co_return stored.contains(*origin);
  } catch (...) {
    co_return false;
  }
}

}  // namespace vusk
