#pragma once

// The chain screens' part of the composition: the renames of the chain notifier ask through the
// chain rename dialog, and the root navigator knows that dialog's view.

#include "core/proxy_chain_notifier.h"

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::shell {

// The chain names' catalogue texts ("Proxy Chain", "Custom") for the configuration builder, in
// the interface language.
void installNodeChainTexts();
// The page hooks of the chain notifier (the controller adds its own over them).
ProxyChainNotifier::Hooks nodeChainPageHooks();
// Registers the rename dialog's view with the navigator.
void bindNodeChainDialogs(ui::RootNavigatorState& navigator);

}  // namespace vusk::shell
