// The node cards as QML: every file loads offscreen without a warning over its view-model; the
// tile and the card show the delay text of the shown value, hide the chip of a built-in
// policy, mark the selected and the pinned node, send a tap to the node switch and open the
// favourite sheet on a secondary click; the sheet's entry closes it with true.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "node_cards_fixture.h"
#include "screens/nodes/cards/node_card_model.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "support/dialog_recorder.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::nodes {
namespace {

using cards::group;

QUrl nodesUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/%1.qml").arg(QLatin1String(file)));
}

// Wraps the pointer as a plain `QObject*`, whatever the derived class, so that one helper serves
// the services, the model and the navigator as initial QML properties.
QVariant cardsObj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

// Stands in for the root navigator the sheet closes through.
class FinishRecorder : public QObject {
  Q_OBJECT
 public:
  QVariantList finished;
  Q_INVOKABLE void finish(const QVariant& value) { finished.push_back(value); }
};

// Hosts the loaded QML in one real window, so that visibility, text and mouse clicks go through
// the actual scene. The groups are chosen so that Auto has B as its current node while Node 7 is
// its saved choice, which keeps the check mark and the pin apart.
class NodeCardsQml : public cards::NodeCardsFixture {
 protected:
  // The QML types are registered before any test loads a file, and the language is fixed because
  // the tests compare English texts such as "failed". Proxy has no current node, so its selected
  // node comes from the profile's saved choice, Node 7.
  void SetUp() override {
    NodeCardsFixture::SetUp();
    useNodesQmlTypes();
    vusk::test::useTestLanguage("en");
    setGroups(
        {group("Proxy", GroupType::Selector,
               {{"🇭🇰 Hong Kong 01", "Shadowsocks"}, {"Node 7", "Trojan"}, {"DIRECT", "Direct"}}),
         group("Auto", GroupType::URLTest, {{"Node 7", "Trojan"}, {"B", "ss"}}, "B")});
    useProfile("p1", {{"Proxy", "Node 7"}, {"Auto", "Node 7"}});
  }
  // The items were given a raw pointer to the services, so they are destroyed, pending deferred
  // deletes included, before the base fixture resets those services.
  void TearDown() override {
    held.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vusk::test::settle(20);
    vusk::test::resetTestLanguage();
    NodeCardsFixture::TearDown();
  }
  // Loads one file, fails the test on any QML warning and shows the item in the shared window.
  // Returns null if the root is not a visual item, so callers assert on the result. Earlier items
  // stay in the window; as a later sibling the newest one lies on top and is the one a click
  // reaches first.
  QQuickItem* show(const QUrl& url, QVariantMap initial, QSize size = {360, 120}) {
    auto loaded = vusk::test::loadQml(engine, url, initial);
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    // The visual parent set below does not own the item. This list does, and it keeps the returned
    // raw pointer valid until teardown.
    held.push_back(std::move(loaded.object));
    item->setParentItem(window.contentItem());
    item->setWidth(size.width());
    item->setHeight(size.height());
    window.resize(size);
    window.show();
    vusk::test::settle(50);
    return item;
  }
  QVariantMap cardProps(const char* groupName, const char* groupType, const char* node,
                        const char* type) {
    return {{"services", cardsObj(services.get())},
            {"groupName", QString::fromUtf8(groupName)},
            {"groupType", QString::fromUtf8(groupType)},
            {"nodeName", QString::fromUtf8(node)},
            {"nodeType", QString::fromUtf8(type)}};
  }
  // A missing child gives a marker text rather than an empty string, so a wrong object name can't
  // pass for an empty label.
  static QString textOf(QQuickItem* root, const char* name) {
    QQuickItem* t = vusk::test::visualChild(root, QString::fromLatin1(name));
    return t ? t->property("text").toString() : QStringLiteral("<missing>");
  }
  // False for a hidden child and for one that does not exist, so a negative check alone does not
  // tell the two apart.
  static bool shown(QQuickItem* root, const char* name) {
    QQuickItem* t = vusk::test::visualChild(root, QString::fromLatin1(name));
    return t && t->isVisible();
  }

  QQmlEngine engine;
  QQuickWindow window;
  // Declared last so that leftover items are destroyed before the window and the engine they
  // depend on.
  std::vector<std::unique_ptr<QObject>> held;
};

// Walks one tile through the delay states on a live scene, then checks the marks, the chip-less
// policy and both mouse buttons. Each stored delay is followed by a short settle, because the
// scene needs the event loop to run before its texts and visibility are read.
TEST_F(NodeCardsQml, TileShowsFlagDelaySelectionAndPin) {
  QQuickItem* hk =
      show(nodesUrl("NodeTile"), cardProps("Proxy", "Selector", "🇭🇰 Hong Kong 01", "Shadowsocks"));
  ASSERT_TRUE(hk);
  EXPECT_EQ(hk->objectName(), QStringLiteral("Proxy.🇭🇰 Hong Kong 01"));
  EXPECT_EQ(textOf(hk, "nodeTileName"), QStringLiteral("Hong Kong 01"));
  EXPECT_EQ(textOf(hk, "nodeFlag"), QStringLiteral("🇭🇰"));
  EXPECT_TRUE(shown(hk, "nodeDelayIdle"));
  // 30 % of 1200 gives the 360 ms expected below.
  setRawDelay("🇭🇰 Hong Kong 01", 1200);
  vusk::test::settle(20);
  EXPECT_EQ(textOf(hk, "nodeDelayText"), QStringLiteral("360 ms"));
  EXPECT_FALSE(shown(hk, "nodeSelectedMark"));
  // A stored 0 means the test is under way: the spinner replaces the text instead of showing "0
  // ms".
  setRawDelay("🇭🇰 Hong Kong 01", 0);
  vusk::test::settle(20);
  EXPECT_TRUE(shown(hk, "nodeDelayRunning"));
  EXPECT_FALSE(shown(hk, "nodeDelayText"));
  setRawDelay("🇭🇰 Hong Kong 01", -2);
  vusk::test::settle(20);
  EXPECT_FALSE(shown(hk, "nodeDelayRunning")) << "the spinner stops with the result";
  EXPECT_EQ(textOf(hk, "nodeDelayText"), QStringLiteral("failed"));

  // The name carries no flag, so the globe takes its place. Node 7 is the saved choice of Auto
  // while the core's current node is B, so the tile has a pin and no check mark.
  QQuickItem* n7 = show(nodesUrl("NodeTile"), cardProps("Auto", "URLTest", "Node 7", "Trojan"));
  ASSERT_TRUE(n7);
  EXPECT_TRUE(shown(n7, "nodeGlobeIcon"));
  EXPECT_TRUE(shown(n7, "pinned")) << "the saved choice of an auto-select group";
  EXPECT_FALSE(shown(n7, "nodeSelectedMark")) << "the core uses B";

  QQuickItem* direct =
      show(nodesUrl("NodeTile"), cardProps("Proxy", "Selector", "DIRECT", "Direct"));
  ASSERT_TRUE(direct);
  EXPECT_FALSE(shown(direct, "nodeDelayChip"));

  // The primary click picks the node; the secondary one opens the favourite sheet.
  vusk::test::DialogRecorder dialogs;
  // Added last, so this tile covers the earlier ones at the click position.
  QQuickItem* sel =
      show(nodesUrl("NodeTile"), cardProps("Proxy", "Selector", "Node 7", "Trojan"), {360, 80});
  ASSERT_TRUE(sel);
  EXPECT_TRUE(shown(sel, "nodeSelectedMark"));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(60, 30));
  ASSERT_EQ(actions.selections.size(), 1u);
  EXPECT_EQ(actions.selections[0].node, "Node 7");
  EXPECT_EQ(actions.selections[0].type, GroupType::Selector);
  QTest::mouseClick(&window, Qt::RightButton, {}, QPoint(60, 30));
  vusk::test::settle(20);
  EXPECT_EQ(dialogs.shown.size(), 1u);
  // Still one: the secondary click must not also count as a choice of the node.
  EXPECT_EQ(actions.selections.size(), 1u);
}

// The same states on the card, which has its own child names and its own colour rule for the
// delay. The click comes while this is the only item in the window.
TEST_F(NodeCardsQml, CardShowsItsRowsAndTapsThroughTheSwitch) {
  QQuickItem* c =
      show(nodesUrl("NodeCard"), cardProps("Proxy", "Selector", "Node 7", "Trojan"), {220, 110});
  ASSERT_TRUE(c);
  EXPECT_EQ(textOf(c, "nodeCardName"), QStringLiteral("Node 7"));
  EXPECT_EQ(textOf(c, "nodeDescRow"), QStringLiteral("Trojan"));
  EXPECT_TRUE(shown(c, "nodeDelayIdle"));
  // 30 % of 2200 is 660, which falls in the card's amber band starting at 600.
  setRawDelay("Node 7", 2200);
  vusk::test::settle(20);
  QQuickItem* delay = vusk::test::visualChild(c, QStringLiteral("nodeDelayText"));
  ASSERT_TRUE(delay);
  EXPECT_EQ(delay->property("text").toString(), QStringLiteral("660 ms"));
  // The card is the group's selected node: on its pale fill the amber goes deep (the same hue).
  ASSERT_TRUE(c->property("model").value<QObject*>() == nullptr ||
              c->property("model").value<QObject*>()->property("selected").toBool());
  // A factor of 260 divides the colour's HSV value by 2.6 and keeps the hue: the amber's brightest
  // channel, 197, falls to about 76, which stays readable on the pale fill.
  EXPECT_EQ(delay->property("color").value<QColor>().rgb(),
            QColor(0xC5, 0x7F, 0x0A).darker(260).rgb());
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(150, 20));
  ASSERT_EQ(actions.selections.size(), 1u);
  EXPECT_EQ(actions.selections[0].group, "Proxy");

  QQuickItem* pinned =
      show(nodesUrl("NodeCard"), cardProps("Auto", "URLTest", "Node 7", "Trojan"), {220, 110});
  ASSERT_TRUE(pinned);
  EXPECT_TRUE(shown(pinned, "pinned"));
  // The card takes its group type from the property, so it draws the Smart row although the stored
  // group Auto is a URLTest one. There is no ranking for the node, so the row falls back to the
  // node type.
  QQuickItem* smartCard =
      show(nodesUrl("NodeCard"), cardProps("Auto", "Smart", "B", "ss"), {220, 110});
  ASSERT_TRUE(smartCard);
  EXPECT_EQ(textOf(smartCard, "smartRank"), QStringLiteral("ss"));
  QQuickItem* direct =
      show(nodesUrl("NodeCard"), cardProps("Proxy", "Selector", "DIRECT", "Direct"), {220, 110});
  ASSERT_TRUE(direct);
  EXPECT_FALSE(shown(direct, "nodeDelayButton"));
}

// Loads the smaller parts on their own over one hand-filled model; `show` reports any warning, and
// the trace names the part that caused it.
TEST_F(NodeCardsQml, PartsAndSheetLoadClean) {
  NodeCardModel m;
  m.setServices(services.get());
  m.setGroupName(QStringLiteral("Proxy"));
  m.setGroupType(QStringLiteral("Selector"));
  m.setNodeName(QStringLiteral("Node 7"));
  m.setNodeType(QStringLiteral("Trojan"));
  for (const char* file :
       {"NodeDelayChip", "NodeDelayButton", "NodeDescriptionLine", "SmartWeightRow"}) {
    SCOPED_TRACE(file);
    EXPECT_TRUE(show(nodesUrl(file), {{"model", cardsObj(&m)}}));
  }
  QQuickItem* spinner = show(nodesUrl("NodeDelaySpinner"), {{"running", false}}, {12, 12});
  ASSERT_TRUE(spinner);
  EXPECT_FALSE(spinner->isVisible()) << "a ring that does not turn is not drawn";
  FinishRecorder navigator;
  // The sheet takes its text, icon and state from `props` and reports through `navigator`, so a
  // recorder with a `finish` method is enough to run it without the real navigator.
  QQuickItem* sheet = show(nodesUrl("NodeFavoriteSheet"),
                           {{"navigator", cardsObj(&navigator)},
                            {"props", QVariantMap{{"text", QStringLiteral("Add to favorites")},
                                                  {"icon", QStringLiteral("star")},
                                                  {"favorite", false}}}},
                           {320, 64});
  ASSERT_TRUE(sheet);
  EXPECT_EQ(textOf(sheet, "nodeFavoriteSheetText"), QStringLiteral("Add to favorites"));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(100, 30));
  // Exactly one call: the click must close the sheet once, with true as the confirmed answer.
  ASSERT_EQ(navigator.finished.size(), 1);
  EXPECT_EQ(navigator.finished[0], QVariant(true));
}

}  // namespace
}  // namespace vusk::screens::nodes

#include "node_cards_qml_test.moc"
