// The shared controls load without a warning, follow their view-models, open sub-pages the way
// the window width asks, and draw at both window sizes under a plain and a styled skin.

#include <gtest/gtest.h>

#include <QTest>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include "software_scene.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "ui_kit/controls/commission_records.h"
#include "ui_kit/controls/list_editor_model.h"
#include "ui_kit/controls/page_scaffold.h"
#include "ui_kit/skins/icon_remap.h"
#include "ui_kit/skins/remaps.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::ui {
namespace {

using test::kitControlUrl;
using test::visualChild;
using test::waitUntil;

// How many items named `name` below `item` are shown.
int visibleNamed(QQuickItem* item, const char* name) {
  // isVisible is false for an item under a hidden ancestor as well, so a hidden subtree adds
  // nothing to the count although it is still walked.
  int found = item->isVisible() && item->objectName() == QLatin1String(name) ? 1 : 0;
  for (QQuickItem* child : item->childItems()) found += visibleNamed(child, name);
  return found;
}

class PageControlsQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useSoftwareScene();
    registerGlyphFonts();
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  // The skin id outlives a test, and some tests here switch it. Restoring it in TearDown also
  // covers a test that an ASSERT ends early.
  void TearDown() override { setBuildTimeSkinId("classic"); }

  // Loads a scene in the fixture's engine; the scene must be a Window.
  test::QmlLoadResult scene(const QByteArray& qml, const QVariantMap& initial = {}) {
    // Properties a scene declares as required have to be passed in initial, or the object is not
    // created.
    return test::loadQmlText(engine, qml, initial);
  }

  // A member, so it outlives the scenes, which the tests hold in local variables.
  QQmlEngine engine;
};

TEST_F(PageControlsQml, EveryControlLoadsCleanOnItsOwn) {
  // The models are handed to QML as bare pointers. Declared before the loop, they outlive each
  // control that is bound to them.
  PageScaffoldState scaffold(QStringLiteral("Logs"));
  KeyValueEditorModel editor(ListEditorTile{"Bypass", {"a.com"}, std::nullopt, {}, {}, {}});
  CommissionRecordsSection records([] {});
  const auto obj = [](QObject* o) { return QVariant::fromValue(o); };
  // A list of pairs and not a map, because some controls come up several times with different
  // initial values, such as SettingsRow and SheetPageView.
  const std::vector<std::pair<QString, QVariantMap>> cases = {
      {"CommonCard", {{"type", "filled"}, {"selected", true}}},
      {"TagChip", {{"label", "dns"}, {"kind", "delete"}}},
      {"EmptyStateText", {{"text", "No data"}}},
      {"AppBarIconButton", {{"icon", "search"}}},
      {"MenuTile", {{"title", "Port"}, {"valueText", "7890"}}},
      {"SectionHeader", {{"title", "General"}}},
      {"SettingsSection", {{"title", "General"}, {"subtitle", "More"}}},
      {"SectionCard", {{"header", "General"}}},
      {"SettingsRow", {{"kind", "switch"}, {"title", "TUN"}, {"checked", true}}},
      {"SettingsRow", {{"kind", "radio"}, {"title", "Auto"}}},
      {"SettingsRow", {{"kind", "input"}, {"title", "Port"}, {"subtitle", "7890"}}},
      {"SheetPageView", {{"type", "bottomSheet"}, {"title", "Lines"}}},
      {"SheetPageView", {{"type", "sideSheet"}, {"title", "Lines"}}},
      {"SheetPageView", {{"type", "page"}, {"title", "Lines"}}},
      {"AdaptivePage", {{"scaffold", obj(&scaffold)}}},
      {"KeyValueEditor", {{"model", obj(&editor)}}},
      {"CommissionRecordsSection", {{"model", obj(&records)}}},
      {"FloatingButtonSwitcher", {}},
      {"EntranceTransition", {{"animationValue", 0.5}}},
      {"KitScrollBar", {{"logVariant", true}}},
      {"SettingSwitch", {{"value", true}}},
  };
  for (const auto& [file, initial] : cases) {
    auto r = test::loadQml(engine, kitControlUrl(file), initial);
    // The object and the problems are checked apart: a control can be created and still have
    // logged a warning, for instance from a binding that fails.
    EXPECT_TRUE(r.object) << file.toStdString();
    EXPECT_TRUE(r.problems.isEmpty())
        << file.toStdString() << ": " << r.problems.join('\n').toStdString();
  }
}

TEST_F(PageControlsQml, TheBarsButtonsDriveSearchAndTheBackKey) {
  PageScaffoldState scaffold(QStringLiteral("Logs"));
  std::vector<QString> searches;
  // The builder ignores the state it is given and returns a new one whose callback records each
  // search text, so the order of the calls can be compared at the end.
  scaffold.updatePageScaffoldHeader([&](const std::optional<AppBarSearchState>&) {
    return std::optional<AppBarSearchState>(
        AppBarSearchState{[&](QString t) { searches.push_back(t); }, false});
  });
  auto r = scene(R"(import QtQuick
import Vusk.UiKit
Window {
  id: win
  required property QtObject scaffold
  property int closes: 0
  width: 400; height: 600; visible: true
  AdaptivePage { objectName: "page"; anchors.fill: parent; scaffold: win.scaffold
                 onCloseRequested: win.closes++ }
})",
                 {{"scaffold", QVariant::fromValue<QObject*>(&scaffold)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  QQuickItem* root = window->contentItem();
  QQuickItem* icon = visualChild(root, "appBarSearchIcon");
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->isVisible());
  // Invoking the signal by name runs its handlers without a mouse position, so the test does not
  // depend on where the bar places its buttons.
  QMetaObject::invokeMethod(icon, "clicked");
  QQuickItem* field = visualChild(root, "appBarSearchField");
  EXPECT_TRUE(field->isVisible());
  field->setProperty("text", QStringLiteral("abc"));
  // Qt Quick emits textEdited only for edits by the user, not for a text set from code. Without
  // this call the scaffold would not hear of "abc".
  QMetaObject::invokeMethod(field, "textEdited");
  EXPECT_EQ(scaffold.searchText(), "abc");
  // With text in the field, close only empties it and the search stays open. Leaving the search
  // takes the back key below.
  QMetaObject::invokeMethod(visualChild(root, "appBarSearchClose"), "clicked");
  EXPECT_TRUE(field->isVisible());
  EXPECT_EQ(field->property("text").toString(), "");
  // The first back is used up by the open search, so closes stays at 0. Only the second one, with
  // no search left to leave, asks to close the page.
  QMetaObject::invokeMethod(visualChild(root, "page"), "back");
  EXPECT_FALSE(field->isVisible());
  EXPECT_EQ(window->property("closes").toInt(), 0);
  QMetaObject::invokeMethod(visualChild(root, "page"), "back");
  EXPECT_EQ(window->property("closes").toInt(), 1);
  // The close emptied the field, the back key empties it again as it leaves.
  EXPECT_EQ(searches, (std::vector<QString>{"abc", "", ""}));
  // The content finds the scaffold from inside the page.
  EXPECT_EQ(findPageScaffold(visualChild(root, "pageBody")), &scaffold);
}

TEST_F(PageControlsQml, ASideSheetWithoutActionsShowsClose) {
  auto r = scene(R"(import QtQuick
import Vusk.UiKit
Window {
  width: 400; height: 600; visible: true
  SheetPageView { objectName: "bare"; width: 360; height: 300; type: "sideSheet"; title: "A" }
  SheetPageView { objectName: "withActions"; y: 300; width: 360; height: 300; type: "sideSheet"
                  title: "B"; actions: [ Component { Text { objectName: "act"; text: "Go" } } ] }
})");
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QQuickItem* root = qobject_cast<QQuickWindow*>(r.object.get())->contentItem();
  QQuickItem* bare = visualChild(root, "bare");
  QQuickItem* withActions = visualChild(root, "withActions");
  EXPECT_TRUE(visualChild(bare, "sheetClose")->isVisible());
  // The button is looked up and found here too: actions hide it, they do not keep it from being
  // created.
  EXPECT_FALSE(visualChild(withActions, "sheetClose")->isVisible());
  // An action is given as a Component, so finding its text by name shows that the sheet has
  // instantiated it.
  EXPECT_TRUE(visualChild(withActions, "act"));
}

// The sub-page opens full screen in a narrow window and in a side sheet in a wider one; either
// closes by Escape.
TEST_F(PageControlsQml, ASubPageOpensFullScreenAt600AndInASideSheetAt601) {
  // The two widths lie on either side of the limit: 600 still counts as narrow, 601 is the first
  // width that gets a side sheet.
  for (const int width : {600, 601}) {
    auto r = scene(R"(import QtQuick
import Vusk.UiKit
Window {
  required property int w
  width: w; height: 700; visible: true
  SettingsRow { objectName: "row"; width: parent.width; kind: "subPage"; title: "DNS"
                subPage: Component { Text { text: "inside" } } }
})",
                   {{"w", width}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(r.object.get());
    // Lets the new window handle its pending events before the row is activated.
    QCoreApplication::processEvents();
    QQuickItem* row = visualChild(window->contentItem(), "row");
    ASSERT_TRUE(row);
    QMetaObject::invokeMethod(row, "activate");
    // Both presentations exist at either width, so finding them proves nothing yet; their visible
    // property tells which one opened. They are searched as QObjects below the row, not through
    // the visual tree.
    QObject* full = row->findChild<QObject*>(QStringLiteral("subPageFullScreen"));
    QObject* side = row->findChild<QObject*>(QStringLiteral("subPageSideSheet"));
    ASSERT_TRUE(full && side);
    EXPECT_EQ(full->property("visible").toBool(), width == 600) << width;
    EXPECT_EQ(side->property("visible").toBool(), width == 601) << width;
    if (width == 601) {
      // Slid in, it is flush with the right edge and no wider than 360.
      waitUntil([&] { return side->property("progress").toDouble() >= 1.0; });
      // Read only after the slide has ended, since x is still changing before that. A sheet of the
      // full 360 has its left edge at 601 - 360 = 241; half a pixel is allowed for rounding.
      const double w = side->property("width").toDouble();
      EXPECT_LE(w, 360);
      EXPECT_NEAR(side->property("x").toDouble(), width - w, 0.5);
    }
    // Either way it opened, Escape closes it, as its close button does.
    QObject* shown = width == 600 ? full : side;
    // Escape is sent only once the opening has finished, so the key meets a page that is fully
    // open and not one still in transition.
    waitUntil([&] { return shown->property("opened").toBool(); });
    window->requestActivate();
    QTest::keyClick(window, Qt::Key_Escape);
    // Closing may take a while, so visible is awaited. The wait's result is not used here; the
    // check after it decides the test.
    waitUntil([&] { return !shown->property("visible").toBool(); });
    EXPECT_FALSE(shown->property("visible").toBool()) << width;
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  }
}

TEST_F(PageControlsQml, AStyledRowGetsItsChevronOnlyWithoutItsOwnTrailingView) {
  // Set before the scene is loaded, so the rows are built under this skin from the start; TearDown
  // puts the classic one back.
  setBuildTimeSkinId("ios");
  auto r = scene(R"(import QtQuick
import Vusk.UiKit
Window {
  width: 400; height: 300; visible: true
  Column {
    width: parent.width
    SettingsRow { objectName: "bare"; width: parent.width; kind: "input"; title: "Port" }
    SettingsRow { objectName: "own"; width: parent.width; kind: "input"; title: "Port"
                  trailing: Component { Text { text: "7890" } } }
  }
})");
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  QQuickItem* root = qobject_cast<QQuickWindow*>(r.object.get())->contentItem();
  // Both rows name their chevron alike, so the search starts at the row in question and not at the
  // window, where it could find the other row's.
  QQuickItem* chevron = visualChild(visualChild(root, "bare"), "rowChevron");
  ASSERT_TRUE(chevron);
  EXPECT_EQ(chevron->property("font").value<QFont>().pixelSize(), 15);
  // Null, not merely hidden: with its own trailing view the row has no chevron item at all.
  EXPECT_FALSE(visualChild(visualChild(root, "own"), "rowChevron"));
}

TEST_F(PageControlsQml, TheEditorAndTheCommissionSectionFollowTheirModels) {
  // Receives the list the editor passes to its callback on a change, one entry a call.
  std::vector<QStringList> reports;
  KeyValueEditorModel editor(ListEditorTile{
      "Bypass", {}, std::nullopt, [&](QStringList l) { reports.push_back(l); }, {}, {}});
  panel_api::InviteState invite;
  // Loading with no records yet is the first of the states passed through below: progress, then
  // the empty notice, then rows with progress beneath them.
  invite.isLoadingRecords = true;
  CommissionRecordsSection records([] {});
  records.setState(invite);
  auto r = scene(R"(import QtQuick
import Vusk.UiKit
Window {
  required property QtObject editor
  required property QtObject records
  width: 400; height: 800; visible: true
  KeyValueEditor { objectName: "editor"; width: 400; height: 400; model: editor }
  CommissionRecordsSection { objectName: "records"; y: 400; width: 400; height: 400; model: records }
})",
                 {{"editor", QVariant::fromValue<QObject*>(&editor)},
                  {"records", QVariant::fromValue<QObject*>(&records)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  QQuickItem* root = qobject_cast<QQuickWindow*>(r.object.get())->contentItem();
  EXPECT_TRUE(visualChild(root, "editorEmpty")->isVisible());
  EXPECT_TRUE(visualChild(root, "editorAdd")->isVisible());
  // The add button is the theme's floating button, not the stock white one.
  QQuickItem* addButton = visualChild(root, "editorAdd");
  // The expected colours come from the editor's own look map, so this holds for whatever theme is
  // active instead of fixed colour values.
  const QVariantMap fab = visualChild(root, "editor")->property("fabLook").toMap();
  EXPECT_EQ(visualChild(addButton, "editorAddFill")->property("color").value<QColor>(),
            fab["background"].value<QColor>());
  // Were the theme's colour itself white, the comparison above could not tell it from the stock
  // button.
  EXPECT_NE(fab["background"].value<QColor>(), QColor(Qt::white));
  EXPECT_EQ(visualChild(addButton, "editorAddIcon")->property("color").value<QColor>(),
            fab["foreground"].value<QColor>());
  // Setting values from outside makes no report: the single one counted below comes from the
  // delete button.
  editor.setValues({"a.com", "b.com"});
  QCoreApplication::processEvents();
  EXPECT_FALSE(visualChild(root, "editorEmpty")->isVisible());
  // The rows share this object name. The one found belongs to the first row, as the report shows:
  // a.com is gone and b.com is left.
  QQuickItem* del = visualChild(root, "editorDelete");
  ASSERT_TRUE(del);
  QMetaObject::invokeMethod(del, "clicked");
  ASSERT_EQ(reports.size(), 1u);
  // The callback gets the whole list that remains, not the entry taken out.
  EXPECT_EQ(reports[0], QStringList{"b.com"});

  EXPECT_TRUE(visualChild(root, "commissionProgress")->isVisible());
  EXPECT_FALSE(visualChild(root, "commissionEmpty")->isVisible());
  // Still without records but no longer loading: now the empty notice shows, which was hidden
  // during loading so that it would not claim too early that there is nothing.
  invite.isLoadingRecords = false;
  records.setState(invite);
  EXPECT_TRUE(visualChild(root, "commissionEmpty")->isVisible());
  // Default records are enough, since only their presence matters here. With rows on show, loading
  // moves to a progress item of its own and the rows stay visible.
  invite.records = {DomainCommission{}, DomainCommission{}};
  invite.hasMore = true;
  invite.isLoadingRecords = true;
  records.setState(invite);
  // Gives the event loop a turn, so that the rows and the second spinner exist before they are
  // looked up.
  QCoreApplication::processEvents();
  EXPECT_TRUE(visualChild(root, "commissionRows")->isVisible());
  QQuickItem* more = visualChild(root, "commissionMoreProgress");
  ASSERT_TRUE(more);
  EXPECT_TRUE(more->isVisible());
  // Both spinners draw in the theme's text colour, which reads 3:1 on the page, whatever
  // palette lies above the section (here the stock one).
  for (const char* spinner : {"commissionProgress", "commissionMoreProgress"}) {
    // By now the section has records and the first spinner may be hidden, but its palette can be
    // read all the same.
    QQuickItem* item = visualChild(root, spinner);
    ASSERT_TRUE(item) << spinner;
    auto* palette = item->property("palette").value<QObject*>();
    ASSERT_TRUE(palette) << spinner;
    const QRgb ink = palette->property("text").value<QColor>().rgba();
    EXPECT_EQ(ink, skinTextPrimaryColor()) << spinner;
    // A contrast ratio is defined between opaque colours. The page's alpha is therefore forced to
    // full, and a translucent ink is first blended over the page as it would appear on screen.
    const QRgb page = pageBackgroundColor() | 0xFF000000u;
    EXPECT_GE(contrastRatio(opaqueOver(ink, page), page), 3.0) << spinner;
  }
  // More records exist, but a load is already running: the button stays away so that a second one
  // cannot be started from it.
  EXPECT_FALSE(visualChild(root, "commissionLoadMore")->isVisible());
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

// A settings page in the scaffold with a section card, rows of every kind, a keyword row and
// the busy bar, at both window sizes, classic and "ios"; with VUSK_VIEW_SHOTS set to a folder
// the pictures are written there.
TEST_F(PageControlsQml, ASettingsPageDrawsAtBothSizesUnderTwoSkins) {
  for (const char* skin : {"classic", "ios", "plain"}) {
    setBuildTimeSkinId(skin);
    // QML singletons such as Theme are made once per engine. A new engine for each skin, created
    // after the skin is set, keeps values of the previous skin out of this picture.
    QQmlEngine local;
    local.addImportPath(QStringLiteral("qrc:/"));
    PageScaffoldState scaffold(QStringLiteral("Network"));
    scaffold.setSelectionState(std::nullopt);
    scaffold.updatePageScaffoldHeader([](const std::optional<AppBarSearchState>&) {
      return std::optional<AppBarSearchState>(AppBarSearchState{});
    });
    scaffold.addKeyword(QStringLiteral("dns"));
    scaffold.addKeyword(QStringLiteral("fake-ip"));
    auto r = test::loadQmlText(local, R"(import QtQuick
import Vusk.UiKit
Window {
  id: win
  required property QtObject scaffold
  visible: true
  color: Theme.pageBackgroundColor
  AdaptivePage {
    anchors.fill: parent
    scaffold: win.scaffold
    body: Component {
      Flickable {
        contentHeight: col.height
        Column {
          id: col
          width: parent.width
          spacing: 8
          SettingsSection { width: parent.width; title: "Proxy"; subtitle: "How traffic leaves" }
          SectionCard {
            width: parent.width
            header: "General"
            rows: [
              Component { SettingsRow { kind: "switch"; title: "System proxy"; checked: true } },
              Component { SettingsRow { kind: "input"; title: "Mixed port"; subtitle: "7890" } },
              Component { SettingsRow { kind: "options"; title: "IPv6"; subtitle: "Auto" } },
              Component { SettingsRow { kind: "subPage"; title: "Bypass domain" } }
            ]
          }
          SettingsRow { width: parent.width; kind: "radio"; title: "Auto"; checked: true }
          Row {
            x: 16; spacing: 8
            CommonCard { width: 120; height: 48; type: "plain"; selected: true }
            CommonCard { width: 120; height: 48; type: "filled" }
            TagChip { label: "Chip" }
          }
        }
      }
    }
  }
})",
                               {{"scaffold", QVariant::fromValue<QObject*>(&scaffold)}});
    ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << skin << ": " << r.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(r.object.get());
    // The card's four rows are parted by three hairlines: none above the first.
    test::settle(50);
    // Only visible hairlines are counted, so one that exists above the first row but is hidden
    // does not matter: four rows need 4 - 1 = 3.
    EXPECT_EQ(visibleNamed(window->contentItem(), "sectionHairline"), 3) << skin;
    for (const QSize size : test::kWindowSizes) {
      const QImage picture = test::grabAtSize(*window, size);
      // Something is drawn: far more than a background and a stray colour.
      QSet<QRgb> colours;
      // Every fourth pixel in both directions is read, one in sixteen, which is plenty to tell a
      // drawn page from a blank one. The bounds are those of the requested size, so the picture
      // must be at least that large.
      for (int y = 0; y < size.height(); y += 4)
        for (int x = 0; x < size.width(); x += 4) colours.insert(picture.pixel(x, y));
      // An empty page would give a single colour. Smoothed text edges, icons and cards together
      // bring the count above 20.
      EXPECT_GT(colours.size(), 20) << skin << " " << size.width();
      test::saveViewShot(picture, QStringLiteral("controls-%1").arg(skin));
    }
  }
}

// The list editor and the commission records under an open side sheet, in the light theme,
// at both sizes: the sheet lies flush right, within 360, over the whole height.
TEST_F(PageControlsQml, AnOpenSideSheetOverTheEditorDrawsAtBothSizes) {
  KeyValueEditorModel editor(
      ListEditorTile{"Bypass", {"*.local", "10.0.0.0/8", "example.com"}, std::nullopt, {}, {}, {}});
  panel_api::InviteState invite;
  DomainCommission record;
  record.tradeNo = "2027010100001";
  record.amount = 12.5;
  // The same record twice is enough to fill more than one row.
  invite.records = {record, record};
  invite.hasMore = true;
  CommissionRecordsSection records([] {});
  records.setState(invite);
  auto r = scene(R"(import QtQuick
import QtQuick.Controls
import Vusk.UiKit
ApplicationWindow {
  id: win
  required property QtObject editor
  required property QtObject records
  visible: true
  color: Theme.pageBackgroundColor
  Component.onCompleted: Theme.dark = false
  Row {
    anchors.fill: parent
    KeyValueEditor { width: parent.width / 2; height: parent.height; model: win.editor }
    CommissionRecordsSection { width: parent.width / 2; height: parent.height; model: win.records }
  }
  SideSheet {
    objectName: "sheet"
    content: SheetPageView {
      implicitWidth: 360
      type: "sideSheet"
      title: "Bypass domain"
      body: Component { EmptyStateText { text: "No data" } }
    }
  }
})",
                 {{"editor", QVariant::fromValue<QObject*>(&editor)},
                  {"records", QVariant::fromValue<QObject*>(&records)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  auto* window = qobject_cast<QQuickWindow*>(r.object.get());
  // The sheet is searched among the window's QObject children, as it is not looked up through the
  // items of the content.
  QObject* sheet = window->findChild<QObject*>(QStringLiteral("sheet"));
  ASSERT_TRUE(sheet);
  for (const QSize size : test::kWindowSizes) {
    // Resized while the sheet is closed, so it opens against the new right edge and height.
    window->resize(size);
    QMetaObject::invokeMethod(sheet, "open");
    // Before the slide has ended the sheet is still partly outside, and the check for the right
    // edge would fail.
    waitUntil([&] { return sheet->property("progress").toDouble() >= 1.0; });
    QCoreApplication::processEvents();
    const double w = sheet->property("width").toDouble();
    EXPECT_LE(w, 360);
    // The right edge is x + w: in a window 800 wide, a sheet of 360 would have to lie at x = 440.
    EXPECT_NEAR(sheet->property("x").toDouble() + w, size.width(), 0.5);
    EXPECT_DOUBLE_EQ(sheet->property("height").toDouble(), size.height());
    const QImage picture = test::grabAtSize(*window, size);
    test::saveViewShot(picture, QStringLiteral("controls-sheet"));
    QMetaObject::invokeMethod(sheet, "close");
    // The next size must start from a closed sheet; otherwise open would meet one that is still
    // sliding out.
    waitUntil([&] { return !sheet->property("visible").toBool(); });
  }
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::ui
