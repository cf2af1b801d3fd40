// The tools pages load offscreen without a QML warning over their models and show what the
// models say: the rule test intro, input error and notes; the DNS page's fake-ip row and result;
// the DNS-tools view on its own at the header panel's width and at a page's.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>

#include "screens/tools/dns/dns_query_page.h"
#include "screens/tools/rules/rule_test_page.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::tools {
namespace {

using test::visualChild;

const QUrl kToolPage(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/RuleTestPage.qml"));

TEST(RuleTestPageQml, TheIntroTheInputErrorAndTheNotRunningNoteShow) {
  test::useTestLanguage("en");
  RuleTestPageModel model([] { return static_cast<ControllerClient*>(nullptr); });
  QQmlEngine engine;
  auto r = test::loadQml(
      engine, kToolPage,
      {{"model", QVariant::fromValue<QObject*>(&model)}, {"width", 400}, {"height", 600}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  QQuickItem* centred = visualChild(root, "ruleTestCentred");
  ASSERT_TRUE(centred);
  EXPECT_TRUE(centred->property("text").toString().startsWith("Enter a domain"));
  EXPECT_FALSE(visualChild(root, "ruleTestFieldError")->isVisible());
  QQuickItem* frame = visualChild(visualChild(root, "ruleTestField"), "formFieldFrame");
  ASSERT_TRUE(frame);
  const QColor calmBorder =
      frame->property("border").value<QObject*>()->property("color").value<QColor>();

  test::awaitTask(model.runTestTask(QStringLiteral("300.1.1.1")));
  EXPECT_TRUE(visualChild(root, "ruleTestFieldError")->isVisible());
  // The field's frame takes the error look with the text under it.
  EXPECT_NE(frame->property("border").value<QObject*>()->property("color").value<QColor>(),
            calmBorder);
  EXPECT_EQ(visualChild(root, "ruleTestField")->property("text").toString(),
            QStringLiteral("300.1.1.1"));
  // No core runs: the note says so, and the error under the field is gone.
  test::awaitTask(model.runTestTask(QStringLiteral("example.com")));
  EXPECT_FALSE(visualChild(root, "ruleTestFieldError")->isVisible());
  EXPECT_EQ(centred->property("text").toString(),
            QStringLiteral("The core is not running; connect and try again"));
  EXPECT_TRUE(visualChild(root, "ruleTestButton")->property("enabled").toBool());
  r.object.reset();
  test::resetTestLanguage();
}

const QUrl kDnsPage(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/DnsQueryPage.qml"));

TEST(DnsQueryPageQml, TheFakeIpRowChecksOnceShownAndAFailureShowsUnderTheHint) {
  test::useTestLanguage("en");
  DnsToolSources sources;
  sources.core = [] { return static_cast<ControllerClient*>(nullptr); };
  sources.fakeIpRange = [] { return std::optional<QString>(QStringLiteral("198.18.0.1/16")); };
  sources.hasDnsBlock = [] { return true; };
  sources.conflicts = [] { return std::map<QString, QString>{{"eth1", "198.18.0.9"}}; };
  DnsQueryPage model(sources);
  QQmlEngine engine;
  auto r = test::loadQml(
      engine, kDnsPage,
      {{"model", QVariant::fromValue<QObject*>(&model)}, {"width", 400}, {"height", 700}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  QQuickItem* fakeIp = visualChild(root, "dnsFakeIpValue");
  ASSERT_TRUE(fakeIp);
  test::waitUntil([&] { return model.fakeIpConflict(); });
  EXPECT_TRUE(model.fakeIpConflict());
  EXPECT_EQ(fakeIp->property("text").toString(),
            QStringLiteral("198.18.0.1/16 · conflicts with local address 198.18.0.9"));
  EXPECT_FALSE(visualChild(root, "dnsQueryResult")->isVisible());
  model.setInput(QStringLiteral("example.com"));
  EXPECT_EQ(visualChild(root, "dnsQueryField")->property("text").toString(),
            QStringLiteral("example.com"));
  test::awaitTask(model.queryModel().runDnsQueryAction(model.input()));
  EXPECT_TRUE(visualChild(root, "dnsQueryResult")->isVisible());
  EXPECT_TRUE(visualChild(root, "dnsQueryResultText")
                  ->property("text")
                  .toString()
                  .startsWith("Resolution failed: "));
  r.object.reset();
  test::resetTestLanguage();
}

// The view alone in a window, at the width it is given.
const QByteArray kDnsViewScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Tools
Window {
  id: win
  required property QtObject model
  required property int viewWidth
  width: viewWidth
  height: 700
  visible: true
  DnsToolsView { objectName: "view"; width: win.viewWidth; model: win.model }
})";

// The view over a query page without a core, in a window `width` wide; no QML warning is
// expected of it.
struct DnsViewRig {
  explicit DnsViewRig(int width) : model(noCore()) {
    warnings.watch(engine);
    loaded =
        test::loadQmlText(engine, kDnsViewScene,
                          {{"model", QVariant::fromValue<QObject*>(&model)}, {"viewWidth", width}});
    if (auto* window = qobject_cast<QQuickWindow*>(loaded.object.get()))
      view = visualChild(window->contentItem(), "view");
  }
  static DnsToolSources noCore() {
    DnsToolSources sources;
    sources.core = [] { return static_cast<ControllerClient*>(nullptr); };
    sources.hasDnsBlock = [] { return true; };
    return sources;
  }

  DnsQueryPage model;
  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  test::QmlLoadResult loaded;
  QQuickItem* view = nullptr;
};

// The view on its own, as the header panel (260 wide) and a wide page show it: its height is
// its content's, the field takes a line of its own only where the row is narrow, and a query
// result shows under the hint; no QML warning at any point, later ones included.
TEST(DnsToolsViewQml, ItsHeightIsItsContentsAndTheQueryRowFollowsTheWidth) {
  test::useTestLanguage("en");
  struct Case {
    int width;
    bool fieldOnItsOwnLine;
  };
  for (const Case c : {Case{260, true}, Case{600, false}}) {
    SCOPED_TRACE(c.width);
    DnsViewRig rig(c.width);
    ASSERT_TRUE(rig.loaded.object) << rig.loaded.problems.join('\n').toStdString();
    QQuickItem* root = rig.view;
    ASSERT_TRUE(root);
    DnsQueryPage& model = rig.model;
    test::settle(50);
    const double before = root->implicitHeight();
    EXPECT_GT(before, 150);
    EXPECT_LT(before, 400);
    QQuickItem* field = visualChild(root, "dnsQueryField");
    QQuickItem* button = visualChild(root, "dnsQueryButton");
    ASSERT_TRUE(field && button);
    const QRectF f = field->mapRectToItem(root, QRectF(0, 0, field->width(), field->height()));
    const QRectF b = button->mapRectToItem(root, QRectF(0, 0, button->width(), button->height()));
    EXPECT_EQ(b.top() >= f.bottom(), c.fieldOnItsOwnLine) << f.top() << " " << b.top();
    EXPECT_LE(b.right(), c.width - 16 + 0.5) << "inside the view's inset";
    EXPECT_EQ(visualChild(root, "dnsFakeIpValue")->property("text").toString(),
              QStringLiteral("fake-ip not in use"));

    model.setInput(QStringLiteral("example.com"));
    test::awaitTask(model.queryModel().runDnsQueryAction(model.input()));
    test::settle(50);
    EXPECT_TRUE(visualChild(root, "dnsQueryResult")->isVisible());
    EXPECT_GT(root->implicitHeight(), before) << "the result adds to the height";
    rig.loaded.object.reset();
    EXPECT_TRUE(rig.warnings.seen().isEmpty()) << rig.warnings.seen().join('\n').toStdString();
  }
  test::resetTestLanguage();
}

// Where the result goes: above the fake-ip and leak test rows by default, pushing them down;
// under them with `resultLast` (the header panel's short room), the rows staying where they are.
TEST(DnsToolsViewQml, TheResultGoesAboveTheRowsOrUnderThemWhereItComesLast) {
  test::useTestLanguage("en");
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last);
    DnsViewRig rig(260);
    ASSERT_TRUE(rig.loaded.object) << rig.loaded.problems.join('\n').toStdString();
    QQuickItem* root = rig.view;
    ASSERT_TRUE(root);
    DnsQueryPage& model = rig.model;
    root->setProperty("resultLast", last);
    test::settle(50);
    QQuickItem* leak = visualChild(root, "dnsLeakTest");
    ASSERT_TRUE(leak);
    const auto inView = [root](QQuickItem* item) {
      return item->mapRectToItem(root, QRectF(0, 0, item->width(), item->height()));
    };
    const QRectF before = inView(leak);
    model.setInput(QStringLiteral("example.com"));
    test::awaitTask(model.queryModel().runDnsQueryAction(model.input()));
    test::settle(50);
    ASSERT_EQ(test::shownCount(root, QStringLiteral("dnsQueryResult")), 1);
    QQuickItem* result = test::shown(root, QStringLiteral("dnsQueryResult"));
    ASSERT_TRUE(result);
    const QRectF after = inView(leak);
    const QRectF answer = inView(result);
    if (last) {
      EXPECT_DOUBLE_EQ(after.top(), before.top()) << "the rows stay where they are";
      EXPECT_GT(answer.top(), after.bottom());
    } else {
      EXPECT_GT(after.top(), before.top() + answer.height() - 0.5) << "the result pushes them";
      EXPECT_LT(answer.bottom(), after.top());
    }
    EXPECT_LE(answer.bottom(), root->implicitHeight() - 16 + 0.5) << "inside the view's inset";
    rig.loaded.object.reset();
    EXPECT_TRUE(rig.warnings.seen().isEmpty()) << rig.warnings.seen().join('\n').toStdString();
  }
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::tools
