#include "panel/account_holders.h"

namespace vusk::board {

const state::HolderDef<std::optional<DomainUser>> domainUserProvider{
    QString(), [](state::Ref&) { return std::optional<DomainUser>(); }};
const state::HolderDef<std::optional<DomainSubscription>> domainSubscriptionProvider{
    QString(), [](state::Ref&) { return std::optional<DomainSubscription>(); }};

}  // namespace vusk::board
