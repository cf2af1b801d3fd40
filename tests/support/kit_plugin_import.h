#pragma once

// The UI kit's QML module, linked in statically: its types register once per program. The
// import defines a registering object, so a file compiled in one batch with others names it once.
#include <QtQml/qqmlextensionplugin.h>

#include "support/kit_plugin_import.h"
