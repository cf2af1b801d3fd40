/*
 * Checks a link against the scheme policy and passes an accepted one to the platform's opener. The
 * work is done in openExternalLinkNow; openExternalLink wraps it in a coroutine that never
 * suspends itself.
 */
#include "foundation/link_policy.h"

#include <exception>

#include "platform/shell.h"

namespace vusk::content {

bool isAllowedLinkScheme(const std::optional<QUrl>& link) {
  if (!link || !link->isValid()) return false;
  const QString scheme = link->scheme().toLower();
  if (scheme == "mailto" || scheme == "tg") return true;
  if (scheme == "http" || scheme == "https") return !link->host().isEmpty();
  return false;
}

bool openExternalLinkNow(const std::optional<QString>& link) {
  const QString text = link.value_or(QString()).trimmed();
  std::optional<QUrl> url;
  // Blank or unparsable text leaves url empty, which the policy refuses.
  if (QUrl parsed(text, QUrl::TolerantMode); parsed.isValid() && !text.isEmpty()) url = parsed;
  if (!isAllowedLinkScheme(url)) return false;
  try {
    return platform::openUrl(url->toString(QUrl::FullyEncoded).toStdString(),
                             platform::kDefaultUrlSchemes);
  } catch (const std::exception&) {
    return false;
  }
}

QCoro::Task<bool> openExternalLink(std::optional<QString> link) {
  co_return openExternalLinkNow(link);
}

}  // namespace vusk::content
