/*
 * Presents the state container and two optional functions as the one load source the home cards
 * read. Each read goes straight to its origin and nothing is cached, so a value is as fresh as the
 * call.
 */
#include "screens/home/cards/home_card_sources.h"

#include <memory>
#include <vector>

#include "panel/account_holders.h"

namespace vusk::screens::home {

ContainerLoadSources::ContainerLoadSources(state::Container& container,
                                           std::function<PlanSnapshot()> plan,
                                           std::function<QDateTime()> serverNow)
    : container_(container), plan_(std::move(plan)), serverNow_(std::move(serverNow)) {}

ImportProgress ContainerLoadSources::importState() {
  try {
    return container_.read(board::profileImportProvider).progress;
  } catch (const std::exception&) {
    // The import service is wired once the app is put together; until then nothing imports.
    return {};
  }
}

PlanSnapshot ContainerLoadSources::plan() { return plan_ ? plan_() : PlanSnapshot{}; }

QDateTime ContainerLoadSources::serverNow() {
  return serverNow_ ? serverNow_() : QDateTime::currentDateTimeUtc();
}

state::Subscription ContainerLoadSources::watch(std::function<void()> changed) {
  // Shared with the returned subscription, whose release clears the vector and so ends both
  // listeners together.
  auto both = std::make_shared<std::vector<state::Subscription>>();
  // Caught on its own, so that a missing import holder does not also cost the listener on the
  // signed-in subscription below.
  try {
    both->push_back(
        container_.holder(board::profileImportProvider).listen([changed](const auto&, const auto&) {
          changed();
        }));
  } catch (const std::exception&) {
    // Not wired: no import to follow.
  }
  both->push_back(container_.holder(board::domainSubscriptionProvider)
                      .listen([changed](const auto&, const auto&) { changed(); }));
  return state::Subscription([both] { both->clear(); });
}

}  // namespace vusk::screens::home
