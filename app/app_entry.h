#pragma once

#include <QUrl>

namespace vusk {

// The root page the runner loads into its engine.
QUrl appRootUrl();

}  // namespace vusk
