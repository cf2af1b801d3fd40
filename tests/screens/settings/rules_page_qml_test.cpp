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

class RulesQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useSettingsQmlTypes();
    globalAppState() = GlobalAppState{};
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override {
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }
  QQmlEngine engine;
  test::QmlLoadResult result;
};

TEST_F(RulesQml, ThePageLoadsItsRowsAndActionsFollowTheSelection) {
  VirtualClock clock;
  state::Container container;
  Profile p;
  p.id = "p1";
  p.overrideData.enable = true;
  p.overrideData.rule.addedRules = {
      Rule{"a", "DOMAIN-SUFFIX,example.com,Proxy"},
      Rule{"b", "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"},
      Rule{"c", "AND,((DOMAIN-SUFFIX,very-long-name.example.org),(NETWORK,UDP),(DST-PORT,443)),Proxy"}};
  setConfigField(container, &Config::profiles, std::vector<Profile>{p});
  OverrideRulesPageParts parts{container, clock};
  parts.readConfig = [](std::string) -> QCoro::Task<Json> {
    co_return Json::parse(R"({"proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["DIRECT"]}]})");
  };
  OverrideRulesPageModel page(std::move(parts), "p1");
  const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Settings
Window {
  id: win
  required property QtObject page
  width: 400; height: 820; visible: true
  OverrideRulesSheet { anchors.fill: parent; page: win.page }
})";
  result = test::loadQmlText(engine, scene, {{"page", QVariant::fromValue<QObject*>(&page)}});
  ASSERT_TRUE(result.object) << result.problems.join('\n').toStdString();
  test::settle(50);
  QQuickItem* root = qobject_cast<QQuickWindow*>(result.object.get())->contentItem();
  QQuickItem* busy = visualChild(root, "overrideLoading");
  ASSERT_TRUE(busy);
  EXPECT_TRUE(busy->isVisible());
  clock.advance(300ms);
  test::waitUntil([&] { return page.loaded(); });
  test::settle(50);
  EXPECT_FALSE(busy->isVisible());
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
  EXPECT_TRUE(scaffold->shownActions().isEmpty());
  page.toggleRule("a");
  test::settle(20);
  EXPECT_EQ(scaffold->shownActions().size(), 2);
  EXPECT_TRUE(scaffold->selecting());
  page.toggleRule("b");
  test::settle(20);
  EXPECT_EQ(scaffold->shownActions().size(), 1);
  scaffold->exitSelection();
  test::settle(20);
  EXPECT_EQ(page.selectedCount(), 0);
  EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
}

TEST_F(RulesQml, TheDialogShowsTheOptionCardsAndTheEmptyContentMessage) {
  ui::RootNavigatorState navigator;
  installRuleEditorDialog(navigator);
  EXPECT_EQ(navigator.dialogViewFor(kRuleEditorDialogKind).toString(),
            "qrc:/Vusk/Screens/Settings/qml/RuleEditorDialog.qml");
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
  model.setType(RuleAction::DOMAIN);
  model.setContentText(QString());
  test::settle(20);
  EXPECT_FALSE(visualChild(root, "ruleOptionCards")->isVisible());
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
