#pragma once

// The panel account's value holders in the application's state container: the current user and
// subscription of the panel, empty until the account session fills them after sign-in and
// emptied at sign-out.

#include <optional>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"

namespace vusk::board {

extern const state::HolderDef<std::optional<DomainUser>> domainUserProvider;
extern const state::HolderDef<std::optional<DomainSubscription>> domainSubscriptionProvider;

}  // namespace vusk::board
