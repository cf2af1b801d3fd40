/*
 * Builds the objects behind the node cards and tells the root navigator which QML shows the
 * favourite sheet. A card's action enters through the nested Actions adapter, which passes node
 * switches and delay taps to the app controller and the privacy question to the function given in
 * the parts. The card services are constructed over that adapter and the Smart cache, so both are
 * made first and, by member order, destroyed last.
 */
#include "shell/composition/node_cards_binding.h"

#include <stdexcept>

#include "core/app_controller.h"
#include "core/delay_tests.h"
#include "core/node_switch.h"
#include "screens/nodes/cards/node_card_services.h"
#include "subscription/node_favorites_store.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

QUrl nodeFavoriteSheetUrl() {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/NodeFavoriteSheet.qml"));
}

class NodeCardsBinding::Actions final : public screens::nodes::NodeCardActions {
 public:
  Actions(AppController& controller, std::function<QCoro::Task<bool>()> ensurePrivate)
      : controller_(controller), ensurePrivate_(std::move(ensurePrivate)) {}
  void selectNodeInGroup(const std::string& group, const std::string& node,
                         GroupType type) override {
    controller_.selectNodeInGroup(group, node, type);
  }
  QCoro::Task<bool> ensureDataDirPrivate() override { return ensurePrivate_(); }
  QCoro::Task<void> traceDelayTap(Proxy node, std::optional<std::string> testUrl) override {
    return controller_.latency().traceDelayTap(std::move(node), std::move(testUrl));
  }

 private:
  // Held by reference: the controller must outlive the adapter.
  AppController& controller_;
  std::function<QCoro::Task<bool>()> ensurePrivate_;
};

NodeCardsBinding::NodeCardsBinding(NodeCardsBindingParts parts) {
  // Tested before anything is made or registered, so a throw leaves the navigator untouched. An
  // empty function would otherwise throw std::bad_function_call only once a card asks.
  if (!parts.ensureDataDirPrivate)
    throw std::invalid_argument("the node cards need the data folder's privacy check");
  actions_ = std::make_unique<Actions>(parts.controller, std::move(parts.ensureDataDirPrivate));
  smart_ = std::make_unique<SmartRankingCache>(parts.clock, parts.controller.coreSource());
  services_ = std::make_unique<screens::nodes::NodeCardServices>(parts.container, *actions_,
                                                                 *smart_, parts.favorites);
  parts.navigator.setDialogView(QString::fromLatin1(screens::nodes::kNodeFavoriteSheetKind),
                                nodeFavoriteSheetUrl(),
                                ui::RootNavigatorState::ViewInputs::content);
}

// Defaulted here because the unique_ptr members need their complete types to delete them.
NodeCardsBinding::~NodeCardsBinding() = default;

}  // namespace vusk::shell
