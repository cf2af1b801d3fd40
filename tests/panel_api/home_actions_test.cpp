// The home screen's notice bell over notices loaded from the stand-in panel in both flavours
// (one run at a time, a failed load with nothing shown tells the user to retry), the end of the
// first-connect hint, and the link tiles that open only web links.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account_session_fixture.h"
#include "foundation/gate.h"
#include "foundation/toasts.h"
#include "panel_api/screen_actions/home_actions.h"
#include "panel_api/user_centre/notices.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "platform/shell.h"
#include "real_core_rig.h"

namespace vusk::panel_api {
namespace {

using testbed::Fault;

// Records the dialogs; the announcements stay open until the test closes them.
class HeldDialogs final : public RootNavigator {
 public:
  // Keeps its own reference to the gate in `gate`, because the next dialog replaces `closeGate`.
  // Opening `closeGate` therefore ends the latest dialog, and an earlier one still waits on its
  // own gate. The content is recorded and the gate set with no suspension between them, so a test
  // that sees a new entry in `shown` can use `closeGate` at once.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    auto gate = closeGate = std::make_shared<Gate>();
    co_await Gate::wait(gate);
    co_return std::nullopt;
  }
  std::vector<DialogContent> shown;
  std::shared_ptr<Gate> closeGate;
};

class HomeActionsTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    setToastHost(&toasts);
    navigator.mount(&dialogs);
    container->overrideValue(
        userCentreDepsProvider,
        UserCentreDeps{
            .sdk = &screenSdk, .refresher = &refresher, .prefs = prefs.get(), .clock = &clock});
    holderSource = std::make_unique<NoticesHolderSource>(*container);
  }
  void TearDown() override {
    // A test that stops early may leave a press suspended in an open dialog. Opening the gate lets
    // it go on while the fixture's members still exist. The pointer is null when no dialog was
    // shown.
    if (dialogs.closeGate) dialogs.closeGate->open();
    navigator.unmount(&dialogs);
    setToastHost(nullptr);
    AccountSessionTest::TearDown();
  }

  test::RecordingToasts toasts;
  HeldDialogs dialogs;
  GlobalNavigator navigator;
  test_fakes::FixtureSdkReadiness screenSdk{sdk};
  test_fakes::CountingRefresher refresher;
  std::unique_ptr<NoticesHolderSource> holderSource;
};

TEST_P(HomeActionsTest, TheBellPressedTwiceRunsTheAnnouncementsOnce) {
  panel.addNotice(
      {{"id", 1}, {"title", "Hidden"}, {"content", "x"}, {"show", 0}, {"created_at", 5}});
  panel.addNotice({{"id", 2}, {"title", "Open"}, {"content", "y"}, {"show", 1}, {"created_at", 7}});
  NoticeBellModel bell(*holderSource, navigator);

  auto first = startTask(bell.pressNow());
  // The flag is already up when `startTask` returns, before the load has finished, which is what
  // turns the second press away.
  EXPECT_TRUE(bell.busy());
  EXPECT_FALSE(test::awaitTask(bell.pressNow())) << "ignored while the first runs";
  ASSERT_TRUE(waitFor([&] { return !dialogs.shown.empty(); }));
  // By now the load is over and the dialog is open, so this shows that the busy time also covers
  // the wait for the dialog to close.
  bell.press();  // the control's own press, also ignored
  dialogs.closeGate->open();
  ASSERT_TRUE(waitFor([&] { return first->done; }));
  ASSERT_FALSE(first->error);
  // True means that this press ran; the ignored one above gave false.
  EXPECT_TRUE(first->value.value_or(false));
  EXPECT_FALSE(bell.busy());

  EXPECT_EQ(requests("/user/notice/fetch"), 1u) << "an empty list loads";
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].kind, QString::fromLatin1(kAnnouncementsDialogKind));
  const QVariantList shown = dialogs.shown[0].properties.value(QStringLiteral("notices")).toList();
  ASSERT_EQ(shown.size(), 1) << "only the visible notice";
  EXPECT_EQ(shown[0].toMap().value(QStringLiteral("title")).toString(), QStringLiteral("Open"));
  EXPECT_TRUE(toasts.shown.empty());

  // A later press with notices at hand opens them again without loading.
  auto again = startTask(bell.pressNow());
  // Waiting for the second entry also guarantees that `closeGate` is the new dialog's gate. The
  // first gate is already open, and opening it again would release nothing.
  ASSERT_TRUE(waitFor([&] { return dialogs.shown.size() == 2; }));
  dialogs.closeGate->open();
  ASSERT_TRUE(waitFor([&] { return again->done; }));
  EXPECT_EQ(requests("/user/notice/fetch"), 1u);
}

TEST_P(HomeActionsTest, AnEmptyListWithAFailingPanelAsksToRetry) {
  panel.setFault("/user/notice/fetch", Fault::json(500, "server error"));
  NoticeBellModel bell(*holderSource, navigator);
  // The result is true although the load fails: it tells that the press was carried out, not that
  // notices arrived. The task can be awaited directly because no dialog opens; a dialog would hold
  // it at its gate.
  EXPECT_TRUE(test::awaitTask(bell.pressNow()));
  EXPECT_EQ(requests("/user/notice/fetch"), 1u);
  ASSERT_EQ(toasts.shown.size(), 1u) << toasts.firstText();
  EXPECT_EQ(toasts.shown[0].kind, ToastKind::error);
  EXPECT_EQ(toasts.shown[0].text, QStringLiteral("Failed to load announcements, please retry"));
  EXPECT_TRUE(dialogs.shown.empty());

  // Loaded and empty: "No announcements", and no dialog either.
  panel.clearFault("/user/notice/fetch");
  // The failed load left the list empty, so this press loads again, and the different toast shows
  // that the new outcome was used.
  EXPECT_TRUE(test::awaitTask(bell.pressNow()));
  ASSERT_EQ(toasts.shown.size(), 2u);
  EXPECT_EQ(toasts.shown[1].text, QStringLiteral("No announcements"));
  EXPECT_EQ(toasts.shown[1].kind, ToastKind::info);
  EXPECT_TRUE(dialogs.shown.empty());
}

TEST_P(HomeActionsTest, ABellPressOnAPageClosedMeanwhileShowsNothing) {
  panel.addNotice({{"id", 2}, {"title", "Open"}, {"content", "y"}, {"show", 1}, {"created_at", 7}});
  NoticeBellModel bell(*holderSource, navigator);
  auto run = startTask(bell.pressNow());
  // The page goes away while the press is still running. The request is still made and the task
  // still ends, but its outcome is not shown.
  bell.setMounted(false);
  ASSERT_TRUE(waitFor([&] { return run->done; }));
  EXPECT_EQ(requests("/user/notice/fetch"), 1u);
  EXPECT_TRUE(dialogs.shown.empty());
  EXPECT_TRUE(toasts.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Flavours, HomeActionsTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

// --- links ---

class HttpLinkTest : public ::testing::Test {
 protected:
  // The opener is replaced for the whole process and captures this fixture, so TearDown has to
  // remove it before the fixture is destroyed.
  void SetUp() override {
    platform::setShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return launches;
    });
  }
  void TearDown() override { platform::setShellOpener({}); }
  std::vector<std::string> opened;
  bool launches = true;
};

TEST_F(HttpLinkTest, OnlyWebLinksReachTheBrowser) {
  struct Case {
    const char* link;
    bool opens;
  };
  const Case cases[] = {
      {"https://example.com/docs?a=1", true},
      {"HTTP://example.com/", true},
      {"mailto:help@example.com", false},
      {"tg://resolve?domain=x", false},
      {"ftp://example.com/file", false},
      {"example.com", false},
      {"", false},
      {"http://exa mple.com/", false},
      // A web link needs its host.
      {"http:///x", false},
      {"https:/docs", false},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so that the count below belongs to this link alone: 1 for an accepted
    // link, 0 for a refused one.
    opened.clear();
    EXPECT_EQ(openHttpLink(QString::fromUtf8(c.link)), c.opens) << c.link;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u) << c.link;
  }
  // The link passes the check and reaches the opener, yet the result is false, because it also
  // depends on the launch.
  launches = false;
  EXPECT_FALSE(openHttpLink(QStringLiteral("https://example.com/")));
}

// --- first-connect hint ---

class HintEndTest : public test::TempDirFixture {
 protected:
  // The app state outlives a single test, and the test below leaves a run time in it. Without the
  // reset, a later test could begin with a session that seems to be running.
  void SetUp() override { globalAppState().appState = AppState{}; }
  // Members are initialised in the order of declaration, so `shared` has to stay above `prefs`,
  // which is built from it.
  std::shared_ptr<SharedPreferences> shared = SharedPreferences::load(tempPath("prefs.json"));
  PreferencesStore prefs{shared};
  state::Container container;
  QString key = QString::fromLatin1(prefkey::kFirstConnectHintDone);
};

TEST_F(HintEndTest, ClosingTheHintStoresItAndAStartedSessionEndsIt) {
  FirstConnectHintModel hint(prefs, container);
  test::awaitTask(showFirstConnectHint(hint, prefs, container));
  ASSERT_TRUE(hint.showing());
  EXPECT_EQ(hint.pulseMs(), 1400);

  test::awaitTask(hint.markFirstConnectHintDone());
  EXPECT_FALSE(hint.showing());
  EXPECT_EQ(hint.animationResets(), 1);
  EXPECT_TRUE(test::awaitTask(prefs.prefsGetBool(key)));
  // Not showing: nothing more happens.
  test::awaitTask(hint.markFirstConnectHintDone());
  // Still 1: the second call finds the hint hidden and returns without another reset.
  EXPECT_EQ(hint.animationResets(), 1);

  // A second page whose hint shows (the key removed) ends it when a session starts.
  test::awaitTask(prefs.prefsRemove(key));
  // This model reads the same preferences, so it would stay hidden if the key stored by the first
  // one were still there.
  FirstConnectHintModel other(prefs, container);
  test::awaitTask(showFirstConnectHint(other, prefs, container));
  ASSERT_TRUE(other.showing());
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1000));
  // Hiding happens within the state change itself, so it can be checked at once. Storing the key
  // is a task nobody awaits here, so the next check polls for it, for up to 5000 ms.
  EXPECT_FALSE(other.showing());
  ASSERT_TRUE(test::waitFor([&] { return test::awaitTask(prefs.prefsGetBool(key)); }, 5000));
}

}  // namespace
}  // namespace vusk::panel_api
