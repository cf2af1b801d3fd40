#pragma once

// The state of one family of commerce operations (the plan list, the order operations): whether
// a load runs, the user text of the last failure, and when the plan list was last loaded. It is
// replaced as a whole; a fresh record means not loading, no message and no load time, so the
// plan list counts as stale and is loaded again.

#include <QDateTime>
#include <QString>
#include <optional>

#include "foundation/state/state_container.h"

namespace vusk::panel_api {

struct LoadState {
  bool isLoading = false;
  // The user-facing text of the last failure, or a marker of the order operations.
  std::optional<QString> message;
  // The last successful load (only the plan list sets it).
  std::optional<QDateTime> loadedAt;

  bool operator==(const LoadState&) const = default;
  QString toString() const;
};

// The plan list's loads.
extern const state::HolderDef<LoadState> planLoadStateProvider;
// Order creation and clean-up, the pending orders, the payment submission and the payment
// methods' failures.
extern const state::HolderDef<LoadState> orderOperationStateProvider;

// Both holders back to a fresh record (the session end: the next account loads anew).
void resetCommerceLoadStates(state::Container& container);

}  // namespace vusk::panel_api
