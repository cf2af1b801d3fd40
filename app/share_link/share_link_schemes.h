#pragma once

// One parser per scheme. Each takes the whole trimmed link; it returns the core proxy entry,
// throws ShareLinkError for a value the core would refuse, and ShareLinkUnreadable (or another
// ordinary error) for a link it cannot read.

#include <QString>

#include "share_link/share_link_common.h"

namespace vusk::share_link {

// ss: SIP002 ("cipher:password" or its Base64 before "@") and the whole-Base64 form, with plugins.
ProxyEntry parseSsLink(const QString& link);
// vmess: Base64 of a JSON object.
ProxyEntry parseVmessLink(const QString& link);
// vless, with Reality.
ProxyEntry parseVlessLink(const QString& link);
ProxyEntry parseTrojanLink(const QString& link);
// hysteria2 and hy2, with port lists.
ProxyEntry parseHysteria2Link(const QString& link);
ProxyEntry parseTuicLink(const QString& link);
// socks5 and socks.
ProxyEntry parseSocksLink(const QString& link);
// http and https; `tls` is set for https.
ProxyEntry parseHttpLink(const QString& link, bool tls);

}  // namespace vusk::share_link
