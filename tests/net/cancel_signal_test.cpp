// The cancel signal that requests in flight register their forcible close with.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "net/cancel_signal.h"

namespace vusk {
namespace {

TEST(CancelToken, ClosesEachClientOnceAndLateOnesAtOnce) {
  auto token = newCancelToken();
  int a = 0, b = 0, late = 0;
  token->addCancelListener([&] { ++a; });
  const auto id = token->addCancelListener([&] { ++b; });
  token->addCancelListener([] { throw std::runtime_error("close failed"); });
  token->removeCancelListener(id);
  cancelDownloadTask(token);
  cancelDownloadTask(token);
  EXPECT_TRUE(token->cancelled());
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(token->addCancelListener([&] { ++late; }), 0u);
  EXPECT_EQ(late, 1);
}

TEST(CancelToken, AClosingRequestMayRegisterAnotherWhichClosesAtOnce) {
  CancelSignal signal;
  std::vector<int> order;
  signal.addCancelListener([&] {
    order.push_back(1);
    EXPECT_EQ(signal.addCancelListener([&] { order.push_back(3); }), 0u);
  });
  signal.addCancelListener([&] { order.push_back(2); });
  EXPECT_EQ(signal.listenerCount(), 2u);
  signal.cancel();
  EXPECT_EQ(order, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(signal.listenerCount(), 0u);
}

}  // namespace
}  // namespace vusk
