/*
 * Sorts a navigation into stay, openExternal or block by its scheme, frame and host; the first
 * matching test decides, and pageHost is consulted last.
 */
#include "screens/support/chat/chat_navigation.h"

#include "foundation/link_policy.h"

namespace vusk::screens::support {

WebViewNavAction decideChatNavigation(const std::optional<QUrl>& target, bool isMainFrame,
                                      const std::optional<QString>& pageHost) {
  if (!target || target->isEmpty()) return WebViewNavAction::block;
  const QString scheme = target->scheme().toLower();
  if (scheme == QLatin1String("about")) {
    // Cuts off the scheme and its colon: "about:blank" leaves "blank" and stays, while an about
    // page with another name is blocked.
    const QString rest = target->toString().mid(scheme.size() + 1);
    return rest.isEmpty() || rest == QLatin1String("blank") ? WebViewNavAction::stay
                                                            : WebViewNavAction::block;
  }
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
    return isMainFrame && content::isAllowedLinkScheme(*target) ? WebViewNavAction::openExternal
                                                                : WebViewNavAction::block;
  const QString host = target->host().toLower();
  if (host.isEmpty()) return WebViewNavAction::block;
  if (!isMainFrame) return WebViewNavAction::stay;
  if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
      host == QLatin1String("::1") || host == QLatin1String("[::1]"))
    return WebViewNavAction::stay;
  // Hosts must match exactly, so a subdomain of the page's host goes out; without a page host the
  // remaining web targets do too.
  const QString page = pageHost.value_or(QString()).toLower();
  if (page.isEmpty()) return WebViewNavAction::openExternal;
  return host == page ? WebViewNavAction::stay : WebViewNavAction::openExternal;
}

}  // namespace vusk::screens::support
