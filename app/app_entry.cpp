/*
 * Forwards the start address from the shell, holding no state itself.
 */
#include "app_entry.h"

#include "shell/boot/root_view.h"

namespace vusk {

QUrl appRootUrl() { return shell::rootAppUrl(); }

}  // namespace vusk
