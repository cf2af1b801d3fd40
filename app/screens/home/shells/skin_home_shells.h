#pragma once

// The seven skins' home shells, found by skin id: the home page loads the active skin's shell
// and hands it its slots; a skin without one gets the page's single column.

#include <QUrl>
#include <string_view>

namespace vusk::screens::home {

// The shell's component address for a skin id; empty for an unknown id.
QUrl skinHomeShellUrl(std::string_view skinId);
// Registers every skin's shell with the kit's registry (again: the same addresses).
void registerSkinHomeShells();

}  // namespace vusk::screens::home
