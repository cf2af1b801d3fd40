#pragma once

// The User-Agent of the client's general HTTP requests.

#include <QNetworkRequest>
#include <QString>
#include <functional>

#include "models/clash_config.h"

namespace vusk {

// The patch's "global-ua" when set, else "TolviClient/v<version>"; reduced to tab and printable
// ASCII, "TolviClient" when nothing is left.
QString clientUserAgent(const ClashConfig& patch, const QString& appVersion);

// The request interceptor: sets "User-Agent" to the computed text ("TolviClient" when computing
// it throws) and passes the request on otherwise unchanged.
QNetworkRequest setUserAgentHeader(QNetworkRequest request,
                                   const std::function<QString()>& userAgent);

}  // namespace vusk
