#pragma once

// What the nodes page and the node lists read and write of the app state: the group names of
// the tabs with the profile's current group, the app-wide search text, the delay-test page
// registration, and the reason shown when there are no groups.

#include <QDateTime>
#include <QString>
#include <optional>
#include <string>

#include "foundation/state/state_container.h"
#include "models/screen_state.h"
#include "subscription/profile_records.h"
#include "subscription/subscription_guard_service.h"

namespace vusk {
class AutoLatencyService;
}

namespace vusk::holders {
// The names of the visible groups in order, with the current profile's current group.
extern const state::HolderDef<ProxiesSelectorState> proxiesSelectorStateProvider;
// The names of the visible groups in order.
extern const state::HolderDef<GroupNamesState> groupNamesStateProvider;
}  // namespace vusk::holders

namespace vusk::screens::nodes {

// Replaces the app-wide search text of the node lists (the empty text clears it).
void setProxiesQuery(state::Container& container, const std::string& text);
// When the page holding the node search is disposed, its text is emptied in a task that runs
// after the current one (the event loop's next turn); a container gone by then is left alone,
// errors ignored.
void clearNodeSearchOnDispose(state::Container& container);

// The page on screen becomes the delay-test service's page, with the group it shows.
void attachDelayServicePage(AutoLatencyService& service, const void* page,
                            const std::string& groupName);
// Drops the service's page and group only while `page` is its page.
void releaseDelayServicePage(AutoLatencyService& service, const void* page);

// "No <what> at the moment".
QString nothingHereText(const QString& what);

// Why there are no groups to show (outside direct mode).
enum class NodeLoadState { loading, loadFailed, empty };
// "loading", "loadFailed", "empty".
QString nodeLoadStateName(NodeLoadState state);

// True when the plan cannot serve (no plan, expired, traffic used up), so that a failed import
// is not blamed on loading. False without a panel subscription.
bool planCannotServe(const PlanSnapshot& plan, const QDateTime& serverNow);
// Loading while an import runs; failed when the last import failed and the plan can serve;
// empty otherwise.
NodeLoadState nodeLoadStateOf(const ImportProgress& import, bool planBlocked);

}  // namespace vusk::screens::nodes
