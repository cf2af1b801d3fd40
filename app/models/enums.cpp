/*
 * Holds the conversions that need more than the generic enum helpers: second text sets, panel
 * status numbers, stored settings with defaults, and messages. Tables are indexed by the member's
 * value, and most lookups from outside data end in a fixed fallback.
 */
#include "models/enums.h"

#include <array>

namespace vusk {

namespace {
// Must follow the order of GroupType: LoadBalance has index 3 and so gives "load-balance".
// groupTypeFileName reads by index without a range check, so a new member needs an entry here.
constexpr std::array<std::string_view, 6> kGroupTypeFileNames = {
    "select", "url-test", "fallback", "load-balance", "relay", "smart"};
// Panel status numbers: 0 unpaid, 1 in progress, 2 cancelled, 3 completed, 4 discounted.
constexpr std::array<int, 5> kOrderStatusNumbers = {0, 1, 2, 3, 4};
}  // namespace

std::string_view groupTypeFileName(GroupType t) {
  return kGroupTypeFileNames[static_cast<std::size_t>(t)];
}

std::optional<GroupType> groupTypeFromFileName(std::string_view name) {
  for (std::size_t i = 0; i < kGroupTypeFileNames.size(); ++i)
    if (kGroupTypeFileNames[i] == name) return static_cast<GroupType>(i);
  return std::nullopt;
}

RuleAction ruleActionFromLine(std::string_view firstElement) {
  return enumFromJsonText<RuleAction>(firstElement).value_or(RuleAction::DOMAIN);
}

int orderStatusNumber(OrderStatus s) { return kOrderStatusNumbers[static_cast<std::size_t>(s)]; }

// Compares in 64 bits without narrowing n first, so a large number cannot wrap round to a valid
// status.
OrderStatus orderStatusFromNumber(std::int64_t n) {
  for (OrderStatus s : enumValues<OrderStatus>())
    if (orderStatusNumber(s) == n) return s;
  return OrderStatus::pending;
}

QuicBlockMode quicBlockModeFromStored(std::optional<std::string_view> text) {
  if (!text) return QuicBlockMode::block;
  return enumFromName<QuicBlockMode>(*text).value_or(QuicBlockMode::block);
}

DnsUpstreamMode dnsUpstreamModeFromStored(std::optional<std::string_view> text) {
  if (!text) return DnsUpstreamMode::auto_;
  // Compares member names, so the stored text for auto_ is "auto".
  return enumFromName<DnsUpstreamMode>(*text).value_or(DnsUpstreamMode::auto_);
}

std::string_view veltraEmptyReasonMessage(VeltraEmptyReason r) {
  switch (r) {
    case VeltraEmptyReason::noPlan:
      return "No subscription information";
    case VeltraEmptyReason::expired:
      return "Subscription expired";
    case VeltraEmptyReason::trafficExhausted:
      return "Traffic exhausted";
    case VeltraEmptyReason::device:
      return "Your account has no nodes for this device right now.";
  }
  // Reached only by a value outside the enumeration; the result is an empty view.
  return {};
}

}  // namespace vusk
