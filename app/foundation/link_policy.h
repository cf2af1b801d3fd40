#pragma once

// Which links the client hands to the system's opener: the one door for links in notices,
// tickets, articles and the other pages that show panel content. Web links need a host; mail and
// Telegram links need none; everything else is refused with false, never with an error.

#include <QString>
#include <QUrl>

#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk::content {

// The scheme policy alone: http and https with a non-empty host, mailto and tg; the scheme is
// compared lower-cased. No link: false.
bool isAllowedLinkScheme(const std::optional<QUrl>& link);

// Opens the link (trimmed first) in the system's handler for its scheme, never in one of the
// client's own views. True when the system reports it opened; false when the link is refused or
// opening fails. A refused link never reaches the system.
QCoro::Task<bool> openExternalLink(std::optional<QString> link);
// The same, for callers that cannot wait: the system's answer comes back at once.
bool openExternalLinkNow(const std::optional<QString>& link);

}  // namespace vusk::content
