/*
 * Joins the chain code to the interface through three functions that keep no state. A rename needs
 * two of them: the hook asks the question, and the registered view lets the navigator show it.
 */
#include "shell/composition/node_chains_binding.h"

#include "core_config/proxy_chain.h"
#include "foundation/user_messages.h"
#include "screens/nodes/chains/chain_views.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

void installNodeChainTexts() {
  ProxyChainTexts texts;
  // The text is a callable, so the catalogue is read at each call and not once at installation.
  texts.proxyChain = []() -> std::optional<std::string> {
    return userMessage("proxyChain", "Proxy Chain").toStdString();
  };
  texts.customBadge = []() -> std::optional<std::string> {
    return userMessage("customBadge", "Custom").toStdString();
  };
  setProxyChainTexts(std::move(texts));
}

ProxyChainNotifier::Hooks nodeChainPageHooks() {
  ProxyChainNotifier::Hooks hooks;
  // Only this hook is filled in; the others keep their defaults.
  hooks.askText = [](ChainInputRequest request) {
    return screens::nodes::askChainRename(std::move(request));
  };
  return hooks;
}

void bindNodeChainDialogs(ui::RootNavigatorState& navigator) {
  navigator.setDialogView(QString::fromLatin1(screens::nodes::kChainRenameDialogKind),
                          screens::nodes::chainRenameDialogUrl(),
                          ui::RootNavigatorState::ViewInputs::content);
}

}  // namespace vusk::shell
