/*
 * Prints a load record as one line of text and defines the two state holders that keep such
 * records, both starting from a default record; the reset writes that same default back into both.
 */
#include "panel_api/commerce/load_state.h"

namespace vusk::panel_api {

QString LoadState::toString() const {
  return QStringLiteral("LoadState(isLoading: ") +
         (isLoading ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral(", message: ") + message.value_or(QStringLiteral("null")) +
         QStringLiteral(", loadedAt: ") +
         (loadedAt ? loadedAt->toString(Qt::ISODateWithMs) : QStringLiteral("null")) +
         QStringLiteral(")");
}

// Defined const here but declared extern in the header, so users of the holder share one
// definition instead of each getting its own.
const state::HolderDef<LoadState> planLoadStateProvider{QString(),
                                                        [](state::Ref&) { return LoadState{}; }};
const state::HolderDef<LoadState> orderOperationStateProvider{
    QString(), [](state::Ref&) { return LoadState{}; }};

void resetCommerceLoadStates(state::Container& container) {
  container.holder(planLoadStateProvider).set(LoadState{});
  container.holder(orderOperationStateProvider).set(LoadState{});
}

}  // namespace vusk::panel_api
