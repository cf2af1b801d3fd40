#pragma once

namespace vusk::screens::support {

// Links in the registration of Vusk.Screens.Support's C++ types (the ticket pages' picture
// loader); the gallery and the tests call it once before loading the ticket pages.
void useTicketQmlTypes();

}  // namespace vusk::screens::support
