#include "shell/composition/node_chains_binding.h"

#include "screens/nodes/chains/chain_views.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

ProxyChainNotifier::Hooks nodeChainPageHooks() {
  ProxyChainNotifier::Hooks hooks;
  hooks.askText = [](ChainInputRequest request) {
    return screens::nodes::askChainRename(std::move(request));
  };
  return hooks;
}

void bindNodeChainDialogs(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(QString::fromLatin1(screens::nodes::kChainRenameDialogKind),
                          screens::nodes::chainRenameDialogUrl());
}

}  // namespace vusk::shell
