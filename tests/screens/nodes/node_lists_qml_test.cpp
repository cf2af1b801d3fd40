// The group node list as QML: it loads without a warning, shows section headers and node tiles
// named "n-<group>-<node>", filters on typed text, says "No matching nodes" for a search that
// finds nothing, brings every node back with the clear button, and shows the group tabs only
// for two groups or more. The node list body places its two parts.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>

#include "node_cards_fixture.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/group_node_list.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "nodes_scene_support.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/screen_teardown.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::nodes {
namespace {

using cards::group;

using scene::obj;
using scene::sceneUrl;

// Stands in for the page's actions. The delay test only notes the group and reports success
// without suspending, so the call is recorded before it returns to the list. The other actions do
// nothing.
struct ListActions final : NodesPageActions {
  std::vector<std::string> runs;
  void setCurrentGroupName(const std::string&) override {}
  QCoro::Task<bool> runBatchDelayTest(const std::string& g) override {
    runs.push_back(g);
    co_return true;
  }
  void changeOutboundMode(Mode) override {}
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
};

// Builds the list the way the page does, inside NodeListBody, with a plain rectangle in the route
// selector's slot to show that the slot is filled. The two required properties must come as
// initial values, otherwise the window cannot be created.
const QByteArray kListScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Nodes
Window {
  id: win
  required property QtObject model
  required property QtObject services
  visible: true
  width: 400
  height: 820
  NodeListBody {
    anchors.fill: parent
    routeSelector: Rectangle { objectName: "routeInSlot"; height: 40; color: "#3366CC" }
    nodeView: GroupNodeList {
      objectName: "list"
      model: win.model
      services: win.services
    }
  }
})";

// The list, engine and window are pointers because tests create them in different ways: open()
// makes all three, one test makes only the list and another none of them.
class NodeListsQml : public cards::NodeCardsFixture {
 protected:
  // The base is set up first and taken down last, so its container and services cover the whole
  // life of the list and the window.
  void SetUp() override {
    NodeCardsFixture::SetUp();
    useNodesQmlTypes();
    vusk::test::useTestLanguage("en");
    useProfile("p1");
  }
  // The window goes first because its bindings read the list. The list is torn down only if it was
  // set up, since some tests never make one. The plain sendPostedEvents() then delivers what the
  // teardown queued, such as clearing the search, while the container still exists.
  void TearDown() override {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (list && list->phase() == ui::ScreenState::Phase::setUp) list->tearDown();
    list.reset();
    engine.reset();
    QCoreApplication::sendPostedEvents();
    vusk::test::settle(20);
    vusk::test::resetTestLanguage();
    NodeCardsFixture::TearDown();
  }
  // The groups are set before this is called, so the first frame already shows them.
  void open() {
    list = std::make_unique<GroupNodeListModel>(GroupNodeListModel::Parts{
        .actions = listActions, .favorites = names, .load = load, .showSectionHeaders = true});
    // The model is set up before the scene loads, so its rows and group are ready when the
    // bindings first read them.
    list->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
    engine = std::make_unique<QQmlEngine>();
    // Lets the scene's Vusk imports be resolved from the resources built into the test.
    engine->addImportPath(QStringLiteral("qrc:/"));
    vusk::test::QmlLoadResult r =
        vusk::test::loadQml(*engine, sceneUrl(kListScene),
                            {{"model", obj(list.get())}, {"services", obj(services.get())}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    // The scene's root is the window itself. Its ownership moves from the load result to the typed
    // member, so TearDown() decides when it goes.
    window.reset(qobject_cast<QQuickWindow*>(r.object.release()));
    vusk::test::settle(50);
  }
  // Searches the whole visual tree by object name and gives null if nothing matches. Hidden items
  // are found too, so tests check visibility separately.
  QQuickItem* item(const QString& name) {
    return vusk::test::visualChild(window->contentItem(), name);
  }
  // Types through real key events, which reach the field only while it has the focus. Characters
  // go through Latin-1, so an emoji or a Chinese name cannot be typed this way. Text already in
  // the field stays: "hk" followed by "zzz" makes "hkzzz".
  void type(const QString& text) {
    QQuickItem* field = item(QStringLiteral("nodeSearchField"));
    ASSERT_NE(field, nullptr);
    field->forceActiveFocus();
    for (const QChar ch : text) QTest::keyClick(window.get(), ch.toLatin1());
    vusk::test::settle(50);
  }

  vusk::test::ManualAfterFrame frames;
  ListActions listActions;
  FixedFavoriteNames names;
  FixedLoadSources load;
  // Declared after the stubs it was built from, so it is destroyed before them.
  std::unique_ptr<GroupNodeListModel> list;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
};

TEST_F(NodeListsQml, TheListLoadsCleanOnItsOwn) {
  setGroups({group("Proxy", GroupType::Selector, {{"HK 01", "ss"}})});
  // Built by hand and not through open(): the file is loaded alone, without the body or a window
  // of this fixture. TearDown() still tears the list down because it was set up here.
  list = std::make_unique<GroupNodeListModel>(
      GroupNodeListModel::Parts{.actions = listActions, .favorites = names, .load = load});
  list->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  vusk::test::expectQmlLoadsClean(
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/GroupNodeList.qml")),
      {{"model", obj(list.get())}, {"services", obj(services.get())}});
}

TEST_F(NodeListsQml, SectionsTilesSearchAndTheClearButton) {
  // Each of the three nodes in "Proxy" falls into a section of its own: Japan, Hong Kong and
  // other. "HK 02" is in both groups, which is why tile names carry the group as well as the node.
  setGroups(
      {group("Proxy", GroupType::Selector, {{"🇯🇵 Tokyo 1", "ss"}, {"HK 02", "ss"}, {"Misc", "ss"}}),
       group("Auto", GroupType::URLTest, {{"HK 02", "ss"}})});
  open();
  EXPECT_NE(item(QStringLiteral("routeInSlot")), nullptr);
  EXPECT_TRUE(item(QStringLiteral("groupTabs"))->isVisible());
  EXPECT_NE(item(QStringLiteral("n-Proxy-HK 02")), nullptr);
  EXPECT_NE(item(QStringLiteral("sectionHeader")), nullptr);

  type(QStringLiteral("hk"));
  // The typed text ends up in the app-wide provider and not just in the list. Matching ignores
  // case, since "hk" finds "HK 02".
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "hk");
  EXPECT_EQ(list->rowsModel().count(), 2);  // the Hong Kong header and its node
  QQuickItem* clear = item(QStringLiteral("nodeSearchClear"));
  ASSERT_NE(clear, nullptr);
  EXPECT_TRUE(clear->isVisible());

  // These keys are added to "hk", so the search is now for "hkzzz", which no node matches.
  type(QStringLiteral("zzz"));
  EXPECT_TRUE(item(QStringLiteral("noMatchingNodes"))->isVisible());

  // The position is taken only now that the button is visible and laid out. Scene and window
  // coordinates are the same here, so the point can go straight to the click.
  const QPointF at = clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2));
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
  vusk::test::settle(50);
  EXPECT_EQ(container.read(vusk::holders::proxiesQueryProvider), "");
  EXPECT_FALSE(clear->isVisible());
  // Three headers and three nodes make 6 rows, so clearing the search brought back the sections as
  // well as the tiles.
  EXPECT_EQ(list->rowsModel().count(), 6);

  // The second tab shows its group and tests it.
  QQuickItem* tab = item(QStringLiteral("groupTab-Auto"));
  ASSERT_NE(tab, nullptr);
  const QPointF tabAt = tab->mapToScene(QPointF(tab->width() / 2, tab->height() / 2));
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, tabAt.toPoint());
  vusk::test::settle(50);
  EXPECT_EQ(list->currentGroupName(), QStringLiteral("Auto"));
  // The tap started one test, for the tapped group. Opening the list on "Proxy" had started none,
  // or that name would come first.
  EXPECT_EQ(listActions.runs, (std::vector<std::string>{"Auto"}));
}

TEST_F(NodeListsQml, OneGroupShowsNoTabs) {
  setGroups({group("Proxy", GroupType::Selector, {{"HK 01", "ss"}})});
  open();
  // The tab bar is still in the tree with one group; it is only hidden.
  EXPECT_FALSE(item(QStringLiteral("groupTabs"))->isVisible());
}

TEST_F(NodeListsQml, TheBodyPutsTheRouteSelectorOnTopOnlyWhenNodeLinesExist) {
  // This scene needs no list model, so it has its own engine. The engine is declared before the
  // load result and therefore outlives the window made from it.
  QQmlEngine local;
  local.addImportPath(QStringLiteral("qrc:/"));
  vusk::test::QmlLoadResult r = vusk::test::loadQml(local, sceneUrl(R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Nodes
Window {
  id: win
  property int picks: 0
  visible: true
  width: 400
  height: 820
  NodeListBody {
    objectName: "body"
    anchors.fill: parent
    chosenLine: "Line B"
    onOpenNodeLinePicker: win.picks += 1
    nodeView: Rectangle { objectName: "viewInSlot"; color: "#223344" }
  }
})"));
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* win = qobject_cast<QQuickWindow*>(r.object.get());
  ASSERT_NE(win, nullptr);
  vusk::test::settle(30);
  QQuickItem* row = vusk::test::visualChild(win->contentItem(), QStringLiteral("routeSelectorRow"));
  ASSERT_NE(row, nullptr);
  // hasNodeLines is not set in the scene, and without it the row is hidden. It must not leave a
  // gap either: the view starts at y 0.
  EXPECT_FALSE(row->isVisible());
  QQuickItem* view = vusk::test::visualChild(win->contentItem(), QStringLiteral("viewInSlot"));
  ASSERT_NE(view, nullptr);
  EXPECT_DOUBLE_EQ(view->mapToScene(QPointF(0, 0)).y(), 0);

  // Changing the property on the live body must be enough, without loading it again. The wait
  // afterwards lets the layout move the view down.
  vusk::test::visualChild(win->contentItem(), QStringLiteral("body"))
      ->setProperty("hasNodeLines", true);
  vusk::test::settle(30);
  EXPECT_TRUE(row->isVisible());
  // The view now starts more than 40 pixels down, so the row takes up space above it and does not
  // lie over it.
  EXPECT_GT(view->mapToScene(QPointF(0, 0)).y(), 40);
  const QPointF at = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
  QTest::mouseClick(win, Qt::LeftButton, {}, at.toPoint());
  // The body only reports the click by its signal, and the scene counts it. Exactly 1 also rules
  // out a signal sent twice for one click.
  EXPECT_EQ(win->property("picks").toInt(), 1);
}

}  // namespace
}  // namespace vusk::screens::nodes
