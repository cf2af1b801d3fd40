/*
 * Connects the app's SDK provider to the state container and defines the data holders that fetch
 * through it. Each data holder is built by onSdk or onSdkKeyed: its rule watches boardSdkProvider
 * and returns a job that awaits the services and calls one fetch on them. Reading through the
 * bound handle can raise its generation, which is what makes the watching holders run again.
 * bindBoardSdkProvider has to run before a read can succeed, since the starting handle throws.
 */
#include "panel_api/user_centre/panel_holders.h"

#include <QPointer>

#include "panel/board_sdk.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"

namespace vusk::panel_api {

namespace {

using state::AsyncJob;
using state::Ref;

// The co_return is never reached, but it makes this function a coroutine, so the exception is
// stored in the task and comes out where the caller awaits it, not at the call.
QCoro::Task<PanelServices*> notWired() {
  throw board::BoardSdkException(
      QStringLiteral("BoardSDK is not initialized. Call initialize() first."));
  co_return nullptr;
}

// The provider and services are raw pointers that must be alive when the read starts. After the
// wait they are used only once the container is known to exist still.
QCoro::Task<PanelServices*> readProvided(QPointer<state::Container> container,
                                         board::BoardSdkProvider* provider,
                                         PanelServices* services) {
  co_await provider->read();
  // The composition that bound the SDK (and its services) went while the SDK was getting ready.
  if (!container) throw board::StateError(QStringLiteral("the state container is gone"));
  auto& holder = container->holder(boardSdkProvider);
  const int built = provider->buildCount();
  // With a stored generation of 1 and a build count of 2, a copy with the same read function and
  // generation 2 replaces the handle. Equal numbers leave the holder untouched, so an ordinary
  // read does not set off its watchers.
  if (holder.get().generation != built) {
    PanelSdkHandle next = holder.get();
    next.generation = built;
    holder.set(std::move(next));
  }
  co_return services;
}

// Runs one service operation on the SDK of the handle read when the rule ran.
template <class T>
QCoro::Task<T> runOnSdk(PanelSdkHandle sdk, std::function<QCoro::Task<T>(PanelServices&)> op) {
  // The handle and the operation are by-value parameters, so they live in the coroutine frame
  // until both waits are over.
  PanelServices* services = co_await sdk.read();
  T value = co_await op(*services);
  co_return value;
}

template <class T>
std::function<AsyncJob<T>(Ref&)> onSdk(std::function<QCoro::Task<T>(PanelServices&)> op) {
  // The watch happens while the rule runs, which ties the holder to the SDK handle. The returned
  // job keeps its own copy of that handle, and the fetch starts when the job is called.
  return [op](Ref& ref) -> AsyncJob<T> {
    PanelSdkHandle sdk = ref.watch(boardSdkProvider);
    return [sdk, op]() { return runOnSdk<T>(sdk, op); };
  };
}

template <class K, class T>
std::function<AsyncJob<T>(Ref&, const K&)> onSdkKeyed(
    std::function<QCoro::Task<T>(PanelServices&, K)> op) {
  return [op](Ref& ref, const K& key) -> AsyncJob<T> {
    PanelSdkHandle sdk = ref.watch(boardSdkProvider);
    // The key arrives by reference but is captured by value, because the job can run after the
    // rule has returned. Binding it here lets keyed holders share runOnSdk with the plain ones.
    std::function<QCoro::Task<T>(PanelServices&)> bound = [op, key](PanelServices& s) {
      return op(s, key);
    };
    return [sdk, bound]() { return runOnSdk<T>(sdk, bound); };
  };
}

}  // namespace

// Generation 0 goes with the unwired handle. Binding replaces both the read function and the
// number.
const state::HolderDef<PanelSdkHandle> boardSdkProvider{QStringLiteral("boardSdkProvider"),
                                                        [](Ref&) {
                                                          return PanelSdkHandle{notWired, 0};
                                                        }};

void bindBoardSdkProvider(state::Container& container, board::BoardSdkProvider& provider,
                          PanelServices& services) {
  // The container is held through a guarded pointer because the stored function may be called, or
  // still be waiting, after the container has ended. The provider and services have no such guard,
  // so the caller must keep them alive while reads can start.
  QPointer<state::Container> c = &container;
  board::BoardSdkProvider* p = &provider;
  PanelServices* s = &services;
  container.holder(boardSdkProvider)
      .set(PanelSdkHandle{[c, p, s]() { return readProvided(c, p, s); }, provider.buildCount()});
}

QCoro::Task<PanelServices*> readPanelSdk(state::Container& container) {
  // The handle is copied out before the wait, so replacing it in the holder meanwhile does not
  // disturb this read.
  const PanelSdkHandle sdk = container.read(boardSdkProvider);
  PanelServices* services = co_await sdk.read();
  co_return services;
}

const state::AsyncDef<panel::UserModel> getUserInfoProvider{
    QStringLiteral("getUserInfoProvider"),
    onSdk<panel::UserModel>([](PanelServices& s) { return s.userService().fetchUserInfo(); })};

const state::AsyncDef<panel::SubscriptionModel> getSubscriptionProvider{
    QStringLiteral("getSubscriptionProvider"),
    onSdk<panel::SubscriptionModel>(
        [](PanelServices& s) { return s.subscriptionService().fetchSubscribeInfo(); })};

const state::AsyncDef<std::vector<panel::OrderModel>> getOrdersProvider{
    QStringLiteral("getOrdersProvider"),
    onSdk<std::vector<panel::OrderModel>>(
        [](PanelServices& s) { return s.orderService().fetchOrders(); })};

const state::AsyncDef<std::vector<panel::PlanModel>> getPlansProvider{
    QStringLiteral("getPlansProvider"), onSdk<std::vector<panel::PlanModel>>([](PanelServices& s) {
      return s.planService().fetchPlans();
    })};

const state::AsyncKeyedDef<std::int64_t, std::optional<panel::PlanModel>> getPlanProvider{
    QStringLiteral("getPlanProvider"),
    onSdkKeyed<std::int64_t, std::optional<panel::PlanModel>>(
        [](PanelServices& s, std::int64_t id) { return s.planService().fetchPlanDetail(id); })};

const state::AsyncDef<std::vector<panel::NoticeModel>> getNoticesProvider{
    QStringLiteral("getNoticesProvider"),
    onSdk<std::vector<panel::NoticeModel>>(
        [](PanelServices& s) { return s.noticeService().fetchNotices(); })};

const state::AsyncDef<std::vector<panel::TicketModel>> getTicketsProvider{
    QStringLiteral("getTicketsProvider"),
    onSdk<std::vector<panel::TicketModel>>(
        [](PanelServices& s) { return s.ticketService().fetchTickets(); })};

const state::AsyncKeyedDef<std::int64_t, panel::TicketDetailModel> getTicketProvider{
    QStringLiteral("getTicketProvider"),
    onSdkKeyed<std::int64_t, panel::TicketDetailModel>(
        [](PanelServices& s, std::int64_t id) { return s.ticketService().fetchTicketDetail(id); })};

const state::AsyncDef<panel::InviteInfoModel> getInviteInfoProvider{
    QStringLiteral("getInviteInfoProvider"), onSdk<panel::InviteInfoModel>([](PanelServices& s) {
      return s.inviteService().fetchInviteInfo();
    })};

const state::AsyncKeyedDef<int, std::vector<panel::CommissionDetailModel>>
    getCommissionDetailsProvider{
        QStringLiteral("getCommissionDetailsProvider"),
        onSdkKeyed<int, std::vector<panel::CommissionDetailModel>>([](PanelServices& s, int page) {
          return s.inviteService().fetchCommissionDetails(page);
        })};

const state::AsyncDef<std::vector<panel::PaymentMethodModel>> getPaymentMethodsProvider{
    QStringLiteral("getPaymentMethodsProvider"),
    onSdk<std::vector<panel::PaymentMethodModel>>(
        [](PanelServices& s) { return s.paymentMethodService().fetchPaymentMethods(); })};

}  // namespace vusk::panel_api
