#pragma once

#include <QUrl>

#include "shell/app_services.h"

namespace vusk {

// The root page the runner loads into its engine.
QUrl appRootUrl();

}  // namespace vusk
