// The outbound-mode controls load offscreen without a warning, in a window, and act through
// their view-models when tapped: the current mode's segment calls nothing, another segment
// and the TUN segment call through, a pill emits its mode, the sheet's current row calls the
// mode change and closes, and the tile's paddings follow the window height.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include "core/controller_seams.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "screens/home/mode/outbound_mode.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/settings_control.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

// Notes each requested mode and also writes it into the container. The second part matters: the
// binding reads its mode from there, so without it a tap would be recorded but the controls would
// stay on the old mode.
struct RecordingModes final : OutboundModeControl {
  explicit RecordingModes(state::Container& c) : container(c) {}
  void changeOutboundMode(Mode mode) override {
    calls.push_back(mode);
    updatePatchClashConfig(container, modeCopyWith(mode));
  }
  state::Container& container;
  std::vector<Mode> calls;
};

using TunSwitch = test::RecordingSettingsControl;

// Stores the pointer as a plain QObject*, the type a QtObject property in QML takes, whatever the
// view-model's own class is.
QVariant outboundObj(QObject* o) { return QVariant::fromValue(o); }

// Loads one control at a time into a real window and taps it with mouse events, while the
// view-models and the recorded calls stay on the C++ side.
class OutboundModeQml : public ::testing::Test {
 protected:
  void SetUp() override {
    // This state is global to the process; starting from defaults keeps a mode chosen by another
    // test out of this one.
    globalAppState() = GlobalAppState{};
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Watching begins before anything is loaded, so warnings from the load itself are caught too.
    warnings.watch(engine);
  }
  // Nothing may warn while the controls are shown and tapped either.
  void TearDown() override {
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
  }
  // Loads the control into a shown window of that size.
  QQuickItem* show(const char* file, const QVariantMap& initial, QSize size = {400, 820}) {
    // The fixture's result owns the loaded object. The pointer returned from here is good only
    // until the next load or until the object is reset.
    loaded = test::loadQml(engine,
                           QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/") +
                                QLatin1String(file) + QStringLiteral(".qml")),
                           initial);
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    window.resize(size);
    // Sets the visual parent only, which puts the item into the window's scene; ownership stays
    // with the load result.
    item->setParentItem(window.contentItem());
    item->setWidth(qMin<qreal>(size.width() - 20, item->implicitWidth() > 0 ? 360 : 360));
    // Comes after the width, because the implicit height can depend on it, for example through
    // wrapped text.
    item->setHeight(item->implicitHeight());
    window.show();
    test::settle(50);
    return item;
  }
  // Clicks the item's centre in scene coordinates, so it tests what the window would really hit
  // there, including anything lying on top. The assertion leaves only this helper, not the calling
  // test.
  void tap(QQuickItem* target) {
    ASSERT_TRUE(target);
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    QCoreApplication::processEvents();
  }
  // Falls back to the whole window, because a part such as an opened sheet may be placed outside
  // the control's own tree.
  QQuickItem* find(QQuickItem* root, const QString& name) {
    QQuickItem* found = test::visualChild(root, name);
    if (!found) found = test::visualChild(window.contentItem(), name);
    return found;
  }

  // Members are destroyed from the bottom up: the loaded object goes before the window and the
  // engine, and the warning collector outlives the engine it watches.
  test::QmlWarningCollector warnings;
  state::Container container;
  RecordingModes modes{container};
  QQmlEngine engine;
  QQuickWindow window;
  test::QmlLoadResult loaded;
};

TEST_F(OutboundModeQml, TheCurrentSegmentCallsNothingTheOthersCallThrough) {
  OutboundModeBinding binding(container, modes);
  TunSwitch tun;
  HomeModeSegmentsModel segments(tun);
  QQuickItem* bar = show(
      "HomeModeSegments",
      {{"binding", outboundObj(&binding)}, {"segments", outboundObj(&segments)}, {"tunOn", false}});
  ASSERT_TRUE(bar);
  QQuickItem* rule = find(bar, "homeModeSegment_rule");
  QQuickItem* global = find(bar, "homeModeSegment_global");
  QQuickItem* tunSegment = find(bar, "homeModeSegment_tun");
  ASSERT_TRUE(rule && global && tunSegment);
  EXPECT_EQ(find(rule, "label")->property("text").toString(), "Rule");

  // Rule is the mode at the start, so this tap is on the current segment.
  tap(rule);
  EXPECT_TRUE(modes.calls.empty());
  tap(global);
  EXPECT_EQ(modes.calls, std::vector<Mode>{Mode::global});
  EXPECT_EQ(binding.mode(), Mode::global);
  tap(tunSegment);
  EXPECT_EQ(tun.tunRequests, std::vector<bool>{true});
  // The tap only asks for TUN. The switch follows the tunOn property, which nobody has changed
  // yet, so it must not flip by itself.
  EXPECT_FALSE(find(tunSegment, "tunSwitch")->property("checked").toBool());
  bar->setProperty("tunOn", true);
  EXPECT_TRUE(find(tunSegment, "tunSwitch")->property("checked").toBool());
  loaded.object.reset();  // the view goes before its view-models
}

TEST_F(OutboundModeQml, APillEmitsItsMode) {
  OutboundModeBinding binding(container, modes);
  QQuickItem* pills = show("PillModeSegments", {{"mode", "rule"}, {"modes", binding.modes()}});
  ASSERT_TRUE(pills);
  // The signal is declared in QML and has no C++ member to point to, so the spy finds it by its
  // text signature.
  QSignalSpy selected(pills, SIGNAL(select(QString)));
  tap(find(pills, "pillModeSegment_global"));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].toString(), "global");
}

// Unlike the segments, the sheet passes on a tap on the row that is already current, and closes as
// well.
TEST_F(OutboundModeQml, TheSheetsCurrentRowCallsTheModeChangeAndCloses) {
  QuickModeSheetPresenter sheet;
  BoardOutboundModeModel model(container, modes, sheet);
  QQuickItem* board =
      show("BoardOutboundMode", {{"model", outboundObj(&model)}, {"sheet", outboundObj(&sheet)}});
  ASSERT_TRUE(board);
  EXPECT_EQ(find(board, "actionTileSubtitle")->property("text").toString(), "Rule");

  tap(find(board, "actionTileTap"));
  ASSERT_TRUE(sheet.open());
  // Gives the sheet time to finish opening; a tap during the movement could miss the row.
  test::settle(400);
  QQuickItem* current = find(board, "modeSheetRow_rule");
  ASSERT_TRUE(current);
  tap(current);
  EXPECT_EQ(modes.calls, std::vector<Mode>{Mode::rule});
  EXPECT_FALSE(sheet.open());
  // The model and the presenter are locals and die at the end of this test, before the fixture's
  // members, so the view that uses them is destroyed here.
  loaded.object.reset();
}

// The step lies between two neighbouring heights: up to 690 the padding is 7, from 691 on it is
// 10.
TEST_F(OutboundModeQml, TheTilesPaddingsFollowTheWindowHeight) {
  for (const auto& [height, padding] : {std::pair{690, 7.0}, std::pair{691, 10.0}}) {
    QQuickItem* tile = show("ActionTile",
                            {{"icon", "swap_horiz_rounded"},
                             {"title", "Mode"},
                             {"subtitle", "Rule"},
                             {"trailingIcon", "keyboard_arrow_down_rounded"}},
                            QSize(400, height));
    ASSERT_TRUE(tile);
    EXPECT_EQ(tile->property("verticalPadding").toDouble(), padding) << height;
    loaded.object.reset();
  }
}

// The three controls together in light and dark (pictures written when VUSK_VIEW_SHOTS names
// a folder); the scene draws and nothing warns.
TEST_F(OutboundModeQml, TheControlsDrawInLightAndDark) {
  OutboundModeBinding binding(container, modes);
  TunSwitch tun;
  HomeModeSegmentsModel segments(tun);
  QuickModeSheetPresenter sheet;
  BoardOutboundModeModel board(container, modes, sheet);
  struct Look {
    bool dark;
    const char* language;
  };
  // Light last: the theme is left as it was; the language is put back afterwards.
  for (const Look look : {Look{true, "ru_RU"}, Look{true, "en_US"}, Look{false, "en_US"}}) {
    const bool dark = look.dark;
    // Set before the scene is loaded, so its texts are created in the turn's language.
    test::useTestLanguage(look.language);
    // The required properties must be given as initial values at load time. The scene sets
    // Theme.dark once it is complete, and since Theme is shared by the engine, the choice lasts
    // beyond the scene until the next turn changes it.
    const QByteArray scene = QByteArrayLiteral(R"(
import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home
Rectangle {
    id: root
    required property QtObject binding
    required property QtObject segments
    required property QtObject board
    required property QtObject sheet
    property bool darkLook: false
    width: 400
    height: 300
    color: Theme.pageBackgroundColor
    Component.onCompleted: Theme.dark = root.darkLook
    Column {
        anchors.centerIn: parent
        spacing: 16
        HomeModeSegments { binding: root.binding; segments: root.segments; tunOn: true }
        PillModeSegments { width: 300; mode: root.binding.mode; modes: root.binding.modes }
        BoardOutboundMode { width: 300; height: implicitHeight; model: root.board; sheet: root.sheet }
    }
}
)");
    loaded = test::loadQmlText(engine, scene,
                               {{"binding", outboundObj(&binding)},
                                {"segments", outboundObj(&segments)},
                                {"board", outboundObj(&board)},
                                {"sheet", outboundObj(&sheet)},
                                {"darkLook", dark}});
    ASSERT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
    root->setParentItem(window.contentItem());
    window.show();
    test::settle(50);
    // A fixed size, equal to the scene's own 400 x 300, keeps pictures from different turns
    // comparable.
    const QImage picture = test::grabAtSize(window, QSize(400, 300));
    test::saveViewShot(
        picture, QStringLiteral("mode-controls-%1-%2").arg(dark ? "dark" : "light", look.language));
    // Removes this turn's scene before the next one is loaded into the same window and, after the
    // last turn, before the local view-models go.
    loaded.object.reset();
  }
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::home
