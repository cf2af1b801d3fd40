// The invite holder and the invite pages' actions against the stand-in panel in both flavours:
// commission pages of 10, the transfer and withdrawal checks (nothing is sent for a refused
// input or an empty balance), the success views on the virtual clock, new codes, the withdraw
// methods of the commission configuration and the emptying at sign-out.

#include <gtest/gtest.h>

#include <cmath>

#include "panel_api/invite/invite_notifier.h"
#include "panel_api/invite/invite_page_actions.h"
#include "payment_fixture.h"

namespace vusk::panel_api {
namespace {

using namespace std::chrono_literals;
using testbed::Fault;

class FakeOverlayView : public InviteOverlayView {
 public:
  bool isMounted() const override { return mounted; }
  bool canGoBack() const override { return goBack; }
  void close() override { ++closes; }
  bool mounted = true;
  bool goBack = true;
  int closes = 0;
};

nlohmann::json commissionRecord(int id, std::int64_t cents) {
  return {{"id", id},
          {"order_amount", cents * 10},
          {"trade_no", "T" + std::to_string(id)},
          {"get_amount", cents},
          {"commission_status", id % 4},
          {"created_at", 1'767'225'600 + id}};
}

class InviteTest : public PaymentTest {
 protected:
  void SetUp() override { PaymentTest::SetUp(); }

  InviteNotifier& invites() { return *container->read(inviteProvider).notifier; }
  const InviteState& inviteState() { return container->read(inviteProvider).state; }

  void addCommissions(int count, int firstId = 1) {
    for (int i = 0; i < count; ++i)
      panel.addCommission(kAccountEmail, commissionRecord(firstId + i, 100 + i));
  }
  // Available commission in cents, as the overview reports it and the panel holds it.
  void setAvailable(std::int64_t cents) {
    panel.setInviteStat(kAccountEmail, {3, 12'345, 200, 10, cents});
    panel.setBalances(kAccountEmail, 0, cents);
  }
  bool refreshInvites() { return test::awaitTask(invites().refreshInviteData()); }

  // Runs a page action to its end, moving virtual time along (the pulse and the success view).
  template <class T>
  T drive(QCoro::Task<T> task) {
    return driveWhileIdle(
        std::move(task), clock, [] { return true; }, Millis(50));
  }

  std::size_t detailPages() { return requests("/user/invite/details"); }
};

TEST_P(InviteTest, RefreshReadsTheOverviewTheFirstPageAndTheUser) {
  setAvailable(1234);
  panel.addInviteCode(kAccountEmail, "abcd");
  addCommissions(3);
  EXPECT_TRUE(refreshInvites());
  const InviteState& s = inviteState();
  ASSERT_TRUE(s.invite.has_value());
  ASSERT_EQ(s.invite->codes.size(), 1u);
  EXPECT_EQ(s.invite->codes[0].code, "abcd");
  EXPECT_EQ(s.invite->stats.invitedCount, 3);
  EXPECT_DOUBLE_EQ(s.invite->stats.totalCommission, 123.45);
  EXPECT_DOUBLE_EQ(s.invite->stats.pendingCommission, 2.0);
  EXPECT_DOUBLE_EQ(s.invite->stats.commissionRate, 10.0);
  EXPECT_DOUBLE_EQ(s.invite->stats.availableCommission, 12.34);
  ASSERT_EQ(s.records.size(), 3u);
  EXPECT_EQ(s.records[0].tradeNo, "T1");
  EXPECT_DOUBLE_EQ(s.records[0].amount, 1.0);
  ASSERT_TRUE(s.user.has_value());
  EXPECT_EQ(s.user->email, kAccountEmail);
  EXPECT_EQ(s.user->commissionBalanceInCents, 1234);
  EXPECT_FALSE(s.isLoading || s.isLoadingRecords || s.isGeneratingCode);
  EXPECT_FALSE(s.error.has_value());
  EXPECT_EQ(s.page, 1);
  EXPECT_FALSE(s.hasMore);
  EXPECT_EQ(s.pageSize, 10);
}

TEST_P(InviteTest, APageOfTenHasMoreAPageOfNineNot) {
  addCommissions(19);
  EXPECT_TRUE(refreshInvites());
  EXPECT_EQ(inviteState().records.size(), 10u);
  EXPECT_TRUE(inviteState().hasMore);
  EXPECT_EQ(panel.log().last("/user/invite/details")->queryValue("page_size"), "10");

  test::awaitTask(invites().loadMoreCommission());
  EXPECT_EQ(inviteState().page, 2);
  EXPECT_EQ(inviteState().records.size(), 19u);
  EXPECT_EQ(inviteState().records.back().tradeNo, "T19");
  EXPECT_FALSE(inviteState().hasMore);
  EXPECT_EQ(panel.log().last("/user/invite/details")->queryValue("current"), "2");

  const std::size_t before = detailPages();
  test::awaitTask(invites().loadMoreCommission());
  EXPECT_EQ(detailPages(), before) << "no page after a short one";
  EXPECT_EQ(inviteState().records.size(), 19u);
}

TEST_P(InviteTest, AFailedPageKeepsTheListAndLeavesNoError) {
  addCommissions(10);
  EXPECT_TRUE(refreshInvites());
  panel.setFault("/user/invite/details", Fault::json(500, "server down"));
  test::awaitTask(invites().loadMoreCommission());
  const InviteState& s = inviteState();
  EXPECT_EQ(s.records.size(), 10u);
  EXPECT_EQ(s.page, 1);
  EXPECT_TRUE(s.hasMore);
  EXPECT_FALSE(s.isLoadingRecords);
  EXPECT_FALSE(s.error.has_value());
}

TEST_P(InviteTest, AFailedRefreshKeepsThePreviousDataWithItsError) {
  setAvailable(500);
  addCommissions(2);
  EXPECT_TRUE(refreshInvites());
  panel.setFault("/user/invite/fetch", Fault::json(500, "server down"));
  EXPECT_FALSE(refreshInvites());
  const InviteState& s = inviteState();
  ASSERT_TRUE(s.invite.has_value());
  EXPECT_DOUBLE_EQ(s.invite->stats.availableCommission, 5.0);
  EXPECT_EQ(s.records.size(), 2u);
  EXPECT_FALSE(s.isLoading || s.isLoadingRecords);
  ASSERT_TRUE(s.error.has_value());
  EXPECT_FALSE(s.error->isEmpty());
}

TEST_P(InviteTest, PageRefreshToastsOnlyWhenAnOverviewWasShown) {
  test::ToastCapture toasts;
  InvitePageModel page(*container, clock);
  panel.setFault("/user/invite/fetch", Fault::json(500, "server down"));
  drive(page.refreshNow(false));  // the page's first load
  EXPECT_TRUE(toasts.texts().isEmpty()) << "first load, and no overview before";
  EXPECT_EQ(page.pulse().cycles(), 1);
  EXPECT_DOUBLE_EQ(page.refreshPulse(), 0.0);

  panel.clearFaults();
  drive(page.refreshNow());
  EXPECT_TRUE(inviteState().invite.has_value());
  EXPECT_TRUE(toasts.texts().isEmpty());

  panel.setFault("/user/invite/fetch", Fault::json(500, "server down"));
  drive(page.refreshNow(false));
  EXPECT_TRUE(toasts.texts().isEmpty()) << "no toast asked for";
  drive(page.refreshNow());
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Refresh failed, showing previous data")});
}

TEST_P(InviteTest, TransferChecksTheAmountAndSendsExactlyTheMaximum) {
  setAvailable(1234);
  EXPECT_TRUE(refreshInvites());
  const double maximum = container->read(inviteProvider).state.availableCommission();
  ASSERT_DOUBLE_EQ(maximum, 12.34);
  FakeOverlayView view;
  TransferDialogModel dialog(*container, clock, view, maximum);
  test::ToastCapture toasts;

  const struct {
    const char* input;
    QString toast;
  } refused[] = {
      {"", QStringLiteral("Please enter transfer amount")},
      {"   ", QStringLiteral("Please enter transfer amount")},
      {"0", QStringLiteral("Please enter valid transfer amount")},
      {"-1", QStringLiteral("Please enter valid transfer amount")},
      {"abc", QStringLiteral("Please enter valid transfer amount")},
      {"inf", QStringLiteral("Please enter valid transfer amount")},
      {"1e400", QStringLiteral("Please enter valid transfer amount")},
      {"12.35", QStringLiteral("Transfer amount cannot exceed ¥12.34")},
  };
  for (const auto& r : refused) {
    toasts.toasts.clear();
    dialog.setAmountText(QString::fromUtf8(r.input));
    drive(dialog.submitNow());
    ASSERT_EQ(toasts.toasts.size(), 1u) << r.input;
    EXPECT_EQ(toasts.toasts[0].text, r.toast) << r.input;
    EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error) << r.input;
  }
  EXPECT_EQ(requests("/user/transfer"), 0u);
  EXPECT_FALSE(dialog.busy());

  toasts.toasts.clear();
  dialog.setAmountText(QStringLiteral(" 12.34 "));
  auto submitting = dialog.submitNow();
  ASSERT_TRUE(waitFor([&] { return dialog.succeeded(); }));
  EXPECT_FALSE(dialog.busy());
  ASSERT_EQ(requests("/user/transfer"), 1u);
  const auto body = nlohmann::json::parse(panel.log().last("/user/transfer")->body);
  EXPECT_EQ(body.at("transfer_amount"), 1234);
  // The success view stays 1.5 s before the dialog closes.
  clock.advance(1499ms);
  EXPECT_EQ(view.closes, 0);
  clock.advance(1ms);
  EXPECT_EQ(view.closes, 1);
  test::awaitTask(std::move(submitting));
  ASSERT_TRUE(waitFor([&] { return !toasts.toasts.empty(); }));
  EXPECT_EQ(toasts.toasts[0].text,
            QStringLiteral("Transfer success! Transferred ¥12.34 to wallet"));
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::success);

  EXPECT_EQ(panel.userSeed(kAccountEmail).balance, 1234);
  ASSERT_TRUE(inviteState().user.has_value());
  // The wallet shows the balance after the transfer, not the one held before it.
  EXPECT_EQ(inviteState().user->balanceInCents, 1234);
  EXPECT_FALSE(inviteState().isLoading);
  EXPECT_FALSE(inviteState().error.has_value());
}

TEST_P(InviteTest, ARefusedTransferShowsThePanelsReason) {
  setAvailable(1000);
  EXPECT_TRUE(refreshInvites());
  panel.setBalances(kAccountEmail, 0, 100);  // the panel holds less than the overview says
  FakeOverlayView view;
  TransferDialogModel dialog(*container, clock, view, 10.0);
  test::ToastCapture toasts;
  dialog.setAmountText(QStringLiteral("5"));
  drive(dialog.submitNow());
  EXPECT_EQ(requests("/user/transfer"), 1u);
  EXPECT_FALSE(dialog.succeeded());
  EXPECT_FALSE(dialog.busy());
  EXPECT_EQ(view.closes, 0);
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  EXPECT_TRUE(toasts.toasts[0].text.startsWith(QStringLiteral("Transfer failed: ")));
  EXPECT_TRUE(toasts.toasts[0].text.contains(QStringLiteral("推广佣金余额不足")))
      << toasts.toasts[0].text.toStdString();
  ASSERT_TRUE(inviteState().error.has_value());
  EXPECT_EQ(panel.userSeed(kAccountEmail).balance, 0);
}

TEST_P(InviteTest, ADialogClosedDuringTheTransferIsLeftAlone) {
  setAvailable(1000);
  EXPECT_TRUE(refreshInvites());
  FakeOverlayView view;
  TransferDialogModel dialog(*container, clock, view, 10.0);
  test::ToastCapture toasts;
  dialog.setAmountText(QStringLiteral("5"));
  auto submitting = dialog.submitNow();
  EXPECT_TRUE(dialog.busy());
  view.mounted = false;
  drive(std::move(submitting));
  EXPECT_EQ(requests("/user/transfer"), 1u) << "the transfer itself goes on";
  EXPECT_EQ(view.closes, 0);
  EXPECT_TRUE(toasts.toasts.empty());
}

TEST_P(InviteTest, NothingAvailableFailsTheWithdrawalBeforeAnyRequest) {
  // No overview loaded yet, then an overview with 0 available.
  EXPECT_FALSE(test::awaitTask(invites().withdrawCommissionAction("a@pay", "USDT")));
  EXPECT_EQ(inviteState().error, QStringLiteral("Insufficient withdrawable balance"));
  EXPECT_FALSE(inviteState().isLoading);
  setAvailable(0);
  EXPECT_TRUE(refreshInvites());
  EXPECT_FALSE(test::awaitTask(invites().withdrawCommissionAction("a@pay", "USDT")));
  EXPECT_EQ(inviteState().error, QStringLiteral("Insufficient withdrawable balance"));
  EXPECT_EQ(requests("/user/ticket/withdraw"), 0u);

  FakeOverlayView view;
  WithdrawSheetModel sheet(*container, clock, view);
  test::ToastCapture toasts;
  sheet.setSelectedMethod(QStringLiteral("USDT"));
  sheet.setAccountText(QStringLiteral("a@pay"));
  drive(sheet.submitNow());
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Submit failed: Insufficient withdrawable balance")});
  EXPECT_EQ(requests("/user/ticket/withdraw"), 0u);
  EXPECT_EQ(view.closes, 0);
}

TEST_P(InviteTest, WithdrawSheetChecksItsFieldsThenFilesTheWithdrawal) {
  setAvailable(500);
  addCommissions(2);
  EXPECT_TRUE(refreshInvites());
  FakeOverlayView view;
  WithdrawSheetModel sheet(*container, clock, view);
  test::ToastCapture toasts;

  drive(sheet.submitNow());
  sheet.setSelectedMethod(QStringLiteral("USDT"));
  sheet.setAccountText(QStringLiteral("   "));
  drive(sheet.submitNow());
  EXPECT_EQ(toasts.texts(), (QStringList{QStringLiteral("Select withdraw method"),
                                         QStringLiteral("Enter your withdrawal account")}));
  EXPECT_EQ(requests("/user/ticket/withdraw"), 0u);

  toasts.toasts.clear();
  const std::size_t pages = detailPages();
  sheet.setAccountText(QStringLiteral(" wallet-1 "));
  auto submitting = sheet.submitNow();
  ASSERT_TRUE(waitFor([&] { return requests("/user/ticket/withdraw") == 1 && !sheet.busy(); }));
  const auto body = nlohmann::json::parse(panel.log().last("/user/ticket/withdraw")->body);
  EXPECT_EQ(body.at("withdraw_method"), "USDT");
  EXPECT_EQ(body.at("withdraw_account"), "wallet-1");
  EXPECT_GT(detailPages(), pages) << "commission page 1 read again";
  EXPECT_EQ(panel.tickets(kAccountEmail).size(), 1u);
  clock.advance(1499ms);
  EXPECT_EQ(view.closes, 0);
  clock.advance(1ms);
  EXPECT_EQ(view.closes, 1);
  test::awaitTask(std::move(submitting));
  ASSERT_TRUE(waitFor([&] { return !toasts.toasts.empty(); }));
  EXPECT_EQ(toasts.texts(),
            QStringList{QStringLiteral("Withdrawal request submitted, pending review")});
  EXPECT_EQ(inviteState().records.size(), 2u);
  EXPECT_FALSE(inviteState().isLoading);
}

TEST_P(InviteTest, WithdrawMethodsComeFromTheCommissionConfiguration) {
  const struct {
    const char* name;
    std::optional<nlohmann::json> data;  // none: the request fails
    QStringList expected;
  } cases[] = {
      {"panel list",
       nlohmann::json{{"withdraw_methods", {"银行卡", " ", "", 7}}},
       {QStringLiteral("银行卡"), QStringLiteral("7")}},
      {"no methods", nlohmann::json{{"currency", "CNY"}}, defaultWithdrawMethods()},
      {"empty list", nlohmann::json{{"withdraw_methods", nlohmann::json::array()}},
       defaultWithdrawMethods()},
      {"not a list", nlohmann::json{{"withdraw_methods", "USDT"}}, defaultWithdrawMethods()},
      {"data null", nlohmann::json(nullptr), defaultWithdrawMethods()},
      {"failing", std::nullopt, defaultWithdrawMethods()},
  };
  for (const auto& c : cases) {
    panel.clearFaults();
    if (c.data)
      panel.setCommConfig(*c.data);
    else
      panel.setFault("/user/comm/config", Fault::json(500, "server down"));
    FakeOverlayView view;
    WithdrawSheetModel sheet(*container, clock, view);
    EXPECT_EQ(sheet.methods(), defaultWithdrawMethods()) << c.name;
    sheet.setSelectedMethod(QStringLiteral("USDT"));
    const std::size_t before = requests("/user/comm/config");
    test::awaitTask(sheet.loadMethodsNow());
    EXPECT_EQ(requests("/user/comm/config"), before + 1) << c.name;
    EXPECT_EQ(sheet.methods(), c.expected) << c.name;
    const bool kept = c.expected.contains(QStringLiteral("USDT"));
    EXPECT_EQ(sheet.selectedMethod(), kept ? QStringLiteral("USDT") : QString()) << c.name;
  }
  FakeOverlayView view;
  WithdrawSheetModel sheet(*container, clock, view);
  EXPECT_EQ(sheet.methodLabel(QStringLiteral("支付宝")), QStringLiteral("Alipay"));
  EXPECT_EQ(sheet.methodLabel(QStringLiteral("USDT")), QStringLiteral("USDT"));
}

TEST_P(InviteTest, WithoutAReadySdkNothingIsSent) {
  setAvailable(1000);
  EXPECT_TRUE(refreshInvites());
  sdk.releaseBoardSdkResources(false);
  EXPECT_FALSE(test::awaitTask(invites().transferCommissionAction(100)));
  ASSERT_TRUE(inviteState().error.has_value());
  EXPECT_FALSE(inviteState().error->isEmpty());
  EXPECT_FALSE(inviteState().isLoading);
  EXPECT_FALSE(test::awaitTask(invites().withdrawCommissionAction("a@pay", "USDT")));
  EXPECT_FALSE(test::awaitTask(invites().createInviteCodeAction()).has_value());
  EXPECT_FALSE(inviteState().isGeneratingCode);
  EXPECT_TRUE(inviteState().invite.has_value()) << "the overview stays";

  FakeOverlayView view;
  WithdrawSheetModel sheet(*container, clock, view);
  sheet.setSelectedMethod(QStringLiteral("Paypal"));
  test::awaitTask(sheet.loadMethodsNow());
  EXPECT_EQ(sheet.methods(), defaultWithdrawMethods());
  EXPECT_EQ(sheet.selectedMethod(), QStringLiteral("Paypal"));
  EXPECT_EQ(requests("/user/transfer") + requests("/user/ticket/withdraw") +
                requests("/user/invite/save") + requests("/user/comm/config"),
            0u);
}

TEST_P(InviteTest, TransferAndWithdrawalWaitForNoRunningLoad) {
  setAvailable(1000);
  auto refreshing = invites().refreshInviteData();
  EXPECT_TRUE(inviteState().isLoading);
  EXPECT_FALSE(test::awaitTask(invites().transferCommissionAction(100)));
  EXPECT_FALSE(test::awaitTask(invites().withdrawCommissionAction("a@pay", "USDT")));
  // A refresh always runs.
  auto again = invites().refreshInviteData();
  EXPECT_TRUE(test::awaitTask(std::move(refreshing)));
  EXPECT_TRUE(test::awaitTask(std::move(again)));
  EXPECT_EQ(requests("/user/transfer"), 0u);
  EXPECT_EQ(requests("/user/ticket/withdraw"), 0u);
  EXPECT_TRUE(test::awaitTask(invites().transferCommissionAction(100)));
  EXPECT_EQ(requests("/user/transfer"), 1u);
}

TEST_P(InviteTest, ANewCodeReloadsTheOverview) {
  InvitePageModel page(*container, clock);
  test::ToastCapture toasts;
  const QDateTime before = clock.now();
  const std::optional<DomainInviteCode> code = drive(page.generateCodeNow());
  ASSERT_TRUE(code.has_value());
  EXPECT_FALSE(code->code.empty());
  EXPECT_FALSE(code->status);
  EXPECT_GE(code->createdAt, before) << "made on the injected clock";
  EXPECT_LE(code->createdAt, clock.now());
  EXPECT_FALSE(code->usedAt.has_value());
  ASSERT_TRUE(inviteState().invite.has_value());
  ASSERT_EQ(inviteState().invite->codes.size(), 1u);
  EXPECT_EQ(inviteState().invite->codes[0].code, code->code);
  EXPECT_FALSE(inviteState().isGeneratingCode);
  EXPECT_TRUE(toasts.toasts.empty());

  // The stand-in refuses a sixth code: the button shows why.
  for (int i = 0; i < 4; ++i) panel.addInviteCode(kAccountEmail, "c" + std::to_string(i));
  EXPECT_FALSE(drive(page.generateCodeNow()).has_value());
  ASSERT_EQ(toasts.toasts.size(), 1u);
  EXPECT_EQ(toasts.toasts[0].kind, ToastKind::error);
  EXPECT_FALSE(toasts.toasts[0].text.isEmpty());
  EXPECT_EQ(inviteState().error, toasts.toasts[0].text);
}

TEST_P(InviteTest, SigningOutEmptiesTheState) {
  setAvailable(1000);
  addCommissions(3);
  EXPECT_TRUE(refreshInvites());
  ASSERT_TRUE(inviteState().user.has_value());
  notifier().publish({.isAuthenticated = false});
  const InviteState& s = inviteState();
  EXPECT_FALSE(s.invite.has_value());
  EXPECT_TRUE(s.records.empty());
  EXPECT_FALSE(s.user.has_value());
  EXPECT_EQ(s.page, 1);
  EXPECT_TRUE(s.hasMore);
  EXPECT_FALSE(s.isLoading || s.isLoadingRecords || s.isGeneratingCode);
}

TEST_P(InviteTest, ACurrentUserArrivingIsTakenOverOnlyWhenNoneIsHeld) {
  container->holder(board::domainUserProvider).set(std::nullopt);
  invites();
  EXPECT_FALSE(inviteState().user.has_value());
  DomainUser first;
  first.email = "first@example.com";
  container->holder(board::domainUserProvider).set(first);
  ASSERT_TRUE(inviteState().user.has_value());
  EXPECT_EQ(inviteState().user->email, "first@example.com");
  DomainUser second;
  second.email = "second@example.com";
  container->holder(board::domainUserProvider).set(second);
  EXPECT_EQ(inviteState().user->email, "first@example.com");
}

INSTANTIATE_TEST_SUITE_P(Flavours, InviteTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::panel_api
