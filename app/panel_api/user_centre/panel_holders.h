#pragma once

// The panel data holders the screens read: each waits for the panel SDK, asks the SDK's service
// of its area and holds the answer (loading, data or error). Every holder watches
// `boardSdkProvider`: when it yields a new SDK, each holder computed from the old one is
// computed again. Keyed families (plan id, ticket id, commission page) hold one instance per key.

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/state/async_holder.h"
#include "foundation/state/state_container.h"
#include "models/panel_commerce.h"
#include "models/panel_support.h"
#include "models/panel_user.h"
#include "panel_api/client/panel_services.h"

namespace vusk::board {
class BoardSdkProvider;
}

namespace vusk::panel_api {

// The panel SDK as the holders reach it: `read` waits for the initialised SDK and gives its
// services; `generation` moves whenever a new SDK was produced (holders compare only that).
struct PanelSdkHandle {
  std::function<QCoro::Task<PanelServices*>()> read;
  int generation = 0;
  bool operator==(const PanelSdkHandle& o) const { return generation == o.generation; }
};

// Until wired, reading fails with "BoardSDK is not initialized. Call initialize() first.".
extern const state::HolderDef<PanelSdkHandle> boardSdkProvider;

// Wires the holder to the app's SDK provider; a read that finds the provider built a new SDK
// since the last one moves the generation, so the data holders fetch again.
void bindBoardSdkProvider(state::Container& container, board::BoardSdkProvider& provider,
                          PanelServices& services);
// Awaits the current SDK of the container's holder.
QCoro::Task<PanelServices*> readPanelSdk(state::Container& container);

extern const state::AsyncDef<panel::UserModel> getUserInfoProvider;
extern const state::AsyncDef<panel::SubscriptionModel> getSubscriptionProvider;
extern const state::AsyncDef<std::vector<panel::OrderModel>> getOrdersProvider;
extern const state::AsyncDef<std::vector<panel::PlanModel>> getPlansProvider;
extern const state::AsyncKeyedDef<std::int64_t, std::optional<panel::PlanModel>> getPlanProvider;
extern const state::AsyncDef<std::vector<panel::NoticeModel>> getNoticesProvider;
extern const state::AsyncDef<std::vector<panel::TicketModel>> getTicketsProvider;
extern const state::AsyncKeyedDef<std::int64_t, panel::TicketDetailModel> getTicketProvider;
extern const state::AsyncDef<panel::InviteInfoModel> getInviteInfoProvider;
extern const state::AsyncKeyedDef<int, std::vector<panel::CommissionDetailModel>>
    getCommissionDetailsProvider;
extern const state::AsyncDef<std::vector<panel::PaymentMethodModel>> getPaymentMethodsProvider;

}  // namespace vusk::panel_api
