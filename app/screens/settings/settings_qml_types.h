#pragma once

namespace vusk::screens::settings {

// Links in the registration of Vusk.Screens.Settings's C++ types (the root view, the gallery and
// the tests call it once before loading the module's pages).
void useSettingsQmlTypes();

}  // namespace vusk::screens::settings
