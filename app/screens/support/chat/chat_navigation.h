#pragma once

// Where a navigation of the support chat's web view may go: inside the chat service (its own
// host, the local page server, every sub-frame), out to the system's opener (other web hosts,
// mail and Telegram links of the main frame), or nowhere.

#include <QString>
#include <QUrl>
#include <optional>

namespace vusk::screens::support {

enum class WebViewNavAction { stay, openExternal, block };

WebViewNavAction decideChatNavigation(const std::optional<QUrl>& target, bool isMainFrame,
                                      const std::optional<QString>& pageHost);

}  // namespace vusk::screens::support
