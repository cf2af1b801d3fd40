#pragma once

namespace vusk::screens::account {

// Links in the registration of Vusk.Screens.Account's C++ types (the root view, the gallery and
// the tests call it once before loading the module's pages).
void useAccountQmlTypes();

}  // namespace vusk::screens::account
