#pragma once

// The panel's side of the custom subscription origins: the origins come from the applied remote
// configuration. The URL functions, the process-wide hooks and the preference memories are the
// subscription module's (subscription/subscription_origins.h); there is one set of hooks, so the
// panel's subscribe URL rewrite and the subscription downloads always see the same origins.

#include <QStringList>

namespace vusk::board {

// BoardConfig's "subscribe_origins", passed through the panel-domain allow-list when both are
// non-empty; empty while no process-wide BoardConfig exists. Read afresh on every call, so it is
// the source to hand to every place that installs the hooks.
QStringList boardSubscriptionOrigins();

// Installs the shared hooks with boardSubscriptionOrigins() as their source, unless something
// installed them before in this process.
void installSubscriptionOriginHooks();

}  // namespace vusk::board
