#pragma once

#include <QUrl>

#include "shell/app_services.h"

namespace vusk {

// The root page the client shows first: the shell's root view.
QUrl appRootUrl();

}  // namespace vusk
