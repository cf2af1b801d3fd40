// The time budget of one routed download.
#include <gtest/gtest.h>

#include "net/download_deadline.h"

namespace vusk {
namespace {

TEST(Deadline, ReserveHeldBackForTheLastRoute) {
  VirtualClock clock;
  DownloadDeadline d(clock, Millis(80'000), Millis(20'000));
  EXPECT_EQ(d.remaining(), Millis(60'000));
  clock.advance(Millis(61'000));
  EXPECT_LT(remainingDownloadTime(d), Millis(1));
  EXPECT_EQ(remainingDownloadTime(d, true), Millis(19'000));
}

}  // namespace
}  // namespace vusk
