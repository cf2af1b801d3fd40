/*
 * Settles a user's unpaid orders, then creates a new one. createOrderWithLog runs the sequence: it
 * calls preparePendingOrders, reads the sign of its answer, and orders only when that is not
 * negative. Progress and failures go to the shared order operation state, and a created order also
 * goes to the checkout state. The last two functions build and show the question about recent
 * orders, which preparePendingOrders reaches only through the callback it is given. The container
 * may be destroyed during an await, so it is held in a QPointer that is checked again before later
 * use.
 */
#include "panel_api/commerce/order_creation.h"

#include <QPointer>
#include <algorithm>
#include <exception>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_payment_provider"));
  return l;
}

// The placeholders {1}, {2} take the arguments of text() by position, whatever their order in the
// sentence: kRecentBody gets the minutes first and the amount second, although the amount is read
// first.
const Msg kLoginFirst{"loginFirst", "Please log in first"};
const Msg kCreateOrderFailed{"createOrderFailed", "Failed to create the order"};
const Msg kOrderActivating{"orderActivatingRetryLater",
                           "An order is still being activated, so a new order can't be placed "
                           "yet. Please try again in 1-2 minutes."};
const Msg kCancelPartial{"cancelOrdersPartialFailed",
                         "Some previous orders could not be cancelled ({1}/{2}). If a new order "
                         "is rejected, contact support."};
const Msg kRecentTitle{"recentPendingOrderTitle", "An order is still pending"};
const Msg kRecentKindLine{"recentPendingOrderKindLine", "Order type: {1}"};
const Msg kRecentBody{"recentPendingOrderBody",
                      "You placed an order of ¥{2} {1} min ago and the panel has not received "
                      "the payment yet.\n\nIf you already paid, wait for it to arrive (usually a "
                      "few minutes) and do not cancel — a cancelled order cannot be activated by "
                      "that payment.\n\nOnly cancel it and place a new order if you did not pay."};
const Msg kRecentCancel{"recentPendingOrderCancel", "Not paid, cancel and reorder"};
const Msg kRecentWait{"recentPendingOrderWait", "I paid, wait"};
const Msg kKindDeposit{"recentPendingOrderKindDeposit", "Account top-up"};
const Msg kKindPlan{"recentPendingOrderKindPlan", "Plan"};

// Replaces the whole record, so a field the caller leaves out falls back to its default. Passing
// only a message therefore also ends the loading state, which the failure paths here rely on.
void setOrderState(state::Container& c, LoadState state) {
  c.holder(orderOperationStateProvider).set(std::move(state));
}

QString tradeNoOf(const DomainOrder& o) { return QString::fromStdString(o.tradeNo); }

}  // namespace

// Works in two stages: the first reads the orders and collects what to cancel, the second sends
// the cancels. A failure in the first stage, including one thrown by the question, leaves before
// any cancel is sent, so not even the old orders are touched then. The notifier is taken by value,
// which keeps it alive across the awaits.
QCoro::Task<int> preparePendingOrders(std::shared_ptr<AccountNotifier> notifier,
                                      RecentOrdersQuestion onRecentOrders) {
  QPointer<state::Container> c = &notifier->container();
  // Gives 0, the same answer as when there was nothing to cancel; only the message in the state
  // tells the two apart.
  if (!notifier->state().isAuthenticated) {
    setOrderState(*c, LoadState{.message = kLoginFirst.text()});
    co_return 0;
  }
  setOrderState(*c, LoadState{.isLoading = true});
  Clock& clock = commerceClock(*c);
  const Millis started = clock.monotonic();
  auto elapsedMs = [&clock, started] {
    return QString::number((clock.monotonic() - started).count());
  };

  std::vector<DomainOrder> toCancel;
  bool keptRecent = false;
  std::exception_ptr failure;
  try {
    PanelServices* services = co_await readPanelSdk(*c);
    auto fetching = services->orderService().fetchOrders();
    const std::vector<panel::OrderModel> models = co_await std::move(fetching);
    // QPointer turns null when the container is destroyed. The throw lands in the handler below,
    // which then skips the state write and rethrows to the caller.
    if (!c) throw std::logic_error("the state container went away");
    // One timestamp serves both the conversion and the split by age, so an order cannot change
    // sides between the two steps.
    const QDateTime now = clock.now();
    std::vector<DomainOrder> orders;
    for (const auto& m : models) orders.push_back(domainOrderFromModel(m, now));

    PendingOrderSplit split = splitPendingOrdersByAge(orders, now);
    // The old orders are queued whatever the user answers next; the answer only decides whether
    // the recent ones join them.
    toCancel = split.old;
    if (!split.recent.empty()) {
      const std::size_t recentCount = split.recent.size();
      auto asking = onRecentOrders(split.recent);
      const bool cancelRecent = co_await std::move(asking);
      if (cancelRecent) {
        toCancel.insert(toCancel.end(), split.recent.begin(), split.recent.end());
      } else {
        log().info(QStringLiteral("保留 ") + QString::number(recentCount) +
                   QStringLiteral(" 笔最近的待支付订单(用户可能已付款、回调未到)"));
        keptRecent = true;
      }
    }
    // Counts over all fetched orders, not just the unpaid ones. The result only produces a log
    // line and a toast: it changes neither the return value nor the cancels, so the caller still
    // tries to create its order.
    const auto activating = std::count_if(orders.begin(), orders.end(), [](const DomainOrder& o) {
      return o.status == OrderStatus::processing;
    });
    if (activating > 0) {
      log().warn(QStringLiteral("存在 ") + QString::number(activating) +
                 QStringLiteral(" 笔\"开通中\"订单, 面板不允许取消(status!==0)但会挡住建单 → "
                                "本次建单大概率被拒"));
      showErrorToast(kOrderActivating.text());
    }
  } catch (...) {
    failure = std::current_exception();
  }
  // The state gets the friendly text while the log keeps the raw one. The rethrow lets the caller
  // tell this from a finished clean-up, whose answer is a number.
  if (failure) {
    log().warn(QStringLiteral("取消订单失败(耗时=") + elapsedMs() + QStringLiteral("ms): ") +
               exceptionText(failure));
    if (c) setOrderState(*c, LoadState{.message = friendlyErrorText(failure)});
    std::rethrow_exception(failure);
  }

  int successes = 0;
  int failures = 0;
  bool first = true;
  for (const DomainOrder& order : toCancel) {
    if (order.tradeNo.empty()) continue;
    // The pause comes between requests and not before the first: three orders with trade numbers
    // mean two pauses, 300 ms in all. Orders without a trade number are skipped above and add no
    // pause.
    if (!first) co_await clock.sleep(kCancelSpacing);
    first = false;
    // Declared inside the loop so that each order starts without a failure. One failing cancel is
    // counted and the loop goes on with the next order.
    std::exception_ptr cancelFailure;
    bool cancelled = false;
    try {
      if (!c) throw std::logic_error("the state container went away");
      PanelServices* services = co_await readPanelSdk(*c);
      auto cancelling = services->orderService().cancelOrder(tradeNoOf(order));
      cancelled = co_await std::move(cancelling);
    } catch (...) {
      cancelFailure = std::current_exception();
    }
    if (cancelFailure) {
      ++failures;
      log().warn(QStringLiteral("取消订单失败: ") + tradeNoOf(order) + QStringLiteral(", 错误: ") +
                 exceptionText(cancelFailure));
    } else if (cancelled) {
      ++successes;
    } else {
      // A cancel that answers false without throwing counts as a failure too, so the toast below
      // covers both cases.
      ++failures;
      log().warn(QStringLiteral("取消订单返回 false: ") + tradeNoOf(order));
    }
  }

  const int n = static_cast<int>(toCancel.size());
  // Writes a fresh record even when some cancels failed; those are reported by the toast alone and
  // do not block the new order.
  if (c) setOrderState(*c, LoadState{});
  log().info(QStringLiteral("取消订单完成，成功=") + QString::number(successes) +
             QStringLiteral(", 失败=") + QString::number(failures) +
             QStringLiteral(", 本轮请求数=") + QString::number(n + 1) +
             QStringLiteral("(getOrders+cancel×") + QString::number(n) +
             QStringLiteral("), 耗时=") + elapsedMs() + QStringLiteral("ms"));
  // With three orders to cancel and one failing, the message reads 1/3.
  if (failures > 0) showErrorToast(kCancelPartial.text(failures, n));
  // Any negative value means stop. Zero is a normal result and lets the order go ahead, so callers
  // must test the sign and not whether something was cancelled.
  co_return keptRecent ? -1 : successes;
}

QCoro::Task<std::optional<QString>> createOrderWithLog(std::shared_ptr<AccountNotifier> notifier,
                                                       RecentOrdersQuestion onRecentOrders,
                                                       QString period, int planId,
                                                       std::optional<QString> couponCode,
                                                       std::optional<std::int64_t> depositAmount) {
  // The container is reached through the notifier, so without a live one nothing is written to the
  // state and the caller just gets no trade number.
  if (!notifier || !notifier->isLive()) co_return std::nullopt;
  QPointer<state::Container> c = &notifier->container();
  if (!notifier->state().isAuthenticated) {
    setOrderState(*c, LoadState{.message = kLoginFirst.text()});
    co_return std::nullopt;
  }
  setOrderState(*c, LoadState{.isLoading = true});
  std::exception_ptr failure;
  try {
    auto ready = ensureSdkReadyForCommerce(*c);
    co_await std::move(ready);
    // Used for the log line only, which tells whether a coupon was given but not its code.
    // createOrder receives couponCode as it came in.
    const bool withCoupon = couponCode && !couponCode->isEmpty();
    log().info(QStringLiteral("创建订单: planId=") + QString::number(planId) +
               QStringLiteral(", period=") + period + QStringLiteral(", coupon=") +
               (withCoupon ? QStringLiteral("set") : QStringLiteral("none")));
    auto preparing = preparePendingOrders(notifier, onRecentOrders);
    const int cancelled = co_await std::move(preparing);
    if (!c) co_return std::nullopt;
    // This marker must be written after preparePendingOrders has finished, because that call ends
    // by putting a fresh record in the same holder and would wipe it.
    if (cancelled < 0) {
      setOrderState(*c, LoadState{.message = kPendingOrderKept});
      co_return std::nullopt;
    }
    PanelServices* services = co_await readPanelSdk(*c);
    // Only the type changes, not the unit: 1050 cents are passed on as 1050.0. Without a deposit
    // amount the value stays empty, as for a plan purchase.
    std::optional<double> deposit;
    if (depositAmount) deposit = static_cast<double>(*depositAmount);
    auto creating = services->orderService().createOrder(planId, period, couponCode, deposit);
    const QString tradeNo = co_await std::move(creating);
    if (!c) co_return std::nullopt;
    // An empty trade number is treated as a refusal that came without an exception, so it needs
    // its own message here.
    if (tradeNo.isEmpty()) {
      setOrderState(*c, LoadState{.message = kCreateOrderFailed.text()});
      co_return std::nullopt;
    }
    // Written before the reload below, so the checkout state already names the new order while the
    // pending orders are being fetched.
    c->holder(checkoutStateProvider).set(CheckoutState{.inFlight = false, .tradeNo = tradeNo});
    setOrderState(*c, LoadState{});
    auto reloading = paymentNotifier(*c).loadPendingOrders();
    co_await std::move(reloading);
    // From here on the order exists at the panel. Losing the container therefore still returns the
    // trade number, where the earlier checks return none.
    if (!c) co_return tradeNo;
    log().info(QStringLiteral("订单创建成功: tradeNo=") + tradeNo);
    if (!c) co_return tradeNo;
    // Gives the panel a moment before the checkout of the new order.
    co_await commerceClock(*c).sleep(Millis(1000));
    co_return tradeNo;
  } catch (...) {
    failure = std::current_exception();
  }
  // Every exception from the steps above ends here and becomes an empty result. For a failed
  // clean-up this writes the state a second time, from the same exception.
  log().info(QStringLiteral("创建订单失败: ") + exceptionText(failure));
  if (c) setOrderState(*c, LoadState{.message = friendlyErrorText(failure)});
  co_return std::nullopt;
}

DialogContent recentOrderDialogContent(const std::vector<DomainOrder>& recent,
                                       const QDateTime& now) {
  // The list need not be sorted. On equal creation times the later entry wins because of >=, and
  // an empty list falls back to a default order instead of dereferencing null.
  const DomainOrder* latest = nullptr;
  for (const auto& o : recent)
    if (!latest || o.createdAt >= latest->createdAt) latest = &o;
  const DomainOrder order = latest ? *latest : DomainOrder{};
  // Whole minutes, rounded down: 150 seconds give 2. A creation time ahead of the local clock
  // would give a negative number and is shown as 0; anything above a day is shown as 1440.
  const qint64 minutes = std::clamp<qint64>(order.createdAt.secsTo(now) / 60, 0, 1440);
  // Cents to currency units with two decimals: 1050 becomes 10.50.
  const QString amount = QString::number(order.totalAmount / 100.0, 'f', 2);
  QString kind = kKindPlan.text();
  // The deposit test comes first, so a top-up never shows a plan name. Otherwise a known name is
  // appended in brackets, and an order without one is just called a plan.
  if (order.period == "deposit")
    kind = kKindDeposit.text();
  else if (order.planName && !order.planName->empty())
    kind += QStringLiteral("「") + QString::fromStdString(*order.planName) + QStringLiteral("」");
  const QString content = kRecentKindLine.text(kind) + QStringLiteral("\n\n") +
                          kRecentBody.text(QString::number(minutes), amount);
  // The confirm view highlights the last action: waiting, the choice that loses nothing.
  const QVariantList actions{QVariantMap{{QStringLiteral("label"), kRecentCancel.text()},
                                         {QStringLiteral("result"), true}},
                             QVariantMap{{QStringLiteral("label"), kRecentWait.text()},
                                         {QStringLiteral("result"), false}}};
  // The kind, minutes and amount are already part of the content text; they are also passed as
  // separate properties so that a view can use them without parsing it.
  return DialogContent{QStringLiteral("confirm"),
                       QVariantMap{{QStringLiteral("title"), kRecentTitle.text()},
                                   {QStringLiteral("content"), content},
                                   {QStringLiteral("contentStyled"), false},
                                   {QStringLiteral("width"), 300},
                                   {QStringLiteral("orderKind"), kind},
                                   {QStringLiteral("minutes"), minutes},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("actions"), actions}}};
}

QCoro::Task<bool> describeOrderKind(RootNavigator* navigator, std::vector<DomainOrder> recent,
                                    QDateTime now) {
  // Without a given or a current navigator nobody can be asked, and false keeps the orders.
  RootNavigator* target = navigator ? navigator : GlobalNavigator::instance().current();
  if (!target) co_return false;
  // A tap outside must not decide about an order the user may have paid.
  auto asking = target->pushDialog(recentOrderDialogContent(recent, now), false);
  const std::optional<QVariant> answer = co_await std::move(asking);
  // Only a real boolean true cancels. A missing answer or a value of another type counts as
  // "keep", since cancelling cannot be undone for a payment already under way.
  co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

}  // namespace vusk::panel_api
