// The per-app routing page, its mode strip and its two dialogs load offscreen without a
// warning over their view-models: the empty state without the floating button, the rows with
// it, the strip in global mode, and taps that reach the view-models.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/nodes/routing/app_routing_page.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::nodes {
namespace {

// Takes any model as QObject*, so the variant holds that type and not the model's own class.
QVariant routingObj(QObject* o) { return QVariant::fromValue(o); }

// Builds a group for the tests from pairs of member name and member type; the third field of each
// Proxy is left empty.
Group group(std::string name, std::vector<std::pair<std::string, std::string>> members) {
  Group g;
  g.name = std::move(name);
  for (auto& [n, t] : members) g.all.push_back(Proxy{n, t, std::nullopt});
  return g;
}

class AppRoutingQml : public ::testing::Test {
 protected:
  void SetUp() override {
    useNodesQmlTypes();
    globalAppState() = GlobalAppState{};
    // The default config has no routing rules, which the empty-state test relies on.
    globalAppState().config = defaultConfig();
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Has to come before the first load, so that warnings raised while a page is being built are
    // kept as well.
    warnings.watch(engine);
  }
  void TearDown() override {
    // The order matters: the page goes first, then its deferred deletions are run, and only then
    // are the warnings checked, so that those raised on the way down count too.
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  }
  // Each call replaces the item loaded before, so pointers from an earlier show are no longer
  // valid. Width and height are both forced, which the picker's tests need since its sheet is a
  // share of the height.
  QQuickItem* show(const char* file, const QVariantMap& initial, QSize size = {400, 820}) {
    loaded = test::loadQml(engine,
                           QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/") +
                                QLatin1String(file) + QStringLiteral(".qml")),
                           initial);
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    window.resize(size);
    item->setParentItem(window.contentItem());
    item->setWidth(size.width());
    item->setHeight(size.height());
    window.show();
    test::settle(50);
    return item;
  }
  void tap(QQuickItem* target) {
    // Only leaves this helper, not the test: a target that wasn't found is reported as a failure
    // and the test goes on.
    ASSERT_TRUE(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    QCoreApplication::processEvents();
  }
  // Makes a new model with recording actions and drops the previous one, so a page still showing
  // the old model must not be used after a second call.
  AppRoutingPageModel& pageModel() {
    AppRoutingPageActions a;
    // Only counts; the callback is ignored, so no dialog opens and no rule is added.
    a.addRule = [this](std::function<bool()>) { ++adds; };
    a.pickTarget = [this](std::string p, std::function<bool()>) { picks.push_back(p); };
    a.removeRule = [this](std::string p) {
      // Edits a copy of the rules and writes the whole map back. The page isn't told directly: its
      // row goes because the rules it is drawn from have changed.
      TextMap<std::string> rules = container.read(holders::appRoutingRulesHolder);
      rules.erase(p);
      setConfigField(container, &Config::appRoutingRules, rules);
    };
    a.changeOutboundMode = [this](Mode m) { updatePatchClashConfig(container, modeCopyWith(m)); };
    model = std::make_unique<AppRoutingPageModel>(container, std::move(a));
    return *model;
  }

  // Declared first, so it is destroyed after the engine it watches.
  test::QmlWarningCollector warnings;
  state::Container container;
  QQmlEngine engine;
  QQuickWindow window;
  test::QmlLoadResult loaded;
  // Declared last and so destroyed first, before loaded; that is fine only because TearDown has
  // already dropped the page that uses it.
  std::unique_ptr<AppRoutingPageModel> model;
  int adds = 0;
  std::vector<std::string> picks;
};

TEST_F(AppRoutingQml, EmptyStateWithoutTheFloatingButton) {
  QQuickItem* page = show("AppRoutingPage", {{"model", routingObj(&pageModel())}});
  ASSERT_TRUE(page);
  QQuickItem* empty = test::visualChild(page, "appRoutingEmpty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->isVisible());
  // The button and the strip exist but are hidden, so they are found and then asked for their
  // visibility.
  EXPECT_FALSE(test::visualChild(page, "appRoutingAdd")->isVisible());
  EXPECT_FALSE(test::visualChild(page, "appRoutingModeWarning")->isVisible());
  EXPECT_TRUE(test::visualChild(empty, "routingEmptyText")
                  ->property("text")
                  .toString()
                  .startsWith("No apps configured yet."));
  // The empty state has an add button of its own, which must reach the same action while the
  // floating one is hidden.
  tap(test::visualChild(empty, "routingEmptyAdd"));
  EXPECT_EQ(adds, 1);
}

TEST_F(AppRoutingQml, RowsWithTheFloatingButtonAndTheStripInGlobalMode) {
  // Groups, rules and mode are all set before pageModel() builds the model, so the page is drawn
  // with them from the start.
  setAppStateField(container, &AppState::groups,
                   std::vector<Group>{group("Proxy", {{"HK", "Vmess"}})});
  TextMap<std::string> rules;
  rules.insert_or_assign("chrome.exe", "Proxy");
  // Points at a group that isn't in the list set above, which holds only "Proxy"; its row must say
  // so instead of disappearing.
  rules.insert_or_assign("Zoom", "Gone group");
  setConfigField(container, &Config::appRoutingRules, rules);
  updatePatchClashConfig(container, modeCopyWith(Mode::global));
  QQuickItem* page = show("AppRoutingPage", {{"model", routingObj(&pageModel())}});
  ASSERT_TRUE(page);
  EXPECT_FALSE(test::visualChild(page, "appRoutingEmpty")->isVisible());
  EXPECT_TRUE(test::visualChild(page, "appRoutingAdd")->isVisible());
  QQuickItem* strip = test::visualChild(page, "appRoutingModeWarning");
  ASSERT_TRUE(strip && strip->isVisible());
  EXPECT_TRUE(test::visualChild(strip, "appRoutingModeWarningText")
                  ->property("text")
                  .toString()
                  .contains("global"));

  QQuickItem* zoom = test::visualChild(page, "appRoutingRow_Zoom");
  ASSERT_TRUE(zoom);
  EXPECT_TRUE(test::visualChild(zoom, "appRoutingRuleSubtitle")
                  ->property("text")
                  .toString()
                  .contains("no longer exists"));
  // A tap on the row's text hands over the process name, "Zoom", and not the target it has now.
  tap(test::visualChild(zoom, "appRoutingRuleTitle"));
  EXPECT_EQ(picks, std::vector<std::string>{"Zoom"});

  // The whole round trip is checked: the tap reaches changeOutboundMode, which writes the mode,
  // and the page hides its strip in answer to the new mode.
  tap(strip);
  EXPECT_FALSE(strip->isVisible()) << "the strip goes once the mode is rule";

  tap(test::visualChild(test::visualChild(page, "appRoutingRow_chrome.exe"),
                        "appRoutingRuleDelete"));
  // A removed row may be deleted a little later, so time is given before it is looked up and
  // expected to be gone.
  test::settle(20);
  EXPECT_FALSE(container.read(holders::appRoutingRulesHolder).contains("chrome.exe"));
  EXPECT_EQ(test::visualChild(page, "appRoutingRow_chrome.exe"), nullptr);
}

TEST_F(AppRoutingQml, TheDialogsLoadAndAnswerThroughTheirModels) {
  ProcessNameDialogModel name;
  QQuickItem* dialog = show("AppRoutingProcessDialog", {{"model", routingObj(&name)}}, {400, 400});
  ASSERT_TRUE(dialog);
  EXPECT_EQ(test::visualChild(dialog, "processNameField")->property("placeholderText"),
            "chrome.exe");
  bool closed = false;
  QObject::connect(&name, &ProcessNameDialogModel::closeRequested, [&] { closed = true; });
  // The text is set on the model and not typed; the spaces around it must be gone from the result
  // once the button is tapped.
  name.setText(" Telegram ");
  tap(test::visualChild(dialog, "processNameConfirm"));
  EXPECT_TRUE(closed);
  EXPECT_EQ(name.result(), QString("Telegram"));
  // Drops the dialog here, so that its last deletions are run before the picker is loaded.
  loaded.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // The second name has a flag, a slash, a hash sign and more length than usual, to show that such
  // node names load without a warning.
  RoutingTargets targets = routingTargets({group(
      "Proxy", {{"HK 01", "Shadowsocks"}, {"🇯🇵 Tokyo / #2 with a rather long name", "Trojan"}})});
  RoutingTargetPickerModel picker(targets);
  EXPECT_DOUBLE_EQ(picker.initialSize(), 0.8);
  // With nothing to choose from the sheet opens at half the height, otherwise at 0.8 of it.
  EXPECT_DOUBLE_EQ(RoutingTargetPickerModel(routingTargets({})).initialSize(), 0.5);
  QQuickItem* sheet = show("RoutingTargetPicker", {{"model", routingObj(&picker)}}, {400, 820});
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(test::visualChild(sheet, "routingTargetNodesHeader"));
  // The row is found by its node name, and the same name must come back as the result.
  tap(test::visualChild(sheet, "routingTarget_HK 01"));
  EXPECT_EQ(picker.result(), std::optional<std::string>("HK 01"));
  // picker is local to this test. Without this the sheet would live on until TearDown with its
  // model gone, and warnings from its bindings would fail the test there.
  loaded.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The sheet drags between its bounds: up to the full height at most, and closed with none once
// dragged below a quarter; a tap above it closes it with none as well.
TEST_F(AppRoutingQml, ThePickerDragsWithinItsBoundsAndClosesBelowThem) {
  RoutingTargetPickerModel picker(routingTargets({group("Proxy", {{"HK 01", "Vmess"}})}));
  QQuickItem* root = show("RoutingTargetPicker", {{"model", routingObj(&picker)}}, {400, 800});
  ASSERT_TRUE(root);
  QQuickItem* sheet = test::visualChild(root, "routingTargetSheet");
  QQuickItem* handle = test::visualChild(root, "routingTargetHandle");
  ASSERT_TRUE(sheet && handle);
  EXPECT_NEAR(sheet->height(), 0.8 * root->height(), 1.0);
  bool closed = false;
  QObject::connect(&picker, &RoutingTargetPickerModel::closeRequested, [&] { closed = true; });

  auto drag = [&](double dy) {
    // Read anew at each drag, because the handle moves with the sheet and the first drag leaves it
    // somewhere else.
    const QPoint from =
        handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(&window, Qt::LeftButton, {}, from);
    // A real drag sends moves between press and release. Four steps are sent: for -400 they are at
    // -100, -200, -300 and -400.
    for (int step = 1; step <= 4; ++step)
      QTest::mouseMove(&window, from + QPoint(0, static_cast<int>(dy * step / 4)));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, from + QPoint(0, static_cast<int>(dy)));
    QCoreApplication::processEvents();
  };
  // The sheet starts at 0.8 of 800, or 640; 400 more would make 1040, so it has to stop at 800.
  drag(-400);
  EXPECT_NEAR(sheet->height(), root->height(), 1.0) << "no taller than the window";
  EXPECT_FALSE(closed);
  // From 800 down by 650 leaves 150, less than the quarter at 200, so letting go closes the sheet
  // with no result.
  drag(650);
  EXPECT_TRUE(closed) << "below a quarter";
  EXPECT_EQ(picker.result(), std::nullopt);

  // The model only asks to be closed and nothing here removes the sheet, so the same one can be
  // used again once the flag is reset.
  closed = false;
  tap(test::visualChild(root, "routingTargetPickerOutside"));
  EXPECT_TRUE(closed) << "a tap above the sheet";
  loaded.object.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
}  // namespace vusk::screens::nodes
