// The chain page and the own-node sheet as QML: every file loads offscreen without a warning over
// its view-model; the page shows the locked card, the banner, one chip per chain and no add chip
// at eight chains; a slot opens the picker sheet, whose exit list greys the entry node; the
// sheet's secret fields are obscured until revealed; the rename dialog closes with its text.

#include <gtest/gtest.h>

#include <functional>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "chains_test_support.h"
#include "screens/nodes/chains/chain_views.h"
#include "screens/nodes/chains/custom_node_form.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::nodes {
namespace {

using test::visualChild;

// The name is given bare, without folder or extension: "ChainLockedCard" becomes
// qrc:/Vusk/Screens/Nodes/qml/ChainLockedCard.qml. A misspelt name still gives a valid QUrl and
// shows up only when show() tries to load it.
QUrl chainsUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Nodes/qml/%1.qml").arg(QLatin1String(file)));
}

// The explicit QObject* type makes the variant hold a plain object pointer whatever the model's
// class is. The variant does not own the object, so whoever made it, mostly own(), has to keep it
// alive for as long as a view is bound to it.
QVariant chainsObj(QObject* o) { return QVariant::fromValue<QObject*>(o); }

// Member order matters here. C++ destroys members in reverse, so held, window and engine go before
// models. TearDown() empties held and models itself while the engine still lives.
class NodeChainsQml : public test::ChainsFixture {
 protected:
  // The collector watches the engine before the first load, so warnings raised during loading
  // count as well. The language is fixed because the tests compare English texts.
  void SetUp() override {
    useNodesQmlTypes();
    test::useTestLanguage("en");
    warnings.watch(engine);
  }
  // Views go before models, since a binding that runs again after its model has died would read a
  // destroyed object. Each clear is followed by a flush of DeferredDelete events, which a plain
  // processEvents() may leave waiting; the final settle gives late warnings time to arrive before
  // the check.
  void TearDown() override {
    held.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    models.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::settle(20);
    // Nothing warned while the test clicked about either.
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    test::resetTestLanguage();
  }
  // Writes straight to the store and waits until the save is done. It does not touch a live
  // notifier, so tests call it before make().
  void seed(std::vector<std::string> ownNodes, std::vector<ProxyChainSpec> chains) {
    ProxyChainConfigArgs a;
    // Chain slots refer to a node by its name. With seed({"Mine"}, {{"HK", "Mine", "Work", 1}})
    // the exit "Mine" matches the node stored here, while "HK" has to come from a group.
    for (auto& n : ownNodes)
      a.nodes.push_back(ConfigValue{{"name", n}, {"type", "ss"}, {"server", "9.9.9.9"}});
    a.chains = std::move(chains);
    test::awaitTask(store.save(makeProxyChainConfig(std::move(a))));
  }
  // Loads one file and puts its root item into the shared window at the given size. Load problems
  // are a non-fatal failure, so the item is still shown if there is one; a root that is no
  // QQuickItem gives null, which callers check.
  QQuickItem* show(const char* file, const QVariantMap& initial, QSize size = {420, 760}) {
    auto loaded = test::loadQml(engine, chainsUrl(file), initial);
    EXPECT_TRUE(loaded.problems.isEmpty())
        << file << ": " << loaded.problems.join('\n').toStdString();
    // The cast borrows the pointer while loaded still owns the object. Ownership moves to held
    // only after the null check, so an object of the wrong kind is deleted on return.
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    held.push_back(std::move(loaded.object));
    // This sets the visual parent only; held stays the owner. Without a parent in a window the
    // item would neither be drawn nor receive clicks.
    item->setParentItem(window.contentItem());
    // Nothing above the root item lays it out, so it gets its size by hand. The window takes the
    // same size, which keeps the positions computed by click() inside it.
    item->setWidth(size.width());
    item->setHeight(size.height());
    window.resize(size);
    window.show();
    test::settle(50);
    return item;
  }
  // Sends a real mouse click to the middle of the item, so whatever covers it would take the click
  // instead. An item of 100 by 40 placed at (10, 20) is pressed at (60, 40). The assertion on null
  // leaves only this function; the calling test goes on.
  static void click(QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    const QPointF c = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, c.toPoint());
    // Gives handlers and started tasks time to run, so a test can check the result on its next
    // line.
    test::settle(50);
  }
  // The view-models outlive the views (the views are released first at teardown).
  template <class T, class... A>
  T& own(A&&... args) {
    // T has to derive from QObject. When the vector grows it moves the pointers and not the
    // objects, so references returned earlier stay valid. The cast back is exact because the
    // element was just made as a T.
    models.push_back(std::make_unique<T>(std::forward<A>(args)...));
    return static_cast<T&>(*models.back());
  }
  std::vector<std::unique_ptr<QObject>> models;
  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  QQuickWindow window;
  std::vector<std::unique_ptr<QObject>> held;
};

TEST_F(NodeChainsQml, ThePageShowsItsPartsAndNoAddChipAtEightChains) {
  groups = {test::chainTestGroup("Proxy", {"HK"})};
  // The entry "HK" is in the group, but "gone" is neither in the group nor an own node, so the
  // check has something to report. Eight is the count at which the add chip disappears.
  std::vector<ProxyChainSpec> eight(8, ProxyChainSpec{"HK", "gone", std::nullopt, std::nullopt});
  seed({}, eight);
  auto& chains = make();
  // The check is run by hand before the page model is made, so the banner has its finding when the
  // page first loads.
  chains.recheckProxyChain();
  auto& page = own<ProxyChainPageModel>(chains);
  QQuickItem* root = show("ProxyChainPage", {{"model", chainsObj(&page)}});
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(visualChild(root, "chainInactiveBanner")->isVisible());
  // Hidden parts are still found in the item tree, so the test asks for visibility and not for
  // absence.
  EXPECT_FALSE(visualChild(root, "chainLockedCard")->isVisible());
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(visualChild(root, QStringLiteral("chain-tab-%1").arg(i)), nullptr) << i;
  EXPECT_FALSE(visualChild(root, "chain-tab-add")->isVisible());
  EXPECT_TRUE(visualChild(root, "chain-delete")->isVisible());
  EXPECT_NE(visualChild(root, "chainConnector"), nullptr);

  // Chips are numbered from zero: "chain-tab-3" is the fourth chain, and the state's current index
  // becomes 3.
  click(visualChild(root, "chain-tab-3"));
  EXPECT_EQ(chains.state().current, 3);
  click(visualChild(root, "chain-delete"));
  test::settle(50);
  // One of eight chains is gone; 7 is below the limit, so the add chip must come back without the
  // page being loaded again.
  EXPECT_EQ(chains.state().chains.size(), 7u);
  EXPECT_TRUE(visualChild(root, "chain-tab-add")->isVisible());
}

TEST_F(NodeChainsQml, TheLockedCardDiscardsAtOnce) {
  // The store is locked before make(), so the notifier meets a locked store from its start.
  lockStore();
  auto& page = own<ProxyChainPageModel>(make());
  QQuickItem* root = show("ProxyChainPage", {{"model", chainsObj(&page)}});
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(visualChild(root, "chainLockedCard")->isVisible());
  // A single click has to be enough: the test answers no confirmation, and the model is unlocked
  // by the time click() returns.
  click(visualChild(root, "chainDiscardOldNodes"));
  EXPECT_FALSE(page.locked());
  EXPECT_FALSE(visualChild(root, "chainLockedCard")->isVisible());
}

TEST_F(NodeChainsQml, TheExitSlotOpensAPickerThatGreysTheEntry) {
  groups = {test::chainTestGroup("Proxy", {"HK", "JP"})};
  // The only chain has "HK" as entry and an empty exit. In the exit picker "HK" is therefore the
  // node to grey, while "JP" and the own node "Mine" stay free.
  seed({"Mine"}, {{"HK", std::nullopt, std::nullopt, 1}});
  auto& page = own<ProxyChainPageModel>(make());
  QQuickItem* root = show("ProxyChainPage", {{"model", chainsObj(&page)}});
  ASSERT_NE(root, nullptr);
  click(visualChild(root, "chainSlotExit"));
  test::settle(200);
  // The search starts at the window's content item and not at the page, so it finds the sheet
  // wherever in the window it is placed.
  QQuickItem* picker = visualChild(window.contentItem(), "chainNodePicker");
  ASSERT_NE(picker, nullptr);
  QQuickItem* hk = visualChild(picker, "chainProviderNode_HK");
  QQuickItem* jp = visualChild(picker, "chainProviderNode_JP");
  ASSERT_NE(hk, nullptr);
  ASSERT_NE(jp, nullptr);
  // An opacity of 0.35 marks a node that cannot be picked and 1.0 one that can. The tolerance is
  // there because these are floating-point values.
  EXPECT_NEAR(hk->opacity(), 0.35, 1e-6);
  EXPECT_NEAR(jp->opacity(), 1.0, 1e-6);
  ASSERT_NE(visualChild(picker, "chainOwnNode_Mine"), nullptr);
  // Picking does two things: it stores the name in the exit slot and closes the sheet. The wait
  // after the click covers both the save and the closing.
  click(visualChild(picker, "chainOwnNode_Mine"));
  test::settle(200);
  EXPECT_EQ(notifier->state().chains[0].exit, "Mine");
  EXPECT_EQ(visualChild(window.contentItem(), "chainNodePicker"), nullptr) << "the sheet closed";
  // Objects the closed sheet left for deferred deletion go now, while the page and its model still
  // exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(NodeChainsQml, TheSheetObscuresSecretsUntilRevealed) {
  auto& chains = make();
  auto& form = own<CustomNodeFormModel>(chains);
  QQuickItem* root = show("CustomNodeForm", {{"model", chainsObj(&form)}});
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(visualChild(root, "customNodePasteTab")->isVisible());
  // Here the view changes the model: the click is read back through form.tab(). The protocol below
  // goes the other way, from the model to the view.
  click(visualChild(root, "customNodeTab1"));
  EXPECT_EQ(form.tab(), 1);
  // The extra fields depend on the protocol and are named after their keys, as in
  // "customNodeExtra_private-key". The wait lets the view build them before they are looked up.
  form.setProtocol(QStringLiteral("wireguard"));
  test::settle(50);
  QQuickItem* key = visualChild(root, "customNodeExtra_private-key");
  ASSERT_NE(key, nullptr);
  QQuickItem* input = visualChild(key, "customNodeFieldInput");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->property("echoMode").toInt(), 2) << "TextInput.Password";
  // Revealing switches echoMode from 2 to 0, which is TextInput.Normal, on the same input item, so
  // the text stays in place and only its display changes.
  click(visualChild(key, "customNodeFieldReveal"));
  EXPECT_EQ(input->property("echoMode").toInt(), 0);
  QQuickItem* ip = visualChild(root, "customNodeExtra_ip");
  // The address is no secret. Its field has the same reveal button, but hidden.
  EXPECT_FALSE(visualChild(ip, "customNodeFieldReveal")->isVisible());

  // Save with an out-of-range port: the form's error toast, nothing stored.
  form.setName(QStringLiteral("WG"));
  // Name and server are filled in, which leaves the port as the only reason to refuse. "0" parses
  // as a number but lies below 1, the lowest usable port.
  form.setServer(QStringLiteral("192.0.2.1"));
  form.setPort(QStringLiteral("0"));
  click(visualChild(root, "customNodeSave"));
  EXPECT_EQ(toasts.texts(ToastKind::error),
            QStringList{QStringLiteral("Fill in name, server and port (number)")});
  EXPECT_TRUE(chains.state().nodes.empty());
}

TEST_F(NodeChainsQml, EveryPieceLoadsClean) {
  groups = {test::chainTestGroup("Proxy", {"HK"})};
  // Both slots, the label and the number are set, and both nodes exist, so the pieces load over a
  // complete chain.
  seed({"Mine"}, {{"HK", "Mine", "Work", 1}});
  auto& chains = make();
  auto& picker = own<ChainNodePickerModel>(chains, true);
  auto& banner = own<ChainInactiveBannerModel>(chains, true);
  // show() keeps every piece in held, so the earlier ones stay live in the same window while the
  // later ones load. A binding warning from one of them still reaches the check in TearDown().
  EXPECT_NE(show("ChainNodePicker", {{"model", chainsObj(&picker)}}), nullptr);
  EXPECT_NE(show("ChainInactiveBanner", {{"model", chainsObj(&banner)}}), nullptr);
  // From here on the pieces take plain values instead of a model, so their required texts and
  // flags are passed directly.
  EXPECT_NE(show("ChainLockedCard", {{"text", "t"}, {"buttonText", "b"}}), nullptr);
  EXPECT_NE(show("ChainSlotRow", {{"node", "HK"}, {"emptyText", "e"}}), nullptr);
  EXPECT_NE(show("ChainNodeRow", {{"name", "HK"}, {"own", true}}), nullptr);
  EXPECT_NE(show("CustomNodeField", {{"label", "L"}, {"secret", true}}), nullptr);
  EXPECT_NE(show("CustomNodeButton", {{"text", "Go"}}), nullptr);
}

// The rename dialog: the field starts with the value, keeps to its length and closes with it.
TEST_F(NodeChainsQml, TheRenameDialogClosesWithItsText) {
  // Made through own() so that the navigator outlives the dialog, which calls back into it.
  auto& navigator = own<ui::RootNavigatorState>();
  navigator.setDialogView(QString::fromLatin1(kChainRenameDialogKind), chainRenameDialogUrl());
  navigator.setMounted(true);
  ChainInputRequest request;
  request.preset = QStringLiteral("Work");
  // The dialog is put on screen by show() and not by a host, so the pushed content is kept to hand
  // the view the very same properties.
  const DialogContent content = chainRenameDialogContent(request);
  // The task is pending until the dialog closes, so it is kept and not awaited here; waiting now
  // would never end. The push comes before the view so that the confirm click has an open request
  // to answer.
  auto pushing = navigator.pushDialog(content, true);
  QQuickItem* dialog = show("ChainRenameDialog",
                            {{"navigator", chainsObj(&navigator)}, {"props", content.properties}});
  ASSERT_NE(dialog, nullptr);
  QQuickItem* input = visualChild(dialog, "chainRenameInput");
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("Work"));
  EXPECT_EQ(input->property("maximumLength").toInt(), 30);
  EXPECT_EQ(input->property("placeholderText").toString(),
            QStringLiteral("Leave empty to show the default name"));
  // The blanks on both sides are deliberate: they must come back unchanged, which shows that the
  // dialog itself does not trim.
  input->setProperty("text", QStringLiteral(" Home "));
  click(visualChild(dialog, "chainRenameConfirm"));
  // An empty optional would mean that the dialog was cancelled, so it is ruled out before the
  // value is read.
  const std::optional<QVariant> result = test::awaitTask(std::move(pushing));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->toString(), QStringLiteral(" Home ")) << "the service trims it";
}

// The picker's sheet opens at 70 % of the window and its handle drags it within its bounds; the
// add button opens the own-node sheet over it.
TEST_F(NodeChainsQml, ThePickerSheetDragsAndOpensTheOwnNodeSheet) {
  auto& page = own<ProxyChainPageModel>(make());
  // A height of 800 fixes the expected sheet heights: 0.7 of it is 560 and 0.92 of it is 736.
  QQuickItem* root = show("ProxyChainPage", {{"model", chainsObj(&page)}}, {420, 800});
  ASSERT_NE(root, nullptr);
  click(visualChild(root, "chainSlotEntry"));
  test::settle(200);
  QQuickItem* picker = visualChild(window.contentItem(), "chainNodePicker");
  ASSERT_NE(picker, nullptr);
  QQuickItem* handle = visualChild(window.contentItem(), "chainSheetHandle");
  ASSERT_NE(handle, nullptr);
  // The handle is only a small part of the sheet, so the loop climbs to the first ancestor at
  // least 500 high. That limit lies below the expected 560; if nothing is high enough the climb
  // ends in null.
  QQuickItem* sheet = handle->parentItem();
  while (sheet && sheet->height() < 500) sheet = sheet->parentItem();
  ASSERT_NE(sheet, nullptr);
  EXPECT_NEAR(sheet->height(), 800 * 0.7, 2);
  // The handle is gripped 10 pixels below its top edge. Following a pull of 400 upwards freely
  // would take the sheet from 560 to 960, more than the window, so a height of 736 can only come
  // from the bound.
  const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, 10)).toPoint();
  // Press, move and release are sent one by one because a drag needs the button held during the
  // move. The release is at the end point, so it adds no movement.
  QTest::mousePress(&window, Qt::LeftButton, {}, from);
  QTest::mouseMove(&window, from - QPoint(0, 400));
  QTest::mouseRelease(&window, Qt::LeftButton, {}, from - QPoint(0, 400));
  test::settle(50);
  EXPECT_NEAR(sheet->height(), 800 * 0.92, 2) << "held at the upper bound";

  // The own-node sheet must not replace the picker: the form and the picker's empty hint are both
  // found afterwards.
  click(visualChild(picker, "chainAddOwnNode"));
  test::settle(200);
  EXPECT_NE(visualChild(window.contentItem(), "customNodeForm"), nullptr);
  EXPECT_NE(visualChild(window.contentItem(), "chainNodeEmpty"), nullptr) << "no own nodes yet";
}

// The picker's sheet goes by Escape, by its own close button and by a tap above it, and the
// page under it stays.
TEST_F(NodeChainsQml, ThePickerSheetClosesByEscapeItsCloseButtonAndATapAbove) {
  auto& page = own<ProxyChainPageModel>(make());
  QQuickItem* root = show("ProxyChainPage", {{"model", chainsObj(&page)}}, {420, 800});
  ASSERT_NE(root, nullptr);
  // Each way carries a name for the failure message. The close button is looked up when its lambda
  // runs, since it belongs to a sheet that is not open yet. The tap at (210, 60) is in the middle
  // of the 420 wide window and above the sheet, whose top is near 800 - 560 = 240.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"Escape", [&] { QTest::keyClick(&window, Qt::Key_Escape); }},
      {"close button", [&] { click(visualChild(window.contentItem(), "chainSheetClose")); }},
      {"tap above", [&] { QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(210, 60)); }},
  };
  // The sheet is opened again for each way, so this also shows that the slot still works after
  // every kind of closing.
  for (const auto& [way, close] : ways) {
    click(visualChild(root, "chainSlotEntry"));
    test::settle(200);
    ASSERT_NE(visualChild(window.contentItem(), "chainNodePicker"), nullptr) << way;
    close();
    test::settle(300);
    EXPECT_EQ(visualChild(window.contentItem(), "chainNodePicker"), nullptr) << way;
    // Escape or the outside tap must be used up by the sheet; if it went on to the page, the page
    // could close too.
    EXPECT_TRUE(root->isVisible()) << way;
  }
}

}  // namespace
}  // namespace vusk::screens::nodes
