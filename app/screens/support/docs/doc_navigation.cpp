/*
 * Sorts the article web view's navigations into stay, block or open outside, and keeps links that
 * hold one of the user's secrets from reaching the opener. Nothing is remembered between calls, so
 * the caller has to track whether the first document was accepted.
 */
#include "screens/support/docs/doc_navigation.h"

#include "foundation/link_policy.h"
#include "panel_content/subscription_links.h"

namespace vusk::screens::support {

WebViewNavAction decideDocNavigation(const std::optional<QUrl>& uri, bool isInitialLoad) {
  if (!uri) return WebViewNavAction::block;
  const QString scheme = uri->scheme().toLower();
  if (scheme == QLatin1String("about")) {
    const QString path = uri->path();
    return path.isEmpty() || path == QLatin1String("blank") ? WebViewNavAction::stay
                                                            : WebViewNavAction::block;
  }
  // The inline page itself arrives as a data address, so the scheme passes for the first document
  // and is blocked afterwards.
  if (scheme == QLatin1String("data"))
    return isInitialLoad ? WebViewNavAction::stay : WebViewNavAction::block;
  if (content::isAllowedLinkScheme(uri)) return WebViewNavAction::openExternal;
  return WebViewNavAction::block;
}

std::optional<QUrl> navigationUri(const QUrl& url) {
  if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
  return url;
}

bool handleDocLinkTap(const QString& link, const QStringList& secrets, const DocLinkOpener& open) {
  if (content::isSubscriptionSensitive(link, secrets)) return false;
  if (open) open(link);
  return true;
}

}  // namespace vusk::screens::support
