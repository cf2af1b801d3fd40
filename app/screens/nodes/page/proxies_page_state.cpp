/*
 * Derives the tab names and the current group from the app state, and decides what to report when
 * there are no groups. The selector state joins two sources, the visible groups and the current
 * profile, so either can change it. For the load state, planCannotServe judges the plan first and
 * its answer goes into nodeLoadStateOf, which weighs it against the import.
 */
#include "screens/nodes/page/proxies_page_state.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "core/delay_tests.h"
#include "foundation/user_messages.h"
#include "state/app_holders.h"

namespace vusk::screens::nodes {

static std::vector<std::string> namesOf(const std::vector<Group>& groups) {
  std::vector<std::string> names;
  names.reserve(groups.size());
  for (const Group& g : groups) names.push_back(g.name);
  return names;
}

}  // namespace vusk::screens::nodes

namespace vusk::holders {

const state::HolderDef<ProxiesSelectorState> proxiesSelectorStateProvider{
    QStringLiteral("proxiesSelectorStateProvider"),
    [](state::Ref& ref) {
      ProxiesSelectorState s;
      // Takes just the names from the groups, so a group's nodes and other data are no part of
      // this state.
      s.groupNames = ref.select(currentGroupsStateProvider, screens::nodes::namesOf);
      s.currentGroupName =
          ref.select(currentProfileProvider,
                     [](const std::optional<Profile>& p) -> std::optional<std::string> {
                       // Without a profile there is no current group, and the page then starts at
                       // its first tab.
                       if (!p) return std::nullopt;
                       return p->currentGroupName;
                     });
      return s;
    },
    true};

const state::HolderDef<GroupNamesState> groupNamesStateProvider{
    QStringLiteral("groupNamesStateProvider"),
    [](state::Ref& ref) {
      return GroupNamesState{ref.select(currentGroupsStateProvider, screens::nodes::namesOf)};
    },
    true};

}  // namespace vusk::holders

namespace vusk::screens::nodes {

void setProxiesQuery(state::Container& container, const std::string& text) {
  if (container.read(vusk::holders::proxiesQueryProvider) == text) return;
  setAppStateField(container, &AppState::proxiesQuery, text);
}

void clearNodeSearchOnDispose(state::Container& container) {
  // The container may go with the page before the task runs.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [c = QPointer<state::Container>(&container)] {
        if (!c) return;
        try {
          setProxiesQuery(*c, std::string());
        } catch (...) {
          // The search text is a convenience; a failed reset leaves the old text.
        }
      },
      Qt::QueuedConnection);
}

void attachDelayServicePage(AutoLatencyService& service, const void* page,
                            const std::string& groupName) {
  service.registerDelayTestPage(page, {}, groupName);
}

void releaseDelayServicePage(AutoLatencyService& service, const void* page) {
  service.unregisterDelayTestPage(page);
}

QString nothingHereText(const QString& what) {
  return userMessage("nullTip", "No {1} at the moment", what);
}

QString nodeLoadStateName(NodeLoadState state) {
  switch (state) {
    case NodeLoadState::loading:
      return QStringLiteral("loading");
    case NodeLoadState::loadFailed:
      return QStringLiteral("loadFailed");
    case NodeLoadState::empty:
      break;
  }
  return QStringLiteral("empty");
}

bool planCannotServe(const PlanSnapshot& plan, const QDateTime& serverNow) {
  if (!plan.subscription) return false;
  // A subscription without a positive plan id counts as having no plan, whatever its expiry or
  // traffic.
  if (plan.subscription->planId <= 0) return true;
  if (isPastServerNow(subscriptionExpiryTime(plan.subscription, plan.profileInfo), serverNow))
    return true;
  const TrafficUsage usage = trafficUsageOf(plan.subscription, plan.profileInfo);
  // A total below 1 is taken as no limit. With a total of 100, a use of 99 can still serve, while
  // 100 or more blocks the plan.
  if (usage.total < 1 || usage.used < usage.total) return false;
  return true;
}

NodeLoadState nodeLoadStateOf(const ImportProgress& import, bool planBlocked) {
  // A running import outranks the result an earlier one may have left, so a retry shows as loading
  // rather than failed.
  if (import.isImporting) return NodeLoadState::loading;
  // With no result yet, or with a blocked plan behind the failure, the state falls through to
  // empty and no retry is offered.
  if (import.result && !import.result->success && !planBlocked) return NodeLoadState::loadFailed;
  return NodeLoadState::empty;
}

}  // namespace vusk::screens::nodes
