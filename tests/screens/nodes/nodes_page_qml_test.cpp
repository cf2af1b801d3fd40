// The nodes page as QML: every file loads offscreen without a warning over its view-model; the
// page shows one tab per group over node-card grids whose cells all have the measured card
// height, makes only the cells in view of a 10,000-node group, opens the group picker from the
// overflow button of a too-wide tab row and moves to the chosen group, and shows the empty
// view's direct-mode notice when there are no groups.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <functional>
#include <memory>

#include "node_cards_fixture.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/node_card_grid.h"
#include "screens/nodes/page/nodes_actions.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/nodes/page/proxies_page.h"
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

// Records each chosen group and mode in call order and changes nothing else, so a test sees the
// page's requests but not their effects. A delay test answers true at once, and a retry finishes
// without doing anything.
struct QuietActions final : NodesPageActions {
  std::vector<std::string> currentGroups;
  std::vector<Mode> modes;
  void setCurrentGroupName(const std::string& g) override { currentGroups.push_back(g); }
  QCoro::Task<bool> runBatchDelayTest(const std::string&) override { co_return true; }
  void changeOutboundMode(Mode m) override { modes.push_back(m); }
  QCoro::Task<void> retryImportOrRefresh() override { co_return; }
};

// Every item under `item` named `name`.
int countNamed(QQuickItem* item, const QString& name) {
  if (!item) return 0;
  int n = item->objectName() == name ? 1 : 0;
  for (QQuickItem* child : item->childItems()) n += countNamed(child, name);
  return n;
}
// Walks the visual tree in parent-before-child order and appends to `out` without clearing it, so
// callers pass an empty vector. A null `item` adds nothing, which turns a failed lookup into an
// empty list that the callers assert against.
void collectNamed(QQuickItem* item, const QString& name, std::vector<QQuickItem*>& out) {
  if (!item) return;
  if (item->objectName() == name) out.push_back(item);
  for (QQuickItem* child : item->childItems()) collectNamed(child, name, out);
}

// The root has to be a Window because open() casts the loaded object to QQuickWindow. Both
// `required` properties must arrive as initial properties, or the object isn't created. The object
// name "page" is how a test finds the item to call its QML functions.
const QByteArray kPageScene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Nodes
Window {
  id: win
  required property QtObject model
  required property QtObject services
  visible: true
  width: 900
  height: 680
  ProxiesPage {
    objectName: "page"
    anchors.fill: parent
    model: win.model
    cardServices: win.services
  }
})";

class NodesPageQml : public cards::NodeCardsFixture {
 protected:
  void SetUp() override {
    NodeCardsFixture::SetUp();
    useNodesQmlTypes();
    vusk::test::useTestLanguage("en");
    useProfile("p1");
  }
  void TearDown() override {
    // The order matters: the window's bindings read the page model and its objects belong to the
    // engine, so it goes before both. Deferred deletes are then flushed by hand, while page and
    // engine still exist, since no event loop has run to do it.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The page is null if a test stopped before making one, and the phase check keeps a page that
    // was already torn down from being torn down twice.
    if (page && page->phase() == ui::ScreenState::Phase::setUp) page->tearDown();
    page.reset();
    engine.reset();
    vusk::test::settle(20);
    vusk::test::resetTestLanguage();
    NodeCardsFixture::TearDown();
  }
  // Groups and mode are put into the container before this call, so the page's set-up and the
  // first QML bindings already see them.
  void open(QSize size = {900, 680}) {
    page = std::make_unique<ProxiesPageModel>(
        ProxiesPageModel::Parts{.actions = pageActions, .favorites = names, .load = load});
    page->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    vusk::test::QmlLoadResult r =
        vusk::test::loadQml(*engine, sceneUrl(kPageScene),
                            {{"model", obj(page.get())}, {"services", obj(services.get())}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    // release() passes ownership from the load result to `window`. A root that is not a window
    // casts to null and stops at the next assert.
    window.reset(qobject_cast<QQuickWindow*>(r.object.release()));
    ASSERT_TRUE(window);
    window->resize(size);
    vusk::test::settle(50);
    // The work the page put off until after its first frame runs only here, because this hook is
    // driven by hand and not by the window's real frames.
    frames.frameEnded();
  }
  // Gives null when no item has the name, so tests assert on the result before using it.
  QQuickItem* item(const QString& name) {
    return vusk::test::visualChild(window->contentItem(), name);
  }

  vusk::test::ManualAfterFrame frames;
  QuietActions pageActions;
  FixedFavoriteNames names;
  FixedLoadSources load;
  std::unique_ptr<ProxiesPageModel> page;
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickWindow> window;
};

// Gives "HK 0" to "HK n-1", all of one type. The number keeps the names unique, so a single card
// can be looked up by name.
std::vector<std::pair<std::string, std::string>> nodes(int n) {
  std::vector<std::pair<std::string, std::string>> out;
  for (int i = 0; i < n; ++i) out.emplace_back("HK " + std::to_string(i), "Shadowsocks");
  return out;
}

TEST_F(NodesPageQml, EveryFileLoadsCleanOnItsOwn) {
  setGroups({group("Proxy", GroupType::Selector, nodes(3))});
  page = std::make_unique<ProxiesPageModel>(
      ProxiesPageModel::Parts{.actions = pageActions, .favorites = names, .load = load});
  page->setUp({.container = &container, .clock = &clock, .afterFrame = &frames});
  // url("ProxiesPage") gives qrc:/Vusk/Screens/Nodes/qml/ProxiesPage.qml.
  const auto url = [](const char* f) {
    return QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/%1.qml").arg(QLatin1String(f)));
  };
  vusk::test::expectQmlLoadsClean(url("ProxiesPage"), {{"model", obj(page.get())}});
  vusk::test::expectQmlLoadsClean(url("GroupPickerSheet"), {{"model", obj(page.get())}});
  vusk::test::expectQmlLoadsClean(url("NodesEmptyView"), {{"model", obj(page->emptyView())}});
  // The grid model belongs to a tab, so this line needs the group set above and a page that has
  // been set up; with no groups gridAt(0) is null.
  vusk::test::expectQmlLoadsClean(url("NodeCardGrid"), {{"gridModel", obj(page->gridAt(0))}});
  vusk::test::expectQmlLoadsClean(url("NodeListBody"), {});
}

TEST_F(NodesPageQml, ATenThousandNodeGroupMakesOnlyTheCellsInViewAllOneCardHigh) {
  setGroups({group("Big", GroupType::Selector, nodes(10'000)),
             group("Small", GroupType::Selector, nodes(2))});
  open();
  QQuickItem* grid = item(QStringLiteral("groupPage-0"));
  ASSERT_NE(grid, nullptr);
  std::vector<QQuickItem*> cells;
  collectNamed(grid, QStringLiteral("nodeCell"), cells);
  // Without this check the upper bound and the height loop below would both pass on an empty list.
  // The bound of 80 is loose: with cards over 60 high, about 12 rows or 36 cells fit into 680, and
  // the rest allows for cells the view keeps outside its edges.
  ASSERT_FALSE(cells.empty());
  // 900 wide gives 3 columns; 680 high shows a handful of rows.
  EXPECT_LT(cells.size(), 80u);
  auto* model = qobject_cast<NodeCardGridModel*>(page->gridAt(0));
  ASSERT_NE(model, nullptr);
  // The model holds the whole group, so the small number of cells comes from the view and not from
  // a shortened list.
  EXPECT_EQ(model->count(), 10'000);
  const double extent = grid->property("cardExtent").toDouble();
  EXPECT_GT(extent, 60);
  for (QQuickItem* c : cells) EXPECT_DOUBLE_EQ(c->height(), extent);
  // The cell is the node card, named by its group and node.
  EXPECT_NE(vusk::test::visualChild(grid, QStringLiteral("Big.HK 0")), nullptr);
}

TEST_F(NodesPageQml, AnOverflowingTabRowOpensThePickerWhoseChipMovesTheTabs) {
  std::vector<Group> groups;
  for (int i = 0; i < 12; ++i)
    groups.push_back(group("Long group name " + std::to_string(i), GroupType::Selector, nodes(2)));
  setGroups(groups);
  open({400, 820});
  // Overflow is known only once the row has been laid out, so the test waits for it; the assert
  // after it reports a wait that ran out.
  vusk::test::waitUntil([&] { return page->tabRowOverflows(); });
  ASSERT_TRUE(page->tabRowOverflows());
  QQuickItem* button = item(QStringLiteral("groupPickerButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  // The QML function is looked up by name at run time, so renaming it in the page breaks this call
  // without a compile error.
  QMetaObject::invokeMethod(item(QStringLiteral("page")), "openGroupPicker");
  vusk::test::settle(100);
  // Starts one level above the content item where there is one, so a sheet placed beside the
  // content is found too. The second lookup covers a chip found only from the content item itself.
  QQuickItem* chip = vusk::test::visualChild(window->contentItem()->parentItem()
                                                 ? window->contentItem()->parentItem()
                                                 : window->contentItem(),
                                             QStringLiteral("groupChip-Long group name 7"));
  if (!chip)
    chip = vusk::test::visualChild(window->contentItem(),
                                   QStringLiteral("groupChip-Long group name 7"));
  ASSERT_NE(chip, nullptr);
  const QPointF at = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2));
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
  // Longer than the 300 ms the page gives its tab move, so the positions below are read after the
  // slide has ended.
  vusk::test::settle(400);
  EXPECT_EQ(page->currentIndex(), 7);
  // Only the last entry is compared, because the opening frame may already have recorded a group.
  EXPECT_EQ(pageActions.currentGroups.back(), "Long group name 7");
  // The row slid the chosen tab into view.
  QQuickItem* tab = item(QStringLiteral("groupTab-Long group name 7"));
  ASSERT_NE(tab, nullptr);
  const QRectF shown = tab->mapRectToScene(QRectF(0, 0, tab->width(), tab->height()));
  // The window is 400 wide, so both edges of the tab must lie between 0 and 400.
  EXPECT_GE(shown.left(), 0);
  EXPECT_LE(shown.right(), 400);
}

TEST_F(NodesPageQml, WithoutGroupsInDirectModeThePageIsTheDirectNotice) {
  ClashConfig c = container.read(vusk::holders::patchClashConfigProvider);
  c.mode = Mode::direct;
  setConfigField(container, &Config::patchClashConfig, c);
  // A group is present on purpose: the notice must come from direct mode and not from an empty
  // list.
  setGroups({group("Proxy", GroupType::Selector, nodes(3))});
  open();
  QQuickItem* notice = item(QStringLiteral("nodesEmptyView"));
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  QQuickItem* button = item(QStringLiteral("nodeDirectSwitchRule"));
  ASSERT_NE(button, nullptr);
  const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
  QTest::mouseClick(window.get(), Qt::LeftButton, {}, at.toPoint());
  // The click only records the request, so the container stays in direct mode.
  EXPECT_EQ(pageActions.modes, (std::vector<Mode>{Mode::rule}));
}

TEST_F(NodesPageQml, DrawsInsideTheWindowAtBothSizes) {
  setGroups({group("Proxy", GroupType::Selector, nodes(40)),
             group("Auto", GroupType::URLTest, nodes(5))});
  open();
  for (const QSize size : vusk::test::kWindowSizes) {
    window->resize(size);
    vusk::test::settle(50);
    // A fresh list for each size: collectNamed() appends, and a resize may destroy cells found in
    // the round before.
    std::vector<QQuickItem*> cells;
    collectNamed(item(QStringLiteral("groupPage-0")), QStringLiteral("nodeCell"), cells);
    ASSERT_FALSE(cells.empty());
    for (QQuickItem* c : cells) {
      const QRectF r = c->mapRectToScene(QRectF(0, 0, c->width(), c->height()));
      EXPECT_GE(r.left(), 0);
      // The half pixel allows for rounding when the width doesn't divide evenly into columns.
      EXPECT_LE(r.right(), size.width() + 0.5);
    }
  }
}

}  // namespace
}  // namespace vusk::screens::nodes
