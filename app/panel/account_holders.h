#pragma once

// The panel account's value holders in the application's state container: the current user and
// subscription of the panel, empty until the account session fills them after sign-in and
// emptied at sign-out.

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/domain_entities.h"

namespace vusk::board {

extern const state::HolderDef<std::optional<DomainUser>> domainUserProvider;
extern const state::HolderDef<std::optional<DomainSubscription>> domainSubscriptionProvider;

// The node-change watcher's DNS flush: asks the core controller to flush its DNS cache and gives
// whether that worked (false while no controller is wired, and on any failure).
using FlushDnsFunction = std::function<QCoro::Task<bool>()>;
const FlushDnsFunction& flushDnsFunction();
// Wired by the application with the core controller's flush (none: unwired).
void setCoreDnsFlush(std::function<QCoro::Task<void>()> flush);

}  // namespace vusk::board
