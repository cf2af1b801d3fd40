#pragma once

// The User-Agent of the client's general HTTP requests.

#include <QString>

#include "models/clash_config.h"

namespace vusk {

// The patch's "global-ua" when set, else "TolviClient/v<version>"; reduced to tab and printable
// ASCII, "TolviClient" when nothing is left.
QString clientUserAgent(const ClashConfig& patch, const QString& appVersion);

}  // namespace vusk
