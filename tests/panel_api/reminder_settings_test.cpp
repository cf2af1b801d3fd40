// The reminders page's switches against the stand-in panel in both flavours: the switches follow
// the current user as it loads, reloads, signs out and another signs in; a switch moves at once
// and is busy while the panel is asked (a reload meanwhile leaves it as chosen), the panel gets
// the one field with 1 or 0, the current user's copy follows an accepted change, and a refused
// or unreachable panel puts the switch back with the retry toast.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "account_session_fixture.h"
#include "foundation/user_messages.h"
#include "panel_api/account/reminder_settings.h"
#include "support/log_capture.h"

namespace vusk::panel_api {
namespace {

using test::awaitTask;
using testbed::Fault;

QString retryText() {
  return Msg{"setFailedRetry", "Setting failed, please check your network and retry"}.text();
}

// Notes the switches at every refresh.
class SwitchPage final : public ReminderPage {
 public:
  bool isShown() const override { return shown; }
  void refresh() override {
    seen.push_back(
        {settings->reminderSwitch(Reminder::expiry), settings->reminderSwitch(Reminder::traffic)});
  }
  bool shown = true;
  const ReminderSettings* settings = nullptr;
  std::vector<std::pair<ReminderSwitch, ReminderSwitch>> seen;
};

class ReminderSettingsTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    DomainUser user;
    user.email = kAccountEmail;
    user.remindExpire = true;
    user.remindTraffic = false;
    container->holder(board::domainUserProvider).set(user);
    settings = std::make_unique<ReminderSettings>(*container, page);
    page.settings = settings.get();
  }
  const DomainUser& user() { return *container->read(board::domainUserProvider); }
  nlohmann::json lastUpdate() {
    const auto r = panel.log().last("/user/update");
    return r ? nlohmann::json::parse(r->body) : nlohmann::json();
  }

  SwitchPage page;
  std::unique_ptr<ReminderSettings> settings;
  test::ToastCapture toasts;
};

TEST_P(ReminderSettingsTest, AnAcceptedSwitchReachesThePanelAndTheCurrentUser) {
  EXPECT_EQ(settings->reminderSwitch(Reminder::expiry), (ReminderSwitch{true, false}));
  EXPECT_EQ(settings->reminderSwitch(Reminder::traffic), (ReminderSwitch{false, false}));

  awaitTask(settings->setReminder(Reminder::expiry, false));
  ASSERT_EQ(page.seen.size(), 2u);
  EXPECT_EQ(page.seen[0].first, (ReminderSwitch{false, true})) << "moved at once, busy";
  EXPECT_EQ(page.seen[1].first, (ReminderSwitch{false, false}));
  EXPECT_EQ(lastUpdate(), (nlohmann::json{{"remind_expire", 0}}));
  EXPECT_FALSE(user().remindExpire);
  EXPECT_FALSE(user().remindTraffic);

  awaitTask(settings->setReminder(Reminder::traffic, true));
  EXPECT_EQ(lastUpdate(), (nlohmann::json{{"remind_traffic", 1}}));
  EXPECT_TRUE(user().remindTraffic);
  EXPECT_FALSE(user().remindExpire) << "only the chosen flag changes";
  EXPECT_EQ(settings->reminderSwitch(Reminder::traffic), (ReminderSwitch{true, false}));
  EXPECT_TRUE(toasts.toasts.empty());
  EXPECT_EQ(requests("/user/update"), 2u);
}

TEST_P(ReminderSettingsTest, TheSwitchesFollowTheCurrentUserUnlessAChangeIsSaving) {
  auto& holder = container->holder(board::domainUserProvider);
  const auto shown = [&] {
    return std::pair(settings->reminderSwitch(Reminder::expiry).on,
                     settings->reminderSwitch(Reminder::traffic).on);
  };
  const auto userWith = [](const char* email, bool expire, bool traffic) {
    DomainUser u;
    u.email = email;
    u.remindExpire = expire;
    u.remindTraffic = traffic;
    return u;
  };
  struct Step {
    const char* what;
    std::optional<DomainUser> user;
    std::pair<bool, bool> want;
  } steps[] = {
      {"the account loads", userWith(kAccountEmail, false, true), {false, true}},
      {"a reload with other flags", userWith(kAccountEmail, true, false), {true, false}},
      {"signed out again", std::nullopt, {true, true}},
      {"another account signs in", userWith("second@vusk.test", false, false), {false, false}},
  };
  // Built before the account loads, as a user centre opened early is.
  holder.set(std::nullopt);
  settings = std::make_unique<ReminderSettings>(*container, page);
  page.settings = settings.get();
  EXPECT_EQ(shown(), (std::pair(true, true))) << "no account yet: both on";
  for (const Step& step : steps) {
    page.seen.clear();
    holder.set(step.user);
    EXPECT_EQ(shown(), step.want) << step.what;
    EXPECT_FALSE(page.seen.empty()) << step.what << ": the page shows it again";
  }

  // A change that is being saved stands against a reload meanwhile; the other row follows.
  holder.set(userWith(kAccountEmail, true, true));
  panel.setFault("/user/update", Fault::delayed(std::chrono::milliseconds(300)));
  QCoro::Task<void> saving = settings->setReminder(Reminder::expiry, false);
  ASSERT_TRUE(settings->reminderSwitch(Reminder::expiry).busy);
  holder.set(userWith(kAccountEmail, true, false));
  EXPECT_EQ(settings->reminderSwitch(Reminder::expiry), (ReminderSwitch{false, true}));
  EXPECT_FALSE(settings->reminderSwitch(Reminder::traffic).on);
  awaitTask(std::move(saving));
  panel.clearFaults();
  EXPECT_EQ(settings->reminderSwitch(Reminder::expiry), (ReminderSwitch{false, false}));
  EXPECT_FALSE(user().remindExpire) << "the accepted change is the user's now";
  // After the save, the next account is shown as it is.
  holder.set(userWith("second@vusk.test", true, true));
  EXPECT_EQ(shown(), (std::pair(true, true)));
}

TEST_P(ReminderSettingsTest, ARefusedOrUnreachablePanelPutsTheSwitchBack) {
  struct Case {
    const char* name;
    Fault fault;
  } cases[] = {
      {"offline", Fault::connectionReset()},
      {"panel error", Fault::json(500, "服务器错误")},
      {"refused",
       Fault{200, R"({"status":"fail","message":"不允许修改","data":null})", "application/json"}},
  };
  for (const Case& c : cases) {
    page.seen.clear();
    toasts.toasts.clear();
    panel.setFault("/user/update", c.fault);
    awaitTask(settings->setReminder(Reminder::expiry, false));
    ASSERT_EQ(page.seen.size(), 2u) << c.name;
    EXPECT_EQ(page.seen[0].first, (ReminderSwitch{false, true})) << c.name;
    EXPECT_EQ(settings->reminderSwitch(Reminder::expiry), (ReminderSwitch{true, false})) << c.name;
    EXPECT_TRUE(user().remindExpire) << c.name;
    ASSERT_EQ(toasts.toasts.size(), 1u) << c.name;
    EXPECT_EQ(toasts.toasts[0].text, retryText()) << c.name;
    EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error) << c.name;
  }
  panel.clearFaults();

  // The SDK gone counts as a refusal too.
  toasts.toasts.clear();
  sdk.releaseBoardSdkResources(false);
  awaitTask(settings->setReminder(Reminder::traffic, true));
  EXPECT_EQ(settings->reminderSwitch(Reminder::traffic), (ReminderSwitch{false, false}));
  EXPECT_EQ(toasts.texts(), QStringList{retryText()});
}

TEST_P(ReminderSettingsTest, APageClosedMeanwhileIsLeftAlone) {
  panel.setFault("/user/update", Fault::connectionReset());
  page.shown = false;
  awaitTask(settings->setReminder(Reminder::expiry, false));
  panel.clearFaults();
  EXPECT_EQ(page.seen.size(), 1u);
  EXPECT_TRUE(toasts.toasts.empty());
  // Shown again, the row is no longer busy and shows the account.
  EXPECT_EQ(settings->reminderSwitch(Reminder::expiry), (ReminderSwitch{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Flavours, ReminderSettingsTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
