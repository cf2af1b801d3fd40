// The panel account's value holders start empty and notify their readers on a change.

#include <gtest/gtest.h>

#include "panel/account_holders.h"
#include "support/await.h"

namespace vusk::board {
namespace {

TEST(AccountHolders, StartEmptyAndReplaceTheirValue) {
  state::Container container;
  EXPECT_FALSE(container.read(domainUserProvider).has_value());
  EXPECT_FALSE(container.read(domainSubscriptionProvider).has_value());
  int changes = 0;
  auto sub = container.holder(domainUserProvider)
                 .listen([&changes](const std::optional<DomainUser>&,
                                    const std::optional<DomainUser>&) { ++changes; });
  DomainUser user;
  user.email = "a@example.com";
  container.holder(domainUserProvider).set(user);
  EXPECT_EQ(container.read(domainUserProvider)->email, "a@example.com");
  container.holder(domainUserProvider).set(user);  // the same value: no notification
  container.holder(domainUserProvider).set(std::nullopt);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace vusk::board

namespace vusk::board {
namespace {

TEST(AccountHolders, DnsFlushReportsWhetherTheCoreFlushed) {
  struct Case {
    const char* name;
    std::function<QCoro::Task<void>()> flush;
    bool expected;
  } cases[] = {
      {"not wired", nullptr, false},
      {"flushed", []() -> QCoro::Task<void> { co_return; }, true},
      {"controller failed",
       []() -> QCoro::Task<void> {
         throw std::runtime_error("controller down");
         co_return;
       },
       false},
  };
  for (const Case& c : cases) {
    setCoreDnsFlush(c.flush);
    EXPECT_EQ(vusk::test::awaitTask(flushDnsFunction()()), c.expected) << c.name;
  }
  setCoreDnsFlush(nullptr);
}

}  // namespace
}  // namespace vusk::board
