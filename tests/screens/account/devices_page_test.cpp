// The signed-in devices page against the stand-in panel in both flavours: the rows it lays out
// (online card, notices, the sign-out-all row, this device first), the sign-out of twelve other
// devices in batches of five with failures tallied, and an xboard list in which this device
// cannot be found.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "account_session_fixture.h"
#include "foundation/toasts.h"
#include "panel/board_config.h"
#include "panel/token_manager.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "screens/account/devices/devices_page.h"
#include "screens/account/devices/kick_others_dialog.h"
#include "support/log_capture.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using panel_api::kAccountEmail;
using testbed::Fault;
using testbed::Flavour;

// Answers dialogs by kind; records every dialog it was asked to show.
class AnsweringNavigator : public RootNavigator {
 public:
  // Records the request, then answers at once from the table. A kind with no entry returns an
  // empty optional, as when a dialog closes without an answer, so a test that expects a
  // confirmation has to fill the table before it starts the action.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    const auto it = answers.find(content.kind);
    if (it == answers.end()) co_return std::nullopt;
    co_return std::optional<QVariant>(it->second);
  }
  std::map<QString, QVariant> answers;
  // Stays empty when an action stops before asking, which a test below uses as its proof.
  std::vector<DialogContent> shown;
};

// Runs each test once per panel flavour. The page takes its collaborators from the container as
// raw pointers to members here, so a page model must not outlive the test body.
class DevicesPageTest : public panel_api::AccountSessionTest {
 protected:
  // The base comes first: the sdk, container, prefs and clock used below are its own. The override
  // has to be in place before a test builds its page.
  void SetUp() override {
    AccountSessionTest::SetUp();
    test::useTestLanguage("en");
    v2 = GetParam() == Flavour::V2Board;
    screenSdk = std::make_unique<panel_api::test_fakes::FixtureSdkReadiness>(sdk);
    container->overrideValue(panel_api::userCentreDepsProvider,
                             panel_api::UserCentreDeps{.sdk = screenSdk.get(),
                                                       .refresher = &refresher,
                                                       .prefs = prefs.get(),
                                                       .clock = &clock});
    GlobalNavigator::instance().mount(&navigator);
    boardConfig = std::make_unique<board::BoardConfig>(
        nullptr, clock, v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"),
        QStringLiteral("/api/v1"));
    board::setProcessBoardConfig(boardConfig.get());
  }
  // The navigator and the board configuration are registered process-wide, so both registrations
  // are withdrawn before the configuration is freed; otherwise the process would keep a pointer to
  // a dead object. The base goes last, as it owns what the rest was built on.
  void TearDown() override {
    GlobalNavigator::instance().unmount(&navigator);
    board::setProcessBoardConfig(nullptr);
    boardConfig.reset();
    test::resetTestLanguage();
    AccountSessionTest::TearDown();
  }

  // Signs this device in again with a user agent that carries the install id.
  void signInWithDeviceTag() {
    // Read through the same prefs that the page was given, so the tag matches the id the page
    // looks for.
    const QString id = test::awaitTask(board::installId(*prefs));
    // Drops the untagged session from the set-up, which would otherwise show up as one more device
    // and upset the row counts.
    panel.revokeSessions(kAccountEmail);
    const std::string auth = panel.issueAuth(
        kAccountEmail, "TolviClient/v1 (Windows 11 Pro; id=" + id.toStdString() + ")");
    test::awaitTask(sdk.tokenManager()->saveToken(QString::fromStdString(auth)));
  }
  // Each device gets a well-formed tag of its own: the ids run 00001000, 00001001 and so on, eight
  // characters each, up to 00001011 for twelve devices.
  void addOtherDevices(int n) {
    for (int i = 0; i < n; ++i)
      panel.issueAuth(kAccountEmail, "Other/" + std::to_string(i) + " (Linux; id=0000" +
                                         std::to_string(1000 + i) + ")");
  }
  // Returns copies in display order. They don't follow a reload, so a test asks again after each
  // action.
  std::vector<QVariantMap> rowsOf(const DevicesScreenModel& page, const QString& kind) {
    std::vector<QVariantMap> out;
    for (const QVariantMap& r : page.rows()->rows())
      if (r.value("kind").toString() == kind) out.push_back(r);
    return out;
  }

  bool v2 = false;
  std::unique_ptr<panel_api::test_fakes::FixtureSdkReadiness> screenSdk;
  panel_api::test_fakes::CountingRefresher refresher;
  AnsweringNavigator navigator;
  std::unique_ptr<board::BoardConfig> boardConfig;
};

// Three sessions are expected, this device and the two others. The current one comes first and is
// the row without a sign-out of its own.
TEST_P(DevicesPageTest, LaysOutThisDeviceFirstWithTheFlavoursNotices) {
  signInWithDeviceTag();
  addOtherDevices(2);
  DevicesScreenModel page(*container, clock);
  EXPECT_EQ(page.content(), "loading");
  test::awaitTask(page.flows().fetchDeviceSessions(false));
  ASSERT_EQ(page.content(), "list");

  const auto& rows = page.rows()->rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].value("kind").toString(), "online");
  EXPECT_TRUE(rowsOf(page, "warning").empty()) << "every session is identified";
  EXPECT_EQ(rowsOf(page, "note").size(), v2 ? 1u : 0u) << "the delay note is v2board's";
  const auto kickAll = rowsOf(page, "kickOthers");
  ASSERT_EQ(kickAll.size(), 1u);
  EXPECT_TRUE(kickAll[0].value("enabled").toBool());
  const auto sessions = rowsOf(page, "session");
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_TRUE(sessions[0].value("thisDevice").toBool());
  EXPECT_EQ(sessions[0].value("trailing").toString(), "current");
  EXPECT_EQ(sessions[0].value("title").toString(), "Windows 11 Pro");
  EXPECT_EQ(sessions[1].value("trailing").toString(), "kick");
}

TEST_P(DevicesPageTest, TwelveOtherDevicesGoInBatchesOfFiveFiveTwoWithFailuresTallied) {
  signInWithDeviceTag();
  addOtherDevices(12);
  DevicesScreenModel page(*container, clock);
  test::awaitTask(page.flows().fetchDeviceSessions(false));
  ASSERT_EQ(rowsOf(page, "session").size(), 13u);

  // Two of the twelve calls are refused; every call takes a while, so the batches show.
  Fault refused = Fault::json(500, "busy");
  // The refusal is used up after two calls; the delayed success set on the bare path serves the
  // other ten.
  refused.times = 2;
  refused.delay = 150ms;
  panel.setFault(panel.apiPath("/user/removeActiveSession"), refused);
  panel.setFault("/user/removeActiveSession", Fault::delayed(150ms));
  // Confirmed without the tick, so the subscription reset isn't requested.
  navigator.answers[QString::fromLatin1(panel_api::kKickOthersDialogKind)] =
      QVariantMap{{"confirmed", true}, {"checked", false}};
  test::ToastCapture toasts;
  test::awaitTask(page.flows().signOutOtherDevicesAction());

  const auto calls = panel.log().forPath("/user/removeActiveSession");
  ASSERT_EQ(calls.size(), 12u);
  // Exactly five shows two things: the limit holds, and the calls within a batch really overlap.
  EXPECT_EQ(panel.peakConcurrent("/user/removeActiveSession"), 5);
  std::vector<std::chrono::system_clock::time_point> sent;
  for (const auto& c : calls) sent.push_back(c.at);
  // After sorting, the indexes name the batches: 0 to 4, 5 to 9, and 10 to 11.
  std::sort(sent.begin(), sent.end());
  // Each call takes 150 ms and a batch waits for the one before it, so neighbouring batches start
  // at least about 150 ms apart, while calls in one batch start almost together. The 120 ms mark
  // lies between the two and leaves some room for timer jitter.
  EXPECT_LT(sent[4] - sent[0], 120ms);
  EXPECT_GE(sent[5] - sent[4], 120ms);
  EXPECT_LT(sent[9] - sent[5], 120ms);
  EXPECT_GE(sent[10] - sent[9], 120ms);
  EXPECT_LT(sent[11] - sent[10], 120ms);
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].text, "Signed out 10, 2 failed");
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  EXPECT_EQ(rowsOf(page, "session").size(), 3u) << "reloaded: this device and the two kept";
}

TEST_P(DevicesPageTest, AnUntaggedXboardListWarnsAndOffersNoSignOutOfAll) {
  addOtherDevices(2);  // this device's own session carries no install id
  DevicesScreenModel page(*container, clock);
  test::awaitTask(page.flows().fetchDeviceSessions(false));
  ASSERT_EQ(page.content(), "list");
  // Here the panel sends the current flag itself, so the absent tag costs nothing and the row for
  // signing out all the others stays.
  if (v2) {
    EXPECT_TRUE(rowsOf(page, "warning").empty()) << "the panel marks this device itself";
    EXPECT_EQ(rowsOf(page, "kickOthers").size(), 1u);
    return;
  }
  ASSERT_EQ(rowsOf(page, "warning").size(), 1u);
  EXPECT_TRUE(rowsOf(page, "warning")[0].value("text").toString().contains("can't be identified"));
  EXPECT_TRUE(rowsOf(page, "kickOthers").empty());
  // No session is known to be this device, so none is marked current and every one can be signed
  // out singly, this device's own included.
  for (const QVariantMap& r : rowsOf(page, "session"))
    EXPECT_EQ(r.value("trailing").toString(), "kick");
  // Calls the action directly, past the row that isn't offered. It has to stop by itself, before
  // any dialog or request.
  test::awaitTask(page.flows().signOutOtherDevicesAction());
  EXPECT_TRUE(navigator.shown.empty());
  EXPECT_EQ(requests("/user/removeActiveSession"), 0u);
}

TEST_P(DevicesPageTest, AnOlderSignInOfThisDeviceIsOfferedButLeftByTheSignOutOfOthers) {
  const QString id = test::awaitTask(board::installId(*prefs));
  const std::string ua = "TolviClient/v1 (Windows 11 Pro; id=" + id.toStdString() + ")";
  // Leaves just the two sign-ins made here for this installation. The second one's token is saved,
  // so it is the session in use and the first becomes the old one.
  panel.revokeSessions(kAccountEmail);
  panel.issueAuth(kAccountEmail, ua);  // an earlier sign-in of this installation
  test::awaitTask(
      sdk.tokenManager()->saveToken(QString::fromStdString(panel.issueAuth(kAccountEmail, ua))));
  addOtherDevices(1);
  DevicesScreenModel page(*container, clock);
  test::awaitTask(page.flows().fetchDeviceSessions(false));
  const auto sessions = rowsOf(page, "session");
  ASSERT_EQ(sessions.size(), 3u);
  EXPECT_EQ(sessions[0].value("trailing").toString(), "current");
  // Adds up the comparison, counting 1 for each row marked as an older sign-in of this device.
  int old = 0;
  for (const QVariantMap& r : sessions) old += r.value("trailing").toString() == "oldSameDevice";
  EXPECT_EQ(old, 1);

  navigator.answers[QString::fromLatin1(panel_api::kKickOthersDialogKind)] =
      QVariantMap{{"confirmed", true}, {"checked", false}};
  test::ToastCapture toasts;
  test::awaitTask(page.flows().signOutOtherDevicesAction());
  // Of the three sessions, the current one and the older one from the same installation are both
  // skipped.
  EXPECT_EQ(requests("/user/removeActiveSession"), 1u) << "only the other device";
  EXPECT_EQ(toasts.texts(), QStringList{"Signed out 1 devices"});
}

TEST_P(DevicesPageTest, TheSignOutDialogOnTheAppsNavigatorCarriesTheResetTick) {
  signInWithDeviceTag();
  addOtherDevices(2);
  DevicesScreenModel page(*container, clock);
  test::awaitTask(page.flows().fetchDeviceSessions(false));
  ui::RootNavigatorState dialogs;
  installDevicesDialogs(dialogs);
  // Swaps the answering fake for the real navigator state, so the actual dialog model is built and
  // answered. That state is local to the test and is therefore unmounted again at the end.
  GlobalNavigator::instance().unmount(&navigator);
  GlobalNavigator::instance().mount(&dialogs);
  test::ToastCapture toasts;

  // Started without being awaited: the action is suspended until the dialog is answered, and the
  // test itself has to give that answer.
  page.signOutOthers();
  ASSERT_TRUE(waitFor([&] { return dialogs.open(); }));
  EXPECT_EQ(dialogs.dialogView(), kickOthersDialogView());
  auto* dialog = qobject_cast<KickOthersDialogModel*>(
      dialogs.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->title(), "Sign out all other devices");
  EXPECT_EQ(dialog->confirmLabel(), "Sign out all other devices");
  EXPECT_EQ(dialog->cancelLabel(), "Cancel");
  EXPECT_EQ(dialog->optionLabel(),
            "Also reset the subscription so their nodes stop working immediately");
  EXPECT_FALSE(dialog->checked()) << "unticked at first";
  // The tick goes in before the answer, because the answer carries its state back to the action.
  dialog->setChecked(true);
  dialog->answer(true);
  // The toast alone is not enough. Waiting for the flag as well makes sure the action has ended
  // before the requests are counted and the page goes out of scope.
  ASSERT_TRUE(waitFor([&] { return !toasts.toasts.empty() && !page.flows().signingOutOthers(); }));
  EXPECT_EQ(requests("/user/removeActiveSession"), 2u);
  EXPECT_EQ(requests("/user/resetSecurity"), 1u) << "the tick asked for the reset";
  EXPECT_EQ(toasts.toasts[0].text,
            "Signed out 2 devices\nSubscription reset. Updating nodes on this device");
  GlobalNavigator::instance().unmount(&dialogs);
}

TEST_P(DevicesPageTest, AFailedFirstLoadShowsTheFailureViewWithoutAToast) {
  // The fault is set on the bare and the full path, so the load fails in either flavour whichever
  // one it asks for.
  panel.setFault("/user/getActiveSession", Fault::json(500, "boom"));
  panel.setFault(panel.apiPath("/user/getActiveSession"), Fault::json(500, "boom"));
  DevicesScreenModel page(*container, clock);
  test::ToastCapture toasts;
  test::awaitTask(page.flows().fetchDeviceSessions(true));
  EXPECT_EQ(page.content(), "failed");
  EXPECT_NE(page.failure(), nullptr);
  EXPECT_TRUE(toasts.toasts.empty()) << "nothing was shown before";
}

// The names end up in the test ids, where GoogleTest accepts only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Flavours, DevicesPageTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::screens::account
