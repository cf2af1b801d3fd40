// The outbound-mode controls' view-models: the binding that follows only the mode and hands
// a change to the controller (never for the mode in force), the TUN segment's tap, and the
// mode tile with its sheet (marks fixed when it opens, the current row still calling).

#include "screens/home/mode/outbound_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/controller_seams.h"
#include "state/app_holders.h"
#include "state/clash_patch.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/settings_control.h"

namespace vusk::screens::home {
namespace {

// The controller's mode change as far as the screen sees it: the mode written to the
// overrides (through the one write path), every call kept.
struct PatchWritingModes final : OutboundModeControl {
  explicit PatchWritingModes(state::Container& c) : container(c) {}
  void changeOutboundMode(Mode mode) override {
    calls.push_back(mode);
    // The write is finished before this returns, so a test may read the binding's mode or the
    // tile's subtitle on its next line. With write off the call is only recorded and the mode in
    // force stays as it was.
    if (write) updatePatchClashConfig(container, modeCopyWith(mode));
  }
  state::Container& container;
  bool write = true;
  std::vector<Mode> calls;
};

using TunSwitch = test::RecordingSettingsControl;

class OutboundMode : public ::testing::Test {
 protected:
  // The app state is reached through a global function and outlives a test, so a fresh one is set
  // here; otherwise a mode left by one test would be in force at the start of the next.
  void SetUp() override { globalAppState() = GlobalAppState{}; }
  void setPatch(const std::function<void(ClashConfig&)>& edit) {
    // The callback gets the overrides as const, so the edit works on a copy and the whole copy is
    // returned; fields the edit doesn't name keep their values.
    updatePatchClashConfig(container, [&](const ClashConfig& c) {
      ClashConfig next = c;
      edit(next);
      return std::optional(next);
    });
  }
  // Picks out the mode and TUN lines in the order they were logged, so the tests can compare whole
  // lists and other log output can't upset them.
  QStringList modeLines() const {
    QStringList out;
    for (const QString& l : logs.lines())
      if (l.contains(QStringLiteral("模式")) || l.contains(QStringLiteral("TUN ->"))) out << l;
    return out;
  }

  test::LogCapture logs;
  // Must stay above modes, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  state::Container container;
  PatchWritingModes modes{container};
};

TEST_F(OutboundMode, TheModeInForceCallsNothingAnotherIsLoggedAndHandedOn) {
  OutboundModeBinding binding(container, modes);
  EXPECT_EQ(binding.mode(), Mode::rule);
  int rebuilds = 0;
  QObject::connect(&binding, &OutboundModeBinding::modeChanged, [&] { ++rebuilds; });

  // Rule is in force by default. Both forms of change, by enum and by name, have to stop before
  // the controller call and before the log line.
  binding.change(Mode::rule);
  binding.change(QStringLiteral("rule"));
  EXPECT_TRUE(modes.calls.empty());
  EXPECT_TRUE(modeLines().isEmpty());

  // "global" differs from rule, so it gives one call, one log line and, as the fake writes at
  // once, one modeChanged.
  binding.change(QStringLiteral("global"));
  EXPECT_EQ(modes.calls, std::vector<Mode>{Mode::global});
  EXPECT_EQ(modeLines(),
            QStringList{QString::fromUtf8(
                "[board_outbound_mode] [OutboundModeBinding] 切换模式到: Mode.global")});
  EXPECT_EQ(binding.mode(), Mode::global);
  EXPECT_EQ(rebuilds, 1);

  // Other changes of the overrides do not rebuild the control.
  setPatch([](ClashConfig& c) { c.allowLan = true; });
  setPatch([](ClashConfig& c) { c.tun.enable = true; });
  // Both edits went through the same overrides as the mode, but it was global before and after, so
  // the count stays at 1.
  EXPECT_EQ(rebuilds, 1);
  // A change made elsewhere shows here.
  setPatch([](ClashConfig& c) { c.mode = Mode::direct; });
  EXPECT_EQ(binding.mode(), Mode::direct);
  EXPECT_EQ(binding.modeNameText(), "direct");
  EXPECT_EQ(rebuilds, 2);

  // A name that is no mode is dropped. The one recorded call is still the global one, because
  // direct came in through setPatch and not through the controller.
  binding.change(QStringLiteral("bogus"));
  EXPECT_EQ(modes.calls.size(), 1u);
}

TEST_F(OutboundMode, TwoQuickTapsCallTwiceAndTheLastWins) {
  modes.write = false;  // neither change has reached the overrides yet
  OutboundModeBinding binding(container, modes);
  // Nothing is written, so rule stays in force for both taps: global is compared with rule, then
  // direct with rule, and both go through.
  binding.change(Mode::global);
  binding.change(Mode::direct);
  EXPECT_EQ(modes.calls, (std::vector<Mode>{Mode::global, Mode::direct}));
  // Plays the delayed writes in the order of the calls: global lands first and direct replaces it.
  for (Mode m : modes.calls) updatePatchClashConfig(container, modeCopyWith(m));
  EXPECT_EQ(binding.mode(), Mode::direct);
}

TEST_F(OutboundMode, TheTunSegmentAsksForTheOppositeOfWhatItShows) {
  TunSwitch tun;
  HomeModeSegmentsModel segments(tun);
  // The argument is the state on show, not the one wanted: false records a request for true, and
  // true one for false.
  segments.tapTun(false);
  segments.tapTun(true);
  EXPECT_EQ(tun.tunRequests, (std::vector<bool>{true, false}));
  EXPECT_EQ(modeLines(), (QStringList{"[board_outbound_mode] [HomeModeSegments] TUN -> true",
                                      "[board_outbound_mode] [HomeModeSegments] TUN -> false"}));
}

TEST_F(OutboundMode, LabelsIconsAndTextForms) {
  // The sheet and the pills have separate icon sets. They agree only for global ("public"), so the
  // rule and direct rows are the ones that would reveal a mix-up.
  struct Case {
    Mode mode;
    const char* label;
    const char* sheetIcon;
    const char* pillIcon;
    const char* text;
  };
  const Case cases[] = {
      {Mode::rule, "Rule", "auto_awesome", "call_split_rounded", "Mode.rule"},
      {Mode::global, "Global", "public", "public", "Mode.global"},
      {Mode::direct, "Direct", "bolt_outlined", "arrow_forward_rounded", "Mode.direct"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modeLabel(c.mode), c.label);
    EXPECT_EQ(modeIcon(ModeIconSet::sheet, c.mode), c.sheetIcon);
    EXPECT_EQ(modeIcon(ModeIconSet::pills, c.mode), c.pillIcon);
    EXPECT_EQ(modeTextForm(c.mode), c.text);
    // Name and mode must convert both ways without loss, since QML hands modes over as names.
    EXPECT_EQ(modeFromName(modeName(c.mode)), c.mode);
  }
  // The lookup is case-sensitive: "rule" is a name, while "Rule" is only a label and gives no
  // mode.
  EXPECT_FALSE(modeFromName("Rule"));
}

TEST_F(OutboundMode, TheSheetsCurrentRowStillCallsAndTheSheetCloses) {
  QuickModeSheetPresenter sheet;
  BoardOutboundModeModel tile(container, modes, sheet);
  // The tile only asks for the sheet to close; this connection is what carries the request to the
  // presenter and so lets the pending openSheet task finish.
  QObject::connect(&tile, &BoardOutboundModeModel::closeSheetRequested, &sheet,
                   &QuickModeSheetPresenter::close);
  EXPECT_EQ(tile.title(), "Mode");
  EXPECT_EQ(tile.subtitle(), "Rule");

  // The task stays pending while the sheet is up, so it is started and held here, and its done
  // flag is read after the sheet has closed.
  StartedPtr<bool> opened = startTask(tile.openSheet());
  EXPECT_TRUE(sheet.open());
  EXPECT_EQ(sheet.title(), "Mode");
  EXPECT_EQ(sheet.topCornerRadius(), 24);
  const QVariantList rows = tile.sheetRows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toMap()["mode"], "rule");
  EXPECT_EQ(rows[0].toMap()["current"], true);
  EXPECT_EQ(rows[1].toMap()["label"], "Global");
  EXPECT_EQ(rows[1].toMap()["current"], false);

  // Unlike OutboundModeBinding::change, pickRow makes no comparison with the mode in force: rule
  // picked under rule is still logged and handed on.
  tile.pickRow(QStringLiteral("rule"));
  EXPECT_EQ(modes.calls, std::vector<Mode>{Mode::rule}) << "also the mode in force";
  EXPECT_EQ(modeLines(), QStringList{QString::fromUtf8(
                             "[board_outbound_mode] [BoardOutboundMode] 切换模式到: Mode.rule")});
  EXPECT_FALSE(sheet.open());
  EXPECT_TRUE(opened->done);

  // The marks are those of the mode when the sheet opened.
  opened = startTask(tile.openSheet());
  tile.pickRow(Mode::global);
  EXPECT_EQ(tile.subtitle(), "Global");
  // Row 0 is rule. It keeps its mark although the subtitle, read from the live mode, already says
  // Global.
  EXPECT_EQ(tile.sheetRows()[0].toMap()["current"], true);
  EXPECT_TRUE(opened->done);
}

TEST_F(OutboundMode, InDirectModeNoRowIsMarked) {
  // The sheet has rows for rule and global only, so direct leaves both unmarked while the subtitle
  // still names it.
  setPatch([](ClashConfig& c) { c.mode = Mode::direct; });
  QuickModeSheetPresenter sheet;
  BoardOutboundModeModel tile(container, modes, sheet);
  EXPECT_EQ(tile.subtitle(), "Direct");
  StartedPtr<bool> opened = startTask(tile.openSheet());
  for (const QVariant& row : tile.sheetRows()) EXPECT_EQ(row.toMap()["current"], false);
  // Closing without a pick finishes the task just as a pick does, but no mode change is asked for.
  sheet.close();
  EXPECT_TRUE(opened->done);
  EXPECT_TRUE(modes.calls.empty());
}

TEST_F(OutboundMode, ASheetStillOpenEndsWithItsPresenter) {
  // Held by pointer so that the presenter can be destroyed while the task is still waiting on it.
  auto sheet = std::make_unique<QuickModeSheetPresenter>();
  BoardOutboundModeModel tile(container, modes, *sheet);
  StartedPtr<bool> opened = startTask(tile.openSheet());
  EXPECT_FALSE(opened->done);
  // Destroying the presenter has to finish the task, or whoever awaits it would wait for ever. The
  // tile was built on this presenter and must open no sheet after this line.
  sheet.reset();
  EXPECT_TRUE(opened->done);
}

}  // namespace
}  // namespace vusk::screens::home
