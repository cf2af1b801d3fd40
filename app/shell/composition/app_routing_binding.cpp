/*
 * Registers the views of two QML dialogs on the root navigator under their kind names, then points
 * two settings-action hooks at the functions that show them.
 */
#include "shell/composition/app_routing_binding.h"

#include <QUrl>

#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/nodes/routing/app_routing_page.h"
#include "settings_actions/settings_actions.h"
#include "shell/composition/root_overlays.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::shell {

void bindAppRoutingHooks(SettingsActionHooks& hooks, RootOverlays& overlays) {
  using namespace screens::nodes;
  useNodesQmlTypes();
  ui::RootNavigatorState& navigator = overlays.navigator();
  navigator.setDialogView(
      QString::fromLatin1(kProcessNameDialogKind),
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/AppRoutingProcessDialog.qml")));
  navigator.setDialogView(
      QString::fromLatin1(kRoutingTargetPickerKind),
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/RoutingTargetPicker.qml")));
  // Neither hook captures anything, so the references passed in here are used only during this
  // call and not kept by the lambdas.
  hooks.promptProcessName = [] { return showProcessNameDialog(); };
  hooks.pickRoutingTarget = [](RoutingTargets targets) {
    return showRoutingTargetPicker(std::move(targets));
  };
}

}  // namespace vusk::shell
