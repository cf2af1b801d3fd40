// The user centre's traffic details page and sheets against the stand-in panel in both
// flavours: the byte and rate texts, a traffic log given as a map of lists with numeric texts,
// the gift card's path by the exact panel type, a reminder save that fails and reverts, and the
// password change that costs the session and signs in again (or cannot).

#include <gtest/gtest.h>

#include "account_session_fixture.h"
#include "foundation/toasts.h"
#include "panel/token_manager.h"
#include "panel_api/account/credentials.h"
#include "panel_api/user_centre/gift_card.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "screens/account/sheets/gift_card_sheet.h"
#include "screens/account/sheets/password_sheet.h"
#include "screens/account/sheets/reminders_sheet.h"
#include "screens/account/sheets/traffic_details_page.h"
#include "support/log_capture.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using panel_api::kAccountEmail;
using testbed::Fault;
using testbed::Flavour;

// Negative counts read as zero. Sizes step up by 1024 and keep about three digits: 1536 / 1024
// gives "1.50 KB", ten KB gives "10.0 KB" and 512 MB has no decimals. TB is the largest unit, so 5
// × 1024 TB stays "5120 TB" and does not move up again.
TEST(TrafficTexts, BytesAndRates) {
  const std::int64_t kb = 1024;
  struct Case {
    std::int64_t bytes;
    const char* text;
  } cases[] = {{0, "0 B"},
               {-5, "0 B"},
               {1023, "1023 B"},
               {1536, "1.50 KB"},
               {10 * kb, "10.0 KB"},
               {512 * kb * kb, "512 MB"},
               {5 * kb * kb * kb * kb * kb, "5120 TB"}};
  for (const Case& c : cases) EXPECT_EQ(formatTrafficBytes(c.bytes), c.text) << c.bytes;
  EXPECT_EQ(formatTrafficRate(1), "1");
  EXPECT_EQ(formatTrafficRate(1.5), "1.5");
  EXPECT_EQ(formatTrafficRate(0.1), "0.1");
}

// The type is compared with its case: "V2board" is not "v2board" and takes the other path. The
// name of the body's field changes together with the path, so the two are checked as a pair.
TEST(GiftCardPath, FollowsThePanelTypeExactlyAsConfigured) {
  struct Case {
    const char* type;
    const char* path;
    const char* field;
  } cases[] = {{"v2board", "/user/redeemgiftcard", "giftcard"},
               {"xv2b", "/user/redeemgiftcard", "giftcard"},
               {"V2board", "/user/gift-card/redeem", "code"},
               {"xboard", "/user/gift-card/redeem", "code"}};
  for (const Case& c : cases) {
    const auto request = panel_api::giftCardRequest(QString::fromLatin1(c.type), "C1");
    EXPECT_EQ(request.path, QString::fromLatin1(c.path)) << c.type;
    // The whole body is compared, so an extra field would fail too. The parentheses keep the macro
    // from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(request.body, (Json{{c.field, "C1"}})) << c.type;
  }
}

// The sign-in with the new password at the stand-in panel; a read of the account that meets the
// dropped session first, as other work of the app would (the panel's auth-expired event).
class PanelReSignIn final : public panel_api::PasswordReSignIn {
 public:
  // Keeps references only, so the services and the sdk must outlive this object.
  PanelReSignIn(panel_api::PanelServices& services, board::BoardSdk& sdk)
      : services_(services), sdk_(sdk) {}
  QCoro::Task<bool> signInWithPassword(QString email, QString password) override {
    ++calls;
    // This read is made only to run into the dropped session. Its failure is swallowed because the
    // sign-in below has to go on regardless.
    try {
      auto reading = services_.accountApi().fetchUserInfo();
      co_await std::move(reading);
    } catch (...) {
    }
    auto asking = services_.accountApi().loginAuthValue(email, password);
    const std::optional<QString> value = co_await std::move(asking);
    // No value and an empty value both count as a failed sign-in, and nothing is stored then.
    if (!value || value->isEmpty()) co_return false;
    // The token is saved before true is returned, so a caller told of success already has the new
    // session in place.
    auto storing = sdk_.tokenManager()->saveToken(*value);
    co_await std::move(storing);
    co_return true;
  }
  int calls = 0;

 private:
  panel_api::PanelServices& services_;
  board::BoardSdk& sdk_;
};

class UserCentreSheetsTest : public panel_api::AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    test::useTestLanguage("en");
    screenSdk = std::make_unique<panel_api::test_fakes::FixtureSdkReadiness>(sdk);
    container->overrideValue(panel_api::userCentreDepsProvider,
                             panel_api::UserCentreDeps{.sdk = screenSdk.get(),
                                                       .refresher = &refresher,
                                                       .prefs = prefs.get(),
                                                       .clock = &clock});
  }
  void TearDown() override {
    test::resetTestLanguage();
    AccountSessionTest::TearDown();
  }
  // Runs until `done`, moving the virtual clock on (the refresh icon finishes its turn on it).
  template <class F>
  bool driveUntil(F done) {
    QElapsedTimer real;
    real.start();
    // Each pass moves the virtual clock on by 20 ms however long the events took. After five real
    // seconds the loop gives up, and the last call of done() decides the result, so a timeout
    // comes back as false.
    while (!done() && real.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      clock.advance(20ms);
    }
    return done();
  }

  std::unique_ptr<panel_api::test_fakes::FixtureSdkReadiness> screenSdk;
  panel_api::test_fakes::CountingRefresher refresher;
  // Captures toasts for the whole test, so a test with several steps clears them before each step
  // to compare that step's toasts alone.
  test::ToastCapture toasts;
};

TEST_P(UserCentreSheetsTest, TrafficLogAsAMapOfListsWithNumericTexts) {
  const std::int64_t day = 86400;
  // Noon in local time keeps the expected dates stable in any time zone: three days earlier is
  // 2026-03-29, and an hour's shift for summer time can't move it to another date.
  const std::int64_t base = QDateTime(QDate(2026, 4, 1), QTime(12, 0)).toSecsSinceEpoch();
  // The lists under both keys are merged. The text inside the April list and the "note" entry that
  // is no list are skipped, which leaves two rows. April comes first in the result although March
  // comes first in the map, so the newest day leads.
  panel.setTrafficLog(
      kAccountEmail,
      Json{{"2026-03", Json::array({{{"record_at", std::to_string(base - 3 * day)},
                                     {"u", "1536"},
                                     {"d", "1024"},
                                     {"server_rate", "1.5"}}})},
           {"2026-04",
            Json::array({{{"record_at", base}, {"u", 0}, {"d", 5 * 1024 * 1024}}, "not a record"})},
           {"note", "ignored"}});
  TrafficDetailsPageModel page(*container);
  page.refresh();
  ASSERT_TRUE(driveUntil([&] { return !page.loading() && page.content() == "list"; }));
  const auto& days = page.days()->rows();
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].value("date").toString(), "2026-04-01");
  // This record carries no rate, which shows as 1x.
  EXPECT_EQ(days[0].value("rate").toString(), "Rate: 1x");
  EXPECT_EQ(days[0].value("download").toString(), "5.00 MB");
  EXPECT_EQ(days[1].value("date").toString(), "2026-03-29");
  EXPECT_EQ(days[1].value("rate").toString(), "Rate: 1.5x");
  EXPECT_EQ(days[1].value("upload").toString(), "1.50 KB");
  // The total is the plain sum, 1536 + 1024 = 2560 bytes or 2.50 KB. The rate of 1.5 is shown but
  // not multiplied in, which would give 3.75 KB.
  EXPECT_EQ(days[1].value("total").toString(), "2.50 KB");
  EXPECT_FALSE(page.stale());

  // A failed reload keeps the cards under the stale notice.
  panel.setFault(panel.apiPath("/user/stat/getTrafficLog"), Fault::json(500, "boom").once());
  page.refresh();
  // The rows of the first load are still there, so the list alone would not tell that the second
  // load has ended. The stale flag, false until now, does.
  ASSERT_TRUE(driveUntil([&] { return !page.loading() && page.stale(); }));
  EXPECT_EQ(page.days()->rows().size(), 2u);
}

TEST_P(UserCentreSheetsTest, AFailedReminderSaveRevertsWithTheToast) {
  RemindersSheetModel sheet(*container);
  EXPECT_TRUE(sheet.expiryOn()) << "no account loaded: on";
  EXPECT_TRUE(sheet.trafficOn());
  // The fault serves one request only, so the traffic save further down gets through.
  panel.setFault(panel.apiPath("/user/update"), Fault::json(500, "down").once());
  std::vector<std::pair<bool, bool>> seen;
  // Records the switch and its busy flag at every change signal, which catches the state in
  // between that is gone once the awaited save returns.
  QObject::connect(&sheet, &RemindersSheetModel::changed,
                   [&] { seen.emplace_back(sheet.expiryOn(), sheet.expiryBusy()); });
  test::awaitTask(sheet.setReminder(panel_api::Reminder::expiry, false));
  // At least two signals are needed: one for the switch moving to off and one for its return.
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), std::make_pair(false, true)) << "moved at once, busy";
  EXPECT_TRUE(sheet.expiryOn()) << "moved back";
  EXPECT_FALSE(sheet.expiryBusy());
  EXPECT_EQ(toasts.texts(), QStringList{"Setting failed, please check your network and retry"});

  toasts.toasts.clear();
  test::awaitTask(sheet.setReminder(panel_api::Reminder::traffic, false));
  EXPECT_FALSE(sheet.trafficOn());
  EXPECT_TRUE(toasts.toasts.empty());
}

TEST_P(UserCentreSheetsTest, APasswordChangeThatEndsTheSessionSignsInAgainOrAsksTo) {
  panel.setPasswordChangeEndsSessions(true);
  notifier().publish({.isAuthenticated = true, .email = QString::fromLatin1(kAccountEmail)});
  panel_api::SavedCredentials credentials(container->read(panel_api::userStoreProvider), creds);
  PanelReSignIn reSignIn(*services, sdk);

  // The sheet closes once whether or not the new sign-in works. Only a failed one runs the
  // signed-out flow, and its toast asks the user to sign in again.
  struct Case {
    const char* name;
    bool signInFails;
    const char* toast;
    int closes;
    int signedOutFlows;
  } cases[] = {
      {"good sign-in", false, "Password changed successfully", 1, 0},
      {"failed sign-in", true, "Password changed. Please sign in again with the new password.", 1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toasts.toasts.clear();
    // The counter belongs to the fixture and is shared by the cases, so it starts again from zero
    // for each.
    expiry->calls = 0;
    // Set without once(), this fault fails every sign-in until clearFault() below removes it.
    if (c.signInFails)
      panel.setFault(panel.apiPath("/passport/auth/login"), Fault::json(500, "login down"));
    PasswordSheetModel sheet(*container, reSignIn, credentials);
    int closes = 0;
    QObject::connect(&sheet, &PasswordSheetModel::closeRequested, [&] { ++closes; });
    const QString next = QStringLiteral(" n3w-pass ");  // spaces are part of the password
    // Read from the panel each time, because the second case starts from the password the first
    // one set.
    sheet.setCurrent(QString::fromStdString(panel.password(kAccountEmail)));
    sheet.setNext(next);
    sheet.setConfirmation(next);
    test::awaitTask(sheet.changePassword());
    EXPECT_EQ(panel.password(kAccountEmail), " n3w-pass ");
    EXPECT_EQ(toasts.texts(), QStringList{QString::fromLatin1(c.toast)});
    EXPECT_EQ(closes, c.closes);
    // With a good sign-in this stays 0 even though the read in PanelReSignIn meets the dropped
    // session on the way.
    EXPECT_EQ(expiry->calls, c.signedOutFlows);
    EXPECT_FALSE(sheet.busy());
    panel.clearFault(panel.apiPath("/passport/auth/login"));
    // The failed sign-in left no working session, so a newly issued token is stored and a case
    // added after this one would start signed in.
    if (c.signInFails)
      test::awaitTask(
          sdk.tokenManager()->saveToken(QString::fromStdString(panel.issueAuth(kAccountEmail))));
  }
}

// Each row breaks one rule only: an empty current password beside a good new pair, then a matching
// pair of seven characters, one short of the minimum, then eight characters that differ in the
// last.
TEST_P(UserCentreSheetsTest, PasswordFieldsAreCheckedInOrderBeforeAnythingIsSent) {
  panel_api::SavedCredentials credentials(container->read(panel_api::userStoreProvider), creds);
  PanelReSignIn reSignIn(*services, sdk);
  PasswordSheetModel sheet(*container, reSignIn, credentials);
  struct Case {
    const char* current;
    const char* next;
    const char* confirmation;
    const char* toast;
  } cases[] = {{"", "abcdefgh", "abcdefgh", "Please fill in all password fields"},
               {"old", "abcdefg", "abcdefg", "New password must be at least 8 characters"},
               {"old", "abcdefgh", "abcdefgX", "Passwords do not match"}};
  for (const Case& c : cases) {
    toasts.toasts.clear();
    sheet.setCurrent(QString::fromLatin1(c.current));
    sheet.setNext(QString::fromLatin1(c.next));
    sheet.setConfirmation(QString::fromLatin1(c.confirmation));
    test::awaitTask(sheet.changePassword());
    EXPECT_EQ(toasts.texts(), QStringList{QString::fromLatin1(c.toast)}) << c.toast;
  }
  // Checked once after the loop, so it covers all the rows: none of the refused changes reached
  // the panel.
  EXPECT_EQ(requests("/user/changePassword"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flavours, UserCentreSheetsTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::screens::account
