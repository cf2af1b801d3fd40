// The load-failed view's reason and its Retry that runs once at a time, and the compact-window
// tab's look and chevron.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/controller_actions.h"
#include "foundation/clock.h"
#include "foundation/error_text.h"
#include "foundation/state/state_container.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "ui_kit/views/compact_toggle_tab.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::ui {
namespace {

using namespace std::chrono_literals;

// Tests the view models and their helper functions directly, with no QML engine. Small fakes take
// the place of the connectivity probe, the support chat and the window, and record what the models
// ask of them. Retries and probes are coroutines that stop at a delay on a virtual clock, so a
// test can look at the state in between, advance the clock, and then let spinUntil() run the event
// loop until the model has caught up.
template <class F>
bool spinUntil(F done) {
  vusk::test::waitUntil(done, 1000);
  // Evaluated once more after the wait, so a condition that is still unmet at the 1000 ms limit
  // comes back as false and fails the caller's check.
  return done();
}

// Answers with a preset verdict after 100 virtual milliseconds. It holds the clock by reference,
// so the clock has to be declared before it.
struct HintProbe : LoadFailedProbe {
  Clock& clock;
  NetVerdict verdict = NetVerdict::serverReachable;
  int runs = 0;
  explicit HintProbe(Clock& c) : clock(c) {}
  QCoro::Task<NetVerdict> probeConnectivity() override {
    // Counted before the delay, so the number tells how many probes were started, not how many
    // have answered.
    ++runs;
    co_await clock.delay(100ms);
    co_return verdict;
  }
  std::optional<QString> hintFor(NetVerdict v) const override {
    // Only offline has a hint; with the default verdict the view keeps its own reason.
    if (v == NetVerdict::offline) return QStringLiteral("The network looks offline");
    return std::nullopt;
  }
};

struct Chat : SupportChat {
  bool available = false;
  int opened = 0;
  bool isCustomerServiceAvailable() const override { return available; }
  void openSupportChat() override { ++opened; }
};

TEST(LoadFailedReason, HintThenFriendlyTextForTechnicalErrorsElseTheText) {
  const QString technical = QStringLiteral("SocketException: Connection refused (errno=111)");
  EXPECT_EQ(loadFailedReason(technical, std::nullopt), friendlyErrorText(technical));
  // Without this, the check above would also pass if the friendly text were just the technical
  // text handed back.
  EXPECT_NE(loadFailedReason(technical, std::nullopt), technical);
  EXPECT_EQ(loadFailedReason(QStringLiteral("Plan not found"), std::nullopt),
            QStringLiteral("Plan not found"));
  EXPECT_EQ(loadFailedReason(technical, QStringLiteral("offline")), QStringLiteral("offline"));
  // A hint that is present but empty counts as no hint, so the reason never turns blank.
  EXPECT_EQ(loadFailedReason(QStringLiteral("Plan not found"), QString()),
            QStringLiteral("Plan not found"));
}

TEST(LoadFailedView, TheProbeStartsWithTheViewAndItsHintReplacesTheReason) {
  VirtualClock clock;
  HintProbe probe(clock);
  probe.verdict = NetVerdict::offline;
  LoadFailedViewModel model(QStringLiteral("Plans"), QStringLiteral("Plan not found"), {}, &probe);
  // Attached after the constructor has started the probe, so the single signal counted at the end
  // is the one for the verdict.
  QSignalSpy changed(&model, &LoadFailedViewModel::changed);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(model.reason(), QStringLiteral("Plan not found"));
  clock.advance(100ms);
  EXPECT_TRUE(spinUntil([&] { return model.probeDone(); }));
  EXPECT_EQ(model.reason(), QStringLiteral("The network looks offline"));
  EXPECT_EQ(changed.count(), 1);
}

// An error that already names its cause (an error-code note, the sign-in request) starts no
// probe; any other text does.
TEST(LoadFailedView, TheProbeRunsOnlyForAnErrorThatDoesNotNameItsCause) {
  // Error codes are recognised in both English and Chinese wording, and the sign-in text is taken
  // from userMessage() so that it matches whatever wording is in force.
  const struct {
    QString error;
    bool probes;
  } cases[] = {
      {QStringLiteral("Order failed (code: 4001)"), false},
      {QStringLiteral("下单失败（错误码：500）"), false},
      {userMessage("loginFirst", "Please log in first"), false},
      {QStringLiteral("Plan not found"), true},
      {QStringLiteral("SocketException: Connection refused"), true},
  };
  for (const auto& c : cases) {
    VirtualClock clock;
    HintProbe probe(clock);
    probe.verdict = NetVerdict::offline;
    LoadFailedViewModel model(QStringLiteral("Plans"), c.error, {}, &probe);
    clock.advance(100ms);
    // probeDone() has to become true even where no probe is started, so a caller can wait for it
    // in either case.
    EXPECT_TRUE(spinUntil([&] { return model.probeDone(); })) << c.error.toStdString();
    EXPECT_EQ(probe.runs, c.probes ? 1 : 0) << c.error.toStdString();
    // Compares two booleans, so it fails both when a hint is missing and when one shows up for an
    // error that should not be probed.
    EXPECT_EQ(model.reason() == QStringLiteral("The network looks offline"), c.probes)
        << c.error.toStdString();
  }
}

// A view removed before its probe answers takes no verdict.
TEST(LoadFailedView, AVerdictAfterTheViewWentIsDropped) {
  VirtualClock clock;
  HintProbe probe(clock);
  probe.verdict = NetVerdict::offline;
  // Held by pointer so that it can be destroyed while the probe and the clock it uses live on.
  auto model = std::make_unique<LoadFailedViewModel>(QStringLiteral("Plans"),
                                                     QStringLiteral("Plan not found"),
                                                     LoadFailedViewModel::RetryCallback{}, &probe);
  EXPECT_EQ(probe.runs, 1);
  model.reset();
  // Resumes the probe after its model is gone. There is nothing left to compare: the test passes
  // if the late answer touches no destroyed object.
  clock.advance(100ms);
  QCoreApplication::processEvents();
}

TEST(LoadFailedView, RetryPressedTwiceRunsOnceAndAFailureLeavesItReady) {
  VirtualClock clock;
  int calls = 0;
  bool fail = false;
  LoadFailedViewModel model(QStringLiteral("Plans"), QStringLiteral("x"),
                            [&]() -> QCoro::Task<void> {
                              ++calls;
                              co_await clock.delay(500ms);
                              // The flag is read after the delay, so its value when the clock is
                              // advanced decides the outcome, not its value when the retry starts.
                              if (fail) throw std::runtime_error("still down");
                            });
  model.retry();
  // Comes while the first run still waits on the clock, so it must return without calling the
  // callback again.
  model.retry();
  EXPECT_TRUE(model.busy());
  EXPECT_EQ(calls, 1);
  clock.advance(500ms);
  EXPECT_TRUE(spinUntil([&] { return !model.busy(); }));
  EXPECT_EQ(calls, 1);

  fail = true;
  // retryLoad() hands the task to the caller, who sees the exception; retry() below fails in the
  // same way, yet nothing reaches the test.
  auto run = model.retryLoad();
  clock.advance(500ms);
  EXPECT_THROW(test::awaitTask(std::move(run)), std::runtime_error) << "the failure is passed on";
  EXPECT_FALSE(model.busy());
  model.retry();
  // One call from the first pair of presses, one from retryLoad() and one from this retry() make
  // three.
  EXPECT_EQ(calls, 3) << "ready for the next Retry";
  clock.advance(500ms);
  EXPECT_TRUE(spinUntil([&] { return !model.busy(); }));
}

TEST(LoadFailedView, SupportOnlyWhenAChatIsConfigured) {
  Chat chat;
  LoadFailedViewModel none(QStringLiteral("t"), QStringLiteral("e"), {}, nullptr, &chat);
  EXPECT_FALSE(none.supportAvailable());
  // openSupport() checks the availability itself, so a call that does not come from a visible
  // button is harmless too.
  none.openSupport();
  EXPECT_EQ(chat.opened, 0);
  // Changed after the model was built: the model asks the chat each time and keeps no copy of the
  // answer.
  chat.available = true;
  EXPECT_TRUE(none.supportAvailable());
  none.openSupport();
  EXPECT_EQ(chat.opened, 1);
  EXPECT_EQ(none.retryLabel(), QStringLiteral("Retry"));
  EXPECT_EQ(none.supportLabel(), QStringLiteral("Support"));
}

TEST(CompactToggleTab, LookUnderThePointerAndTheChevronByLayout) {
  // The last number is the icon size, which iconSize() returns further down: 13 at rest, 16 under
  // the pointer.
  EXPECT_EQ(compactTabLook(false), (CompactTabLook{0.07, 0.5, 13}));
  EXPECT_EQ(compactTabLook(true), (CompactTabLook{0.16, 0.85, 16}));
  state::Container container;
  container.holder(holders::viewSizeProvider).set(ViewSize{900, 680});
  CompactToggleTabModel tab(container, nullptr);
  EXPECT_FALSE(tab.pointsRight());
  const QString left = tab.iconText();
  // The tab already exists, so it must follow the provider: 900x680 is the wide layout and points
  // left, 400x820 the compact one and points right.
  container.holder(holders::viewSizeProvider).set(ViewSize{400, 820});
  EXPECT_TRUE(tab.pointsRight());
  EXPECT_NE(tab.iconText(), left);
  EXPECT_FALSE(tab.iconFamily().isEmpty());
  QSignalSpy changed(&tab, &CompactToggleTabModel::changed);
  tab.setHovered(true);
  // Setting the same value again must not signal, which keeps the count at one.
  tab.setHovered(true);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(tab.iconSize(), 16);
  tab.tap();
  EXPECT_EQ(tab.toggles(), 0) << "no toggle wired: a tap does nothing";
}

TEST(CompactToggleTab, ATapTogglesTheWindowBetweenCompactAndWide) {
  state::Container container;
  QSizeF size(900, 680);
  std::vector<QSizeF> sizes;
  CompactWindowToggle::Hooks h;
  h.windowSize = [&]() -> QCoro::Task<QSizeF> { co_return size; };
  h.setSize = [&](QSizeF s) -> QCoro::Task<void> {
    sizes.push_back(s);
    // Stores the new size so that the next windowSize() reports it: the first tap reads 900x680
    // and sets 400x820, the second reads 400x820 and sets 900x680.
    size = s;
    co_return;
  };
  CompactWindowToggle toggle(h);
  CompactToggleTabModel tab(container, &toggle);
  tab.tap();
  // The toggle works through coroutines, so the second tap waits until the first has changed the
  // size it will read.
  EXPECT_TRUE(spinUntil([&] { return sizes.size() == 1; }));
  tab.tap();
  EXPECT_TRUE(spinUntil([&] { return sizes.size() == 2; }));
  EXPECT_EQ(sizes, (std::vector<QSizeF>{QSizeF(400, 820), QSizeF(900, 680)}));
  EXPECT_EQ(tab.toggles(), 2);
}

}  // namespace
}  // namespace vusk::ui
