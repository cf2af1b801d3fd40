#pragma once

// Which subscription urls an app link may import: those on the panel's own hosts, by the
// panel addresses and the remote configuration's subscription urls.

#include <QString>
#include <QStringList>

namespace vusk::board {
class BoardConfig;
}

namespace vusk::shell {

// The allowed panel domains of `config`, then the url of every entry of its remote
// subscription section (none without that section).
QStringList ownPanelHostEntries(const board::BoardConfig& config);

// True when the url's host is among the hosts of `entries` and linkSchemeAllowed agrees. A url
// without a host, or no host among the entries at all, gives false.
bool isOwnPanelHost(const QString& url, const QStringList& entries);

// On the process-wide panel configuration; false while there is none.
bool isOwnPanelHost(const QString& url);

}  // namespace vusk::shell
