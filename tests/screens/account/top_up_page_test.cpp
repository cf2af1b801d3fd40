// The top-up page's view-model: the amount field's filter, the preset tiles as a highlight of
// the field's text, and against the stand-in panel in both flavours: amounts the run refuses
// before any order, a recharge that shows the overlay with its busy state cleared at the end,
// the overlay's cancel closing the page, and a balance payment closing it with true.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "payment_fixture.h"
#include "screens/account/topup/top_up_page.h"
#include "support/test_language.h"

namespace vusk::screens::account {
namespace {

using panel_api::PaymentTest;

TEST(TopUpFieldTest, KeepsAtMostSevenDigitsAndTwoDecimals) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},          {"1", true},       {"12.5", true},    {"12.", true},
      {".", true},         {".5", true},      {"1234567", true}, {"1234567.89", true},
      {"12345678", false}, {"12.555", false}, {"1,5", false},    {"-1", false},
      {"1e3", false},      {" 1", false},     {"1.2.3", false},  {"９", false},
  };
  for (const auto& [text, kept] : cases)
    EXPECT_EQ(topUpFieldAccepts(QString::fromUtf8(text)), kept) << text;
}

struct Host final : TopUpPageHost {
  explicit Host(RootNavigator& n) : nav(n) {}
  RootNavigator* navigator() override { return &nav; }
  bool isCurrentRoute() const override { return current; }
  void closePage(std::optional<bool> result) override { closed.push_back(result); }
  void popToFirstRoute() override {}
  RootNavigator& nav;
  bool current = true;
  std::vector<std::optional<bool>> closed;
};

class TopUpPageTest : public PaymentTest {
 protected:
  void SetUp() override {
    PaymentTest::SetUp();
    test::useTestLanguage("en");
    page = std::make_unique<TopUpPageModel>(*container, pageHost);
  }
  void TearDown() override {
    page.reset();
    settlePayments();
    test::resetTestLanguage();
    PaymentTest::TearDown();
  }
  // Recharge Now, until the run has ended.
  void rechargeAndWait() {
    page->recharge();
    ASSERT_TRUE(runUntil([&] { return !page->busy(); }));
    settle();
  }
  // Runs the event loop, moving the virtual clock on by 100 ms every 2 ms of real time (the
  // flows pause on it), until `done` holds.
  template <class F>
  bool runUntil(F done, int ms = 10'000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
      QEventLoop pause;
      QTimer::singleShot(2, &pause, &QEventLoop::quit);
      pause.exec();
      clock.advance(std::chrono::milliseconds(100));
    }
    return done();
  }
  int selectedTiles() {
    int n = 0;
    for (const QVariant& v : page->presets()) n += v.toMap().value("selected").toBool() ? 1 : 0;
    return n;
  }

  Host pageHost{rootDialogs};
  std::unique_ptr<TopUpPageModel> page;
};

TEST_P(TopUpPageTest, PresetsWriteTheFieldAndTypingDropsTheHighlight) {
  EXPECT_EQ(page->balanceText(), QStringLiteral("¥0.00"));
  const QVariantList presets = page->presets();
  ASSERT_EQ(presets.size(), 6);
  EXPECT_EQ(presets.front().toMap().value("text").toString(), QStringLiteral("¥10"));
  EXPECT_EQ(presets.back().toMap().value("text").toString(), QStringLiteral("¥1000"));

  page->selectPreset(4);
  EXPECT_EQ(page->amountText(), QStringLiteral("500"));
  EXPECT_EQ(page->selectedPreset(), 4);
  EXPECT_EQ(selectedTiles(), 1);

  // Any typing drops the highlight: a refused edit keeps the text, a kept one replaces it.
  EXPECT_EQ(page->editAmount(QStringLiteral("500.123")), QStringLiteral("500"));
  EXPECT_EQ(page->selectedPreset(), -1);
  EXPECT_EQ(selectedTiles(), 0);
  page->selectPreset(4);
  EXPECT_EQ(page->editAmount(QStringLiteral("5001")), QStringLiteral("5001"));
  EXPECT_EQ(page->selectedPreset(), -1);
  EXPECT_EQ(selectedTiles(), 0);

  EXPECT_EQ(page->editAmount(QStringLiteral("12.5")), QStringLiteral("12.5"));
  EXPECT_EQ(page->state().amountCents(), 1250);
  page->selectPreset(6);  // no such tile
  EXPECT_EQ(page->amountText(), QStringLiteral("12.5"));
}

TEST_P(TopUpPageTest, RefusedAmountsToastWithoutAnOrder) {
  test::ToastCapture toasts;
  for (const char* text : {"", ".", "0", "0.00", "99999.99"}) {
    page->state().amountText = QString::fromUtf8(text);
    rechargeAndWait();
    EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Enter a valid top-up amount")}) << text;
    toasts.toasts.clear();
  }
  EXPECT_EQ(requests("/user/order/save"), 0u);
  EXPECT_FALSE(overlays->isShowing());
}

TEST_P(TopUpPageTest, CancellingInTheOverlayClosesThePage) {
  page->selectPreset(0);
  rechargeAndWait();
  ASSERT_EQ(requests("/user/order/save"), 1u);
  EXPECT_EQ(panel.orders(panel_api::kAccountEmail).back().value("total_amount", -1), 1000);
  ASSERT_TRUE(overlays->isShowing()) << "the overlay polls the deposit order";
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_FALSE(page->busy());
  EXPECT_TRUE(pageHost.closed.empty());

  host.dialogs.answer(panel_api::kPaymentCancelConfirmKind, true);
  auto overlay = overlays->overlay();
  test::awaitTask(panel_api::cancelWaitingOrder(overlay, *overlay));
  settlePayments();
  EXPECT_FALSE(overlays->isShowing());
  ASSERT_EQ(pageHost.closed.size(), 1u);
  EXPECT_EQ(pageHost.closed.front(), std::nullopt) << "closed without a result";
}

TEST_P(TopUpPageTest, ABalancePaymentClosesThePageWithTrue) {
  panel.addPaymentMethod(testbed::PanelServer::methodPaidAtOnce(7, "Balance"));
  rootDialogs.answer(panel_api::kPaymentMethodPickerKind, 1);  // the second: the balance
  panel.setDefaultOrderStatusScript({{3, 0}});
  test::awaitTask(notifierOfPayments().loadPaymentMethods());
  test::ToastCapture toasts;
  page->editAmount(QStringLiteral("20"));
  page->recharge();
  ASSERT_TRUE(runUntil([&] { return !pageHost.closed.empty(); }));
  settlePayments();
  EXPECT_EQ(pageHost.closed, std::vector<std::optional<bool>>{true});
  EXPECT_TRUE(toasts.texts().contains(QStringLiteral("Top-up successful")));
  EXPECT_FALSE(overlays->isShowing());
}

INSTANTIATE_TEST_SUITE_P(Flavours, TopUpPageTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::screens::account
