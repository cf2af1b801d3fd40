#include "panel/account_holders.h"

namespace vusk::board {
namespace {

std::function<QCoro::Task<void>()>& coreDnsFlush() {
  static std::function<QCoro::Task<void>()> f;
  return f;
}

}  // namespace

const state::HolderDef<std::optional<DomainUser>> domainUserProvider{
    QString(), [](state::Ref&) { return std::optional<DomainUser>(); }};
const state::HolderDef<std::optional<DomainSubscription>> domainSubscriptionProvider{
    QString(), [](state::Ref&) { return std::optional<DomainSubscription>(); }};

const FlushDnsFunction& flushDnsFunction() {
  static const FlushDnsFunction f = []() -> QCoro::Task<bool> {
    const auto flush = coreDnsFlush();
    if (!flush) co_return false;
    try {
      co_await flush();
      co_return true;
    } catch (...) {
      co_return false;
    }
  };
  return f;
}

void setCoreDnsFlush(std::function<QCoro::Task<void>()> flush) {
  coreDnsFlush() = std::move(flush);
}

}  // namespace vusk::board
