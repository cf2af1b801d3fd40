// The per-app routing page without rules and with rules (one whose outbound is gone, one on a
// node, one with the mode strip in global mode), and its target picker, over the stand-in
// core's groups.

#include <QUrl>
#include <memory>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "gallery_client.h"
#include "gallery_fixture.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/nodes/routing/app_routing_page.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using screens::nodes::AppRoutingPageModel;
using screens::nodes::RoutingTargetPickerModel;

// The connected client's groups copied into the page's own container, so a shot changes
// nothing of the client.
void copyCoreGroups(ShotContext& ctx, state::Container& into) {
  // Without a gallery client the groups become an empty list, so the callers below have to cope
  // with no groups at all.
  CompositionClient* client = ctx.fixture.ownClient();
  setAppStateField(
      into, &AppState::groups,
      client ? client->container().read(holders::groupsProvider) : std::vector<Group>{});
}

// The page over a container of its own; its taps change only that container.
class GalleryRoutingPage : private OwnContainer,
                           public AppRoutingPageModel {
 public:
  // OwnContainer is the first base, so the container exists before the page model is given it and
  // is destroyed after the model.
  explicit GalleryRoutingPage(ShotContext& ctx) : AppRoutingPageModel(ownContainer, actions()) {
    copyCoreGroups(ctx, ownContainer);
    // Every state starts from no rules and rule mode. "empty" stops right after this, while the
    // other two build on it.
    setConfigField(ownContainer, &Config::appRoutingRules, TextMap<std::string>{});
    updatePatchClashConfig(ownContainer, modeCopyWith(Mode::rule));
    if (ctx.state == QLatin1String("empty")) return;
    const std::vector<Group> groups = ownContainer.read(holders::groupsProvider);
    TextMap<std::string> rules;
    // The first two rules take their targets from the copied groups and are left out when there is
    // no group or node. With a connected core the page lists four rules, without one just the last
    // two.
    if (!groups.empty()) rules.insert_or_assign("chrome.exe", groups.front().name);
    const auto targets = routingTargets(groups);
    if (!targets.nodes.empty()) rules.insert_or_assign("Telegram.exe", targets.nodes.front().name);
    rules.insert_or_assign("Zoom.exe", "DIRECT");
    // A name meant to match no group, which gives the page its rule with a missing outbound.
    rules.insert_or_assign("steam.exe", "Games (renamed)");
    setConfigField(ownContainer, &Config::appRoutingRules, rules);
    // "global-mode" has the same rules as "rules" and differs only in this last mode change.
    if (ctx.state == QLatin1String("global-mode"))
      updatePatchClashConfig(ownContainer, modeCopyWith(Mode::global));
  }

 private:
  screens::nodes::AppRoutingPageActions actions() {
    screens::nodes::AppRoutingPageActions a;
    // The page's mode strip writes to the page's own container, so the client's mode stays as it
    // was. This is the only action filled in; the others keep their defaults.
    a.changeOutboundMode = [this](Mode m) {
      updatePatchClashConfig(ownContainer, modeCopyWith(m));
    };
    return a;
  }
};

// The root navigator with the routing flow's two dialog views, its models living with it.
std::unique_ptr<QObject> routingNavigator() {
  auto navigator = std::make_unique<ui::RootNavigatorState>();
  // The kind given here must be the one openOn pushes later, as it ties the pushed content to its
  // QML view.
  navigator->setDialogView(
      QString::fromLatin1(screens::nodes::kProcessNameDialogKind),
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/AppRoutingProcessDialog.qml")));
  navigator->setDialogView(
      QString::fromLatin1(screens::nodes::kRoutingTargetPickerKind),
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/RoutingTargetPicker.qml")));
  return navigator;
}

// The kind is taken by value because this coroutine runs detached and outlives the caller's
// temporary string. The model is a plain pointer and must stay alive as long as the dialog shows
// it.
QCoro::Task<void> openOn(ui::RootNavigatorState* navigator, QString kind, QObject* model) {
  DialogContent content{std::move(kind), {{QStringLiteral("model"), QVariant::fromValue(model)}}};
  // Ends with none when the navigator goes with the shot.
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

}  // namespace

void registerAppRoutingPages(GalleryRegistry& registry) {
  // Done before the pages are added, so the types are known by the time their QML is loaded.
  screens::nodes::useNodesQmlTypes();
  registry.add({
      .id = QStringLiteral("app-routing"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/AppRoutingPage.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryRoutingPage>(ctx);
      },
      .states = {GalleryState{.name = QStringLiteral("empty")},
                 GalleryState{.name = QStringLiteral("rules"), .needs = Needs::connected},
                 GalleryState{.name = QStringLiteral("global-mode"), .needs = Needs::connected}},
      .properties =
          [](const ShotContext&) {
            return QVariantMap{{QStringLiteral("paintsBackground"), true}};
          },
  });
  registry.add({
      .id = QStringLiteral("app-routing-picker"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/RoutingTargetPicker.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        // A scratch container for this call only: it receives the client's groups, and the picker
        // is built from the targets worked out of them.
        state::Container own;
        copyCoreGroups(ctx, own);
        return std::make_unique<RoutingTargetPickerModel>(
            routingTargets(own.read(holders::groupsProvider)));
      },
      .states = {GalleryState{.name = QStringLiteral("groups-and-nodes"),
                              .needs = Needs::connected}},
  });

  // The add flow's dialogs where the root view shows them, over a page.
  GalleryState processName{
      .name = QStringLiteral("process-name"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        auto* navigator = static_cast<ui::RootNavigatorState*>(c.model);
        // The navigator is passed as parent and frees the model when the shot's navigator goes, so
        // nothing here deletes it.
        auto* model = new screens::nodes::ProcessNameDialogModel(navigator);
        // Set before the push, so the dialog opens with the name already filled in.
        model->setText(QStringLiteral("Telegram.exe"));
        // Detached because openOn ends only when the dialog does; awaiting it here would keep
        // prepare from finishing while the dialog is open.
        startDetached(
            openOn(navigator, QString::fromLatin1(screens::nodes::kProcessNameDialogKind), model));
        co_return;
      }};
  GalleryState picker{
      .name = QStringLiteral("picker"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        auto* navigator = static_cast<ui::RootNavigatorState*>(c.model);
        state::Container own;
        copyCoreGroups(c, own);
        // Unlike the standalone picker page, where the factory's unique_ptr owns the model, here
        // the navigator does.
        auto* model = new RoutingTargetPickerModel(
            routingTargets(own.read(holders::groupsProvider)), navigator);
        startDetached(openOn(navigator,
                             QString::fromLatin1(screens::nodes::kRoutingTargetPickerKind), model));
        co_return;
      }};
  // The picker lists the core's groups and would have nothing to offer without a connection; the
  // process name dialog needs no client.
  picker.needs = Needs::connected;
  // The navigator is this entry's model, and both prepare steps cast c.model back to
  // RootNavigatorState unchecked, so the factory must go on returning that type.
  registry.add({
      .id = QStringLiteral("app-routing-dialogs"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/DialogScene.qml")),
      .factory = [](ShotContext&) { return routingNavigator(); },
      .states = {processName, picker},
      .modelProperty = QStringLiteral("navigator"),
      .properties =
          [](const ShotContext&) {
            return QVariantMap{{QStringLiteral("texts"),
                                QVariantMap{{QStringLiteral("page"),
                                             userMessage("appRouting", "Per-app route")}}}};
          },
  });
}

}  // namespace vusk::gallery
