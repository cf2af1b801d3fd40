/*
 * Checks that the service facades hand results and exceptions from their endpoints through
 * unchanged, for both panel flavours. Fake endpoints return values that can be traced back to
 * them, and the same assertions run once per flavour. The mail and check-in fakes live outside the
 * loop and are shared, while each pass gets its own user endpoint.
 */
#include "models/panel_facades.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/await.h"

namespace vusk::panel {
namespace {

// Puts its name into addresses, session ids and error text, so a test can tell which endpoint
// answered.
class FakeUserApi : public UserApi {
 public:
  explicit FakeUserApi(std::string name) : name_(std::move(name)) {}
  QCoro::Task<std::string> fetchQuickLoginUrl() override {
    co_return "https://" + name_ + "/login";
  }
  QCoro::Task<std::optional<OnlineDevices>> fetchOnlineDevices() override {
    co_return OnlineDevices{2, 3};
  }
  QCoro::Task<std::vector<DeviceSession>> fetchActiveSessions() override {
    co_return std::vector<DeviceSession>{DeviceSession{.id = name_}};
  }
  QCoro::Task<bool> removeActiveSession(std::string id) override {
    // Thrown inside a coroutine, this reaches whoever awaits the task, which is why the test
    // awaits within its try block.
    if (id == "boom") throw std::runtime_error("endpoint failure " + name_);
    co_return id == "s1";
  }

 private:
  std::string name_;
};

class FakeMailLink : public MailLinkApi {
 public:
  // Counts sendLoginMail alone; loginWithMailToken leaves it unchanged.
  int calls = 0;
  QCoro::Task<MailLinkSendResult> sendLoginMail(std::string email) override {
    ++calls;
    // One special address selects the refusal; it comes back as an ordinary result with a message,
    // not as an exception.
    if (email == "often@x") co_return MailLinkSendResult{MailLinkSendOutcome::tooFrequent, "wait"};
    co_return MailLinkSendResult{MailLinkSendOutcome::sent, std::nullopt};
  }
  QCoro::Task<std::string> loginWithMailToken(std::string token) override {
    co_return "auth-" + token;
  }
};

class FakeCheckIn : public CheckInApi {
 public:
  QCoro::Task<CheckInResult> checkInToday() override {
    co_return CheckInResult{true, "ok", 3, 1024};
  }
};

TEST(PanelFacades, ResultsAndErrorsPassUnchanged) {
  auto mail = std::make_shared<FakeMailLink>();
  auto checkIn = std::make_shared<FakeCheckIn>();
  // The flavour goes to the service and the name to the fake, so a mix-up of endpoints would show
  // in the login URL and session id.
  for (const auto& [flavour, endpoint] :
       {std::pair{Flavour::xboard, "xboard"}, std::pair{Flavour::v2board, "v2board"}}) {
    AuthService auth(mail);
    UserService user(flavour, std::make_shared<FakeUserApi>(endpoint), checkIn);
    EXPECT_EQ(user.flavour(), flavour);
    const auto sent = test::awaitTask(auth.sendLoginMail("a@x"));
    EXPECT_EQ(sent.outcome, MailLinkSendOutcome::sent);
    const auto often = test::awaitTask(auth.sendLoginMail("often@x"));
    EXPECT_EQ(often.outcome, MailLinkSendOutcome::tooFrequent);
    EXPECT_EQ(often.message, "wait");
    EXPECT_EQ(test::awaitTask(auth.loginWithMailToken("t")), "auth-t");
    EXPECT_EQ(test::awaitTask(user.checkInToday()).streak, 3);
    EXPECT_EQ(test::awaitTask(user.fetchQuickLoginUrl()),
              std::string("https://") + endpoint + "/login");
    const auto sessions = test::awaitTask(user.fetchActiveSessions());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, endpoint);
    EXPECT_TRUE(test::awaitTask(user.removeActiveSession("s1")));
    EXPECT_FALSE(test::awaitTask(user.removeActiveSession("s2")));
    try {
      test::awaitTask(user.removeActiveSession("boom"));
      FAIL();
    } catch (const std::runtime_error& e) {
      // The original message must survive; a facade that replaced it with its own text would fail
      // here.
      EXPECT_NE(std::string(e.what()).find("endpoint failure"), std::string::npos);
    }
    // The fake does not override fetchUserInfo, so the call ends in a logic_error.
    EXPECT_THROW(test::awaitTask(user.fetchUserInfo()), std::logic_error);
  }
  // Two mails per pass over two passes make 4.
  EXPECT_EQ(mail->calls, 4);  // one mail-link endpoint shared by both flavours
}

}  // namespace
}  // namespace vusk::panel
