#pragma once

// The article page's link policy: which navigations its web view takes (only its own first
// document), which links leave for the system's browser or handler, and the links that are
// never opened because they carry the user's own subscription.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "models/enums.h"

namespace vusk::screens::support {

// The verdict on one navigation of the article web view. `isInitialLoad`: the view has not
// accepted its first document yet.
WebViewNavAction decideDocNavigation(const std::optional<QUrl>& uri, bool isInitialLoad);

// A navigation's address as the decider takes it: none when it does not parse.
std::optional<QUrl> navigationUri(const QUrl& url);

using DocLinkOpener = std::function<void(const QString& link)>;
// A tapped link: nothing when it holds one of `secrets` (neither opened nor reported), else
// `open` (which opens only the allowed schemes). True when it was handed to `open`.
bool handleDocLinkTap(const QString& link, const QStringList& secrets, const DocLinkOpener& open);

}  // namespace vusk::screens::support
