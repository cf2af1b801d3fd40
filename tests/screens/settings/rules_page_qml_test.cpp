// The custom rules page and the rule dialog offscreen: both load without a QML warning; the page
// shows its progress indicator until it has loaded, then its rows, and puts the edit and delete
// actions into the title bar by the selection; the dialog shows the option cards of an IP-CIDR
// rule and the empty-Content message.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "screens/settings/rules/override_rules_page.h"
#include "screens/settings/rules/rule_editor.h"
#include "screens/settings/settings_qml_types.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/controls/root_navigator.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;
using test::visualChild;

// Runs the rule page and the rule dialog as real QML scenes on top of their C++ models. A test
// builds its model, passes it to a Window as a required property, lets the event loop settle, then
// finds items by name and compares what they show with the model. Control goes both ways: model
// calls must reach the items, and leaving selection through the scaffold must reach the model. The
// fixture owns the engine and the loaded scene, while models, clocks and containers belong to the
// test body.
class RulesQml : public ::testing::Test {
 protected:
  void SetUp() override {
    // Title and error texts are compared literally in English, so the language is fixed before
    // anything loads.
    test::useTestLanguage("en");
    useSettingsQmlTypes();
    // This state is global to the process; resetting it keeps values left by an earlier test out
    // of this one.
    globalAppState() = GlobalAppState{};
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    result.object.reset();
    // Objects released with deleteLater are destroyed only when this event is delivered, so it is
    // sent here rather than left for a later event loop, possibly in the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }
  // `type` (the page or the sheet around it) over `page` in a window 400 wide.
  void show(OverrideRulesPageModel& page, const char* type, int height) {
    const QByteArray scene = QByteArray(R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Settings
Window {
  id: win
  required property QtObject page
  width: 400; height: )") + QByteArray::number(height) +
                             "; visible: true\n  " + type +
                             " { anchors.fill: parent; page: win.page }\n}";
    // The page is handed over at creation because a required property without an initial value
    // makes the load fail.
    result = test::loadQmlText(engine, scene, {{"page", QVariant::fromValue<QObject*>(&page)}});
  }

  // Declared before the result so that it is destroyed after it: the scene's objects must not
  // outlive their engine.
  QQmlEngine engine;
  test::QmlLoadResult result;
};

TEST_F(RulesQml, ThePageLoadsItsRowsAndActionsFollowTheSelection) {
  VirtualClock clock;
  state::Container container;
  Profile p;
  p.id = "p1";
  p.overrideData.enable = true;
  // The third rule is long on purpose: it has to wrap at a window width of 400 for the height
  // comparison below.
  p.overrideData.rule.addedRules = {
      Rule{"a", "DOMAIN-SUFFIX,example.com,Proxy"},
      Rule{"b", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
      Rule{"c", "AND,((DOMAIN-SUFFIX,very-long-name.example.org),(NETWORK,UDP),(DST-PORT,443)),Proxy"}};
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  OverrideRulesPageParts parts{container, clock};
  // Gives the page caches of its own instead of the global ones. The model keeps using what the
  // parts refer to, so the clock, container and caches are all declared before it.
  GlobalAppState pageCaches;
  parts.global = &pageCaches;
  parts.readConfig = [](std::string) -> QCoro::Task<Json> {
    co_return Json::parse(R"({"proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["DIRECT"]}]})");
  };
  OverrideRulesPageModel page(std::move(parts), "p1");
  show(page, "OverrideRulesSheet", 820);
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  // This waits in real time while the virtual clock stands still, so the page is still loading
  // when the indicator is checked.
  test::settle(50);
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  QQuickItem* busy = visualChild(root, "overrideLoading");
  ASSERT_TRUE(busy);
  EXPECT_TRUE(busy->isVisible());
  clock.advance(300ms);
  // Advancing the clock only releases the load; its remaining steps may need further turns of the
  // event loop, so the test waits for the flag before looking at rows.
  test::waitUntil([&] { return page.loaded(); });
  test::settle(50);
  EXPECT_FALSE(busy->isVisible());
  // Rows are named by position, so index 2 is rule "c" and index 0 is rule "a".
  QQuickItem* third = visualChild(root, "overrideRule_2");
  QQuickItem* first = visualChild(root, "overrideRule_0");
  ASSERT_TRUE(third);
  ASSERT_TRUE(first);
  EXPECT_GT(third->height(), first->height());  // the long rule wraps
  ASSERT_TRUE(visualChild(root, "overrideSwitchCard"));

  auto* scaffold = ui::findPageScaffold(visualChild(root, "overrideRulesPage"));
  ASSERT_NE(scaffold, nullptr);
  EXPECT_EQ(scaffold->title(), "Custom Rules");
  EXPECT_EQ(overrideRulesSheetView().toString(),
            "qrc:/Vusk/Screens/Settings/qml/OverrideRulesSheet.qml");
  // The number of actions follows the selection count: none for no rule, two for one rule, and one
  // once a second rule is selected.
  EXPECT_TRUE(scaffold->shownActions().isEmpty());
  page.toggleRule("a");
  test::settle(20);
  EXPECT_EQ(scaffold->shownActions().size(), 2);
  EXPECT_TRUE(scaffold->selecting());
  page.toggleRule("b");
  test::settle(20);
  EXPECT_EQ(scaffold->shownActions().size(), 1);
  // Leaves selection from the title bar's side; the model's count must drop to 0 as well, or the
  // rows and the bar would disagree.
  scaffold->exitSelection();
  test::settle(20);
  EXPECT_EQ(page.selectedCount(), 0);
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

// A long rule list opens where it was left: at the offset remembered from its top (its header
// included), at its end when it was left there, at its top when it was never scrolled.
TEST_F(RulesQml, ALongRuleListOpensWhereItWasLeft) {
  // Sixty rows make the list much taller than the 600 window, so an offset of 600 can be reached
  // and the end lies beyond it.
  std::vector<Rule> rules;
  for (int i = 0; i < 60; ++i)
    rules.push_back(
        Rule{"r" + std::to_string(i), "DOMAIN,host-" + std::to_string(i) + ".example,Proxy"});
  struct Case {
    const char* name;
    // No value means that no cache entry is written at all, which is a different case from a
    // stored 0. The end marker is told from a real offset by being negative.
    std::optional<double> remembered;
  } cases[] = {
      {"never scrolled", std::nullopt}, {"left at 600", 600.0}, {"left at the end", kScrollAtEnd}};
  for (const Case& c : cases) {
    VirtualClock clock;
    state::Container container;
    Profile p;
    p.id = "p1";
    p.overrideData.enable = true;
    p.overrideData.rule.addedRules = rules;
    setConfigField(container, &Config::profiles, std::vector<Profile>{p});
    GlobalAppState pageCaches;
    // Written before the model and the scene exist, so the offset is already there when the list
    // opens.
    if (c.remembered) pageCaches.scrollOffsets[ListCacheKey::rules] = *c.remembered;
    OverrideRulesPageParts parts{container, clock};
    parts.global = &pageCaches;
    parts.readConfig = [](std::string) -> QCoro::Task<Json> { co_return Json::object(); };
    OverrideRulesPageModel page(std::move(parts), "p1");
    show(page, "OverrideRulesPage", 600);
    ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
    test::settle(50);
    clock.advance(300ms);
    test::waitUntil([&] { return page.loaded(); });
    test::settle(50);
    QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
    QQuickItem* list = visualChild(root, "overrideRuleList");
    ASSERT_TRUE(list) << c.name;
    // A list's content need not start at 0: a header 100 tall puts originY at -100, so a contentY
    // of 500 is 600 from the top. Subtracting makes the result comparable with the remembered
    // offset.
    const double fromTop =
        list->property("contentY").toDouble() - list->property("originY").toDouble();
    if (!c.remembered) {
      EXPECT_NEAR(fromTop, 0, 1) << c.name;
    } else if (*c.remembered < 0) {
      // Needed beside atYEnd, which would also be true for a list short enough to fit in the
      // window.
      EXPECT_GT(fromTop, 600) << c.name << ": at the end of a list taller than the window";
      EXPECT_TRUE(list->property("atYEnd").toBool()) << c.name;
    } else {
      EXPECT_NEAR(fromTop, *c.remembered, 1) << c.name;
    }
    EXPECT_TRUE(result.problems.isEmpty())
        << c.name << ": " << result.problems.join('\n').toStdString();
    // The scene goes first, while the page model of this round is still alive; the model, caches
    // and container end with the loop body.
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST_F(RulesQml, TheDialogShowsTheOptionCardsAndTheEmptyContentMessage) {
  ui::RootNavigatorState navigator;
  // Registers which view belongs to this dialog kind. Nothing is pushed here: the scene below
  // creates the dialog directly and gives it the model.
  installRuleEditorDialog(navigator);
  EXPECT_EQ(navigator.dialogViewFor(kRuleEditorDialogKind).toString(),
            "qrc:/Vusk/Screens/Settings/qml/RuleEditorDialog.qml");
  // The rule text carries no-resolve but not src, so exactly one of the two option cards must
  // start selected.
  RuleEditorModel model(ClashConfigSnippet{}, Rule{"r", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"});
  const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Settings
Window {
  id: win
  required property QtObject nav
  required property QtObject editor
  width: 400; height: 820; visible: true
  RuleEditorDialog { navigator: win.nav; props: ({}); model: win.editor }
})";
  result = test::loadQmlText(engine, scene,
                             {{"nav", QVariant::fromValue<QObject*>(&navigator)},
                              {"editor", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  test::settle();
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  QQuickItem* dialog = visualChild(root, "ruleEditorDialog");
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->width(), 340);  // a 300-wide content area and the frame's padding
  QQuickItem* noResolve = visualChild(root, "ruleOption_noResolve");
  QQuickItem* src = visualChild(root, "ruleOption_src");
  ASSERT_TRUE(noResolve);
  ASSERT_TRUE(src);
  EXPECT_TRUE(noResolve->property("selected").toBool());
  EXPECT_FALSE(src->property("selected").toBool());
  // DOMAIN takes no options, so the cards must disappear. They are hidden rather than removed,
  // which is why the item can still be looked up and asked for its visibility.
  model.setType(RuleAction::DOMAIN);
  model.setContentText(QString());
  test::settle(20);
  EXPECT_FALSE(visualChild(root, "ruleOptionCards")->isVisible());
  // With the content just emptied, confirming has to bring up the field's message.
  model.confirm();
  test::settle(20);
  QQuickItem* error = visualChild(root, "ruleContentError");
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->isVisible());
  EXPECT_EQ(error->property("text").toString(), "Content cannot be empty");
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::settings
