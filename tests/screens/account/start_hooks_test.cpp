// The commerce screens' start hooks: the payment state holder stays watched while the screen's
// keep lives, and the plans page's listener joins the process-wide signal while the page is
// open and leaves it when the page goes.

#include <gtest/gtest.h>

#include <memory>

#include "panel_api/commerce/payment_notifier.h"
#include "screens/account/hooks/start_hooks.h"

namespace vusk::screens::account {
namespace {

TEST(StartHooksTest, ThePaymentHolderIsWatchedWhileTheScreenIsOpen) {
  state::Container container;
  container.overrideValue(panel_api::paymentNotifierProvider,
                          std::shared_ptr<panel_api::PaymentNotifier>());
  auto& holder = container.holder(panel_api::paymentNotifierProvider);
  EXPECT_FALSE(holder.isWatched());
  {
    state::Subscription keep = readPaymentStateOnStart(container);
    EXPECT_TRUE(holder.isWatched());
  }
  EXPECT_FALSE(holder.isWatched());
}

TEST(StartHooksTest, ThePlansSignalStartsAtZeroAndKeepsTheOpenPagesListeners) {
  PlansPageSignal& signal = plansPageSignal();
  EXPECT_EQ(&signal, &plansPageSignal()) << "one per process";
  EXPECT_EQ(signal.value(), 0);
  const std::size_t before = signal.listenerCount();
  {
    state::Subscription page = listenPlansPageSignal();
    EXPECT_EQ(signal.listenerCount(), before + 1);
    int heard = 0;
    state::Subscription other = signal.listen([&](int) { ++heard; });
    signal.set(3);
    signal.set(3);
    EXPECT_EQ(heard, 1) << "an equal value is no change";
    signal.set(0);
  }
  EXPECT_EQ(signal.listenerCount(), before);
}

}  // namespace
}  // namespace vusk::screens::account
