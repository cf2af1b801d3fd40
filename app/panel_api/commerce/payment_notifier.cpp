/*
 * Keeps a signed-in user's pending orders and payment methods in state holders, submits checkouts
 * and handles what follows one. An account listener drives the data: signing in starts both loads,
 * signing out clears the holders. The loads publish through those holders instead of returning
 * values, while a checkout returns its result and then reloads the orders. Since the container can
 * disappear during any suspension, the two loads and the checkout hold it through a QPointer and
 * look at it again after awaiting before they write. The free functions below the notifier read an
 * order's status, poll after a balance payment, let the user pick a method and open the payment
 * target.
 */
#include "panel_api/commerce/payment_notifier.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QUrl>

#include "foundation/link_policy.h"
#include "foundation/logger.h"
#include "foundation/state/async_holder.h"
#include "foundation/user_messages.h"
#include "panel/panel_errors.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/commerce_helpers.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_api/user_centre/panel_holders.h"

namespace vusk::panel_api {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_payment_provider"));
  return l;
}

const QString kPrefix = QStringLiteral("📋 [Payment] ");
const QString kWarningSign = QString::fromUtf8("\u26A0\uFE0F");

QString flagText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// Replaces the whole state, so a message left by an earlier operation goes as soon as the next one
// writes here.
void setOrderOperation(state::Container& c, LoadState s) {
  c.holder(orderOperationStateProvider).set(std::move(s));
}

// Converts by way of JSON text. An object such as {"id":3} becomes a map; an array, a number or
// null becomes an invalid QVariant.
QVariant jsonToVariant(const Json& j) {
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(j.dump()));
  return doc.isObject() ? QVariant(doc.object().toVariantMap()) : QVariant();
}

}  // namespace

// ---- the notifier ---------------------------------------------------------------------------

PaymentNotifier::PaymentNotifier(state::Container& container) : container_(&container) {}

PaymentNotifier::~PaymentNotifier() = default;

// Also false once the container is gone, so a true result tells the caller that the container may
// be dereferenced until the next suspension.
bool PaymentNotifier::signedIn() const {
  if (!container_) return false;
  return container_->read(accountProvider).state.isAuthenticated;
}

// Must run after a shared_ptr owns the object, because weak_from_this() yields an empty pointer
// before that; hence the work is not done in the constructor.
void PaymentNotifier::build() {
  state::Container& c = *container_;
  std::weak_ptr<PaymentNotifier> weak = weak_from_this();
  // The notifier owns this subscription. Capturing a shared_ptr in the callback instead of the
  // weak one would let the notifier keep itself alive.
  accountListener_ =
      c.holder(accountProvider)
          .listen([weak](const AccountHandle& previous, const AccountHandle& next) {
            if (auto self = weak.lock())
              self->onAccountChange(previous.state.isAuthenticated, next.state.isAuthenticated);
          });
  // Nothing is lost by leaving here: the listener above starts the load when a user signs in
  // later.
  if (!signedIn()) return;
  log().info(kPrefix + QStringLiteral("🚀 Provider 初始化时用户已认证，触发初始数据加载"));
  // After the build, not inside it: the holder is still producing this notifier.
  QMetaObject::invokeMethod(
      &c,
      [weak] {
        // The event loop runs this later, when the notifier or its container may already be gone,
        // so both are checked.
        if (auto self = weak.lock(); self && self->isLive())
          self->started_.start(self->loadInitialPaymentData());
      },
      Qt::QueuedConnection);
}

// Acts on the transition. Any change to signed out clears the data, false -> true loads it, and
// true -> true, such as an update of the same session, does nothing.
void PaymentNotifier::onAccountChange(bool wasSignedIn, bool signedIn) {
  if (!container_) return;
  log().info(kPrefix + QStringLiteral("👤 认证状态变化: ") + flagText(wasSignedIn) +
             QStringLiteral(" -> ") + flagText(signedIn));
  if (!signedIn) {
    log().warn(kPrefix + QStringLiteral("🚪 用户已登出，清空支付数据"));
    clearPaymentData(*container_);
    return;
  }
  if (wasSignedIn) return;
  log().info(kPrefix + QStringLiteral("🎯 用户刚登录，触发初始数据加载"));
  started_.start(loadInitialPaymentData());
}

QCoro::Task<void> PaymentNotifier::loadInitialPaymentData() {
  // Keeps the notifier alive while the coroutine is suspended; the frame would otherwise hold just
  // a raw this.
  auto self = shared_from_this();
  log().info(kPrefix + QStringLiteral("🔄 开始加载初始支付数据..."));
  const bool in = signedIn();
  log().info(kPrefix + QStringLiteral("用户认证状态: ") + flagText(in));
  if (!in) {
    log().warn(kPrefix + kWarningSign + QStringLiteral(" 用户未认证，跳过数据加载"));
    co_return;
  }
  log().info(kPrefix + QStringLiteral("并行加载：待支付订单 + 支付方式"));
  try {
    // Both start now and run side by side; each handles its own failures.
    auto orders = loadPendingOrders();
    auto methods = loadPaymentMethods();
    // Waiting in sequence costs no more than the slower load: with 2 s for the orders and 3 s for
    // the methods, both are done after about 3 s.
    co_await std::move(orders);
    co_await std::move(methods);
    log().info(kPrefix + QStringLiteral("✅ 初始数据加载完成"));
  } catch (...) {
    log().error(kPrefix + QStringLiteral("❌ 加载支付初始数据失败: "), LoggedError::current());
  }
}

QCoro::Task<void> PaymentNotifier::loadPaymentMethods() {
  auto self = shared_from_this();
  // A separate weak handle on the container, tested after each await below because this coroutine
  // does not keep the container alive.
  QPointer<state::Container> guard = container_;
  log().info(kPrefix + QStringLiteral("开始加载支付方式..."));
  const bool in = signedIn();
  log().info(kPrefix + QStringLiteral("用户认证状态: ") + flagText(in));
  if (!in) {
    log().warn(kPrefix + kWarningSign + QStringLiteral(" 用户未认证，清空支付方式列表"));
    // The check is needed because signedIn() is also false when the container no longer exists.
    if (guard) guard->holder(paymentMethodsStateProvider).set({});
    co_return;
  }
  // Carries the exception out of the handler, so that it is reported below in one place and only
  // if the container still exists.
  std::exception_ptr failure;
  try {
    auto ready = ensureSdkReadyForCommerce(*guard);
    co_await std::move(ready);
    if (!guard) co_return;
    log().info(kPrefix + QStringLiteral("调用 getPaymentMethodsProvider 获取数据..."));
    // Invalidated before the read, so that a refresh asks for the list again instead of settling
    // for an earlier result.
    state::invalidate(*guard, getPaymentMethodsProvider);
    auto reading = state::readAsync(*guard, getPaymentMethodsProvider);
    const std::vector<panel::PaymentMethodModel> models = co_await std::move(reading);
    if (!guard) co_return;
    log().info(kPrefix + QStringLiteral("SDK 返回支付方式数量: ") + QString::number(models.size()));
    if (!models.empty()) {
      log().info(kPrefix + QStringLiteral("SDK 返回的支付方式:"));
      for (const auto& m : models)
        log().info(QStringLiteral("   - ") + QString::fromStdString(m.name) +
                   QStringLiteral(" (id: ") + QString::fromStdString(m.id) +
                   QStringLiteral(", paymentMethod: ") + QString::fromStdString(m.paymentMethod) +
                   u')');
    }
    // The complete list is built before it is published, so listeners see one change, and a
    // mapping that throws leaves the former list in place.
    std::vector<DomainPaymentMethod> methods;
    methods.reserve(models.size());
    for (const auto& m : models) methods.push_back(domainPaymentMethodFromModel(m));
    guard->holder(paymentMethodsStateProvider).set(methods);
    log().info(kPrefix + QStringLiteral("✅ 支付方式加载成功，共 ") +
               QString::number(methods.size()) + QStringLiteral(" 个"));
    log().info(kPrefix + QStringLiteral("映射后的支付方式:"));
    for (const auto& m : methods)
      log().info(QStringLiteral("   - ") + QString::fromStdString(m.name) +
                 QStringLiteral(" (id: ") + QString::number(m.id) + u')');
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !guard) co_return;
  log().error(kPrefix + QStringLiteral("❌ 加载支付方式失败: ") + failureText(failure));
  // The log receives the technical text, the state the friendly one. The methods holder is not
  // touched, so the user can still choose from the last good list.
  setOrderOperation(*guard, LoadState{.isLoading = false, .message = friendlyErrorText(failure)});
}

QCoro::Task<void> PaymentNotifier::loadPendingOrders() {
  auto self = shared_from_this();
  QPointer<state::Container> guard = container_;
  if (!signedIn()) {
    // Signed out means an empty list and no loading state: the return comes before isLoading is
    // set, so nothing has to be reset.
    if (guard) guard->holder(pendingOrdersProvider).set({});
    co_return;
  }
  setOrderOperation(*guard, LoadState{.isLoading = true});
  std::exception_ptr failure;
  try {
    auto ready = ensureSdkReadyForCommerce(*guard);
    co_await std::move(ready);
    if (!guard) co_return;
    log().info(QStringLiteral("加载待支付订单..."));
    auto reading = readPanelSdk(*guard);
    PanelServices* services = co_await std::move(reading);
    auto fetching = services->orderService().fetchOrders();
    const std::vector<panel::OrderModel> models = co_await std::move(fetching);
    if (!guard) co_return;
    // Read once, so that all orders of this answer are converted against the same instant.
    const QDateTime now = commerceClock(*guard).now();
    std::vector<DomainOrder> pending;
    for (const auto& m : models) {
      DomainOrder o = domainOrderFromModel(m, now);
      if (o.status == OrderStatus::pending || o.status == OrderStatus::processing)
        pending.push_back(std::move(o));
    }
    // Taken before the move, since the size of a moved-from vector cannot be relied on.
    const std::size_t count = pending.size();
    // The list goes in before the loading flag drops, so whoever reacts to the end of loading
    // finds the new orders.
    guard->holder(pendingOrdersProvider).set(std::move(pending));
    setOrderOperation(*guard, LoadState{.isLoading = false});
    log().info(QStringLiteral("待支付订单加载成功，共 ") + QString::number(count) +
               QStringLiteral(" 个"));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!failure || !guard) co_return;
  log().info(QStringLiteral("加载待支付订单失败: ") + failureText(failure));
  setOrderOperation(*guard, LoadState{.isLoading = false, .message = friendlyErrorText(failure)});
  guard->holder(pendingOrdersProvider).set({});
}

QCoro::Task<std::optional<PaymentMap>> PaymentNotifier::submitPayment(QString methodId,
                                                                      QString tradeNo) {
  // Runs in three stages: claim the checkout, pay, and after a failure decide whether the payment
  // went through anyway. None means that no checkout was started or that the container vanished on
  // the way; a failure is thrown.
  auto self = shared_from_this();
  QPointer<state::Container> guard = container_;
  if (!guard) co_return std::nullopt;
  if (!signedIn()) {
    setOrderOperation(
        *guard,
        LoadState{.isLoading = false, .message = userMessage("loginFirst", "Please log in first")});
    co_return std::nullopt;
  }
  auto& checkout = guard->holder(checkoutStateProvider);
  // A repeated submit leaves the state alone, because the flag belongs to the checkout that is
  // still running and is released by it.
  if (checkout.get().inFlight) {
    log().warn(QStringLiteral("提交支付: 已有 checkout 在飞,忽略重复提交 tradeNo=") + tradeNo);
    co_return std::nullopt;
  }
  // Set before the first await: the only guard against a second checkout.
  checkout.set(CheckoutState{.inFlight = true});

  // The recovery below has to await a status read, and C++ does not allow co_await inside a catch
  // handler, so the exception is stored and handled after the block.
  std::exception_ptr failure;
  try {
    auto ready = ensureSdkReadyForCommerce(*guard);
    co_await std::move(ready);
    if (!guard) co_return std::nullopt;
    log().info(QStringLiteral("提交支付: tradeNo=") + tradeNo + QStringLiteral(", method=") +
               methodId);
    auto reading = readPanelSdk(*guard);
    PanelServices* services = co_await std::move(reading);
    // The method id travels as a JSON string: an id of 3 is sent as "3", not as a number.
    auto paying = services->orderService().checkoutOrder(tradeNo, Json(methodId.toStdString()));
    const PaymentResult result = co_await std::move(paying);
    if (!guard) co_return std::nullopt;
    // The holder is looked up again instead of using the reference taken before the awaits. The
    // flag drops before the reload, so a slow order list does not hold back the next checkout.
    guard->holder(checkoutStateProvider).set(CheckoutState{.inFlight = false});
    const PaymentMap map = paymentOutcomeToMap(result);
    // loadPendingOrders keeps its failures to itself, so a failed reload does not turn an accepted
    // payment into a failed one.
    auto reload = loadPendingOrders();
    co_await std::move(reload);
    log().info(QStringLiteral("支付提交成功，type=") + QString::number(map.type));
    co_return map;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!guard) std::rethrow_exception(failure);
  log().info(QStringLiteral("支付提交失败: ") + failureText(failure));
  // Released before the status check, so every failure path that still has a container frees the
  // checkout.
  guard->holder(checkoutStateProvider).set(CheckoutState{.inFlight = false});

  // Only a network failure leaves the outcome open. Other failures go straight to the message and
  // the rethrow.
  if (isNetworkFailure(failure)) {
    // The answer may have been lost after the panel took the payment: ask the order once.
    std::optional<std::int64_t> status;
    try {
      auto reading = readPanelSdk(*guard);
      PanelServices* services = co_await std::move(reading);
      auto detail = services->orderService().fetchOrderDetail(tradeNo);
      const panel::OrderModel order = co_await std::move(detail);
      status = order.status;
    } catch (...) {
      // A failed lookup leaves status empty, so the original checkout failure is what gets
      // reported, not this one.
      log().info(QStringLiteral("超时后回查订单状态失败: ") + LoggedError::current().text);
    }
    if (!guard) std::rethrow_exception(failure);
    // Status 1 (processing) and 3 (completed) both mean that the panel took the payment. With 0 or
    // no status the failure stands.
    if (status && (*status == 1 || *status == 3)) {
      log().warn(QStringLiteral("支付提交超时但订单已是状态 ") + QString::number(*status) +
                 QStringLiteral(",按已支付处理 tradeNo=") + tradeNo);
      auto reload = loadPendingOrders();
      co_await std::move(reload);
      // Type -1 is the result for which openPaymentTarget has nothing to show, so callers treat
      // this like a finished payment. No error message is set.
      co_return PaymentMap{.type = -1, .data = true};
    }
  }
  // The failure goes two ways: the text to the state for display, the exception to the caller, who
  // must be ready to catch it.
  setOrderOperation(*guard, LoadState{.isLoading = false, .message = friendlyErrorText(failure)});
  std::rethrow_exception(failure);
}

const state::HolderDef<std::shared_ptr<PaymentNotifier>> paymentNotifierProvider{
    QString(), [](state::Ref& ref) {
      // Shared ownership has to exist before build(), which takes a weak pointer to the object.
      auto notifier = std::make_shared<PaymentNotifier>(ref.container());
      notifier->build();
      return notifier;
    }};

// The reference belongs to the holder's shared_ptr; code that suspends should take a shared_ptr
// instead, as the notifier's own coroutines do.
PaymentNotifier& paymentNotifier(state::Container& container) {
  return *container.read(paymentNotifierProvider);
}

// ---- shared operations ----------------------------------------------------------------------

QCoro::Task<std::optional<int>> fetchOrderStatus(state::Container& container, QString tradeNo) {
  QPointer<state::Container> guard = &container;
  auto ready = ensureSdkReadyForScreen(container);
  co_await std::move(ready);
  // Throws instead of returning none, because none already means that the order carries no status.
  if (!guard) throw board::StateError(QStringLiteral("the state container is gone"));
  auto reading = readPanelSdk(*guard);
  PanelServices* services = co_await std::move(reading);
  auto detail = services->orderService().fetchOrderDetail(tradeNo);
  const panel::OrderModel order = co_await std::move(detail);
  if (!order.status) co_return std::nullopt;
  co_return static_cast<int>(*order.status);
}

// The reader may be stored beyond the container's life: it keeps a QPointer and throws when called
// too late.
OrderStatusReader orderStatusReader(state::Container& container) {
  QPointer<state::Container> guard = &container;
  return [guard](QString tradeNo) -> QCoro::Task<std::optional<int>> {
    // The captured guard lives in the closure, not in the coroutine frame. It is used only before
    // the first suspension, so the running read does not need the reader object afterwards.
    if (!guard) throw board::StateError(QStringLiteral("the state container is gone"));
    auto reading = fetchOrderStatus(*guard, std::move(tradeNo));
    const std::optional<int> status = co_await std::move(reading);
    co_return status;
  };
}

QCoro::Task<BalancePaidOutcome> awaitBalancePaidOutcome(state::Container& container,
                                                        QString tradeNo,
                                                        OrderStatusReader fetchStatus,
                                                        std::function<void()> onCompleted) {
  // The container is used only here, before the first await. The overlay manager and the clock are
  // used after it and must outlive the polling, which sleeps up to seven times for one second.
  const CommerceDeps deps = commerceDeps(container);
  Clock& clock = commerceClock(container);
  constexpr int kAttempts = 8;
  BalancePaidOutcome outcome = BalancePaidOutcome::notPaid;
  bool failed = false;
  int status = -1;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    try {
      auto reading = fetchStatus(tradeNo);
      // A missing status becomes -1, which is neither 1 nor 3 and therefore ends as notPaid.
      status = (co_await std::move(reading)).value_or(-1);
    } catch (...) {
      // The flag is needed because a failure in the first read leaves status at -1, which would
      // otherwise count as notPaid.
      failed = true;
      break;
    }
    // Only 1 is worth another read. Reads of 1, 1, 3 end as completed after two sleeps; a first
    // read of 0 ends at once as notPaid.
    if (status != 1) break;
    if (attempt < kAttempts) co_await clock.sleep(Millis(1'000));
  }
  // A failed read says nothing about the payment, so it is treated like an order still processing
  // after eight reads: the overlay stays and goes on waiting.
  if (failed || status == 1)
    outcome = BalancePaidOutcome::keepPolling;
  else if (status == 3)
    outcome = BalancePaidOutcome::completed;

  PaymentWaitingManager& overlays = *deps.overlays;
  switch (outcome) {
    case BalancePaidOutcome::notPaid:
      overlays.hidePaymentWaiting();
      showErrorToast(userMessage("balancePaidButPending",
                                 "Balance payment submitted but the order is still confirming — "
                                 "check the Orders page later or contact support"));
      break;
    case BalancePaidOutcome::keepPolling:
      overlays.updatePaymentWaitingStep(PaymentStep::waitingPayment);
      break;
    case BalancePaidOutcome::completed:
      overlays.hidePaymentWaiting();
      // Runs after the overlay is hidden, so whatever the callback shows is not covered by it. An
      // empty callback is allowed.
      if (onCompleted) onCompleted();
      break;
  }
  co_return outcome;
}

DialogContent paymentMethodPickerContent(const PaymentMethodChoice& choice) {
  QVariantList methods;
  // Adds one entry per method in the given order, because the picker answers with an index that
  // pickPaymentMethod applies to the same list.
  for (const DomainPaymentMethod& m : choice.methods) methods.append(jsonToVariant(toJson(m)));
  return DialogContent{
      kPaymentMethodPickerKind,
      QVariantMap{
          {QStringLiteral("title"),
           userMessage("xboardSelectPaymentMethod", "Select payment method")},
          {QStringLiteral("methods"), methods},
          {QStringLiteral("amount"), choice.amount},
          {QStringLiteral("noMethodForAmount"),
           userMessage("noPaymentMethodForAmount",
                       "No payment method accepts this amount. Try another amount or contact "
                       "support.")},
          {QStringLiteral("cancelLabel"), userMessage("cancel", "Cancel")},
          {QStringLiteral("confirmLabel"), userMessage("confirm", "Confirm")}}};
}

QCoro::Task<std::optional<DomainPaymentMethod>> pickPaymentMethod(
    PaymentContext& context, std::vector<DomainPaymentMethod> methods, double amount) {
  RootNavigator* navigator = context.navigator();
  if (!navigator) co_return std::nullopt;
  // The choice gets a copy; methods stays intact for the lookup by index after the dialog closes.
  PaymentMethodChoice choice{methods, amount};
  auto showing = navigator->pushDialog(paymentMethodPickerContent(choice), true);
  const std::optional<QVariant> answer = co_await std::move(showing);
  if (!answer || !answer->isValid()) co_return std::nullopt;
  bool ok = false;
  const int index = answer->toInt(&ok);
  // The answer comes back as a loose QVariant, so its type and range are checked: with three
  // methods 0 to 2 are accepted, while 3, -1 or a non-numeric text count as no choice.
  if (!ok || index < 0 || index >= static_cast<int>(methods.size())) co_return std::nullopt;
  co_return methods[static_cast<std::size_t>(index)];
}

bool openPaymentTarget(state::Container& container, PaymentContext& context, std::int64_t type,
                       const Json& data) {
  switch (paymentResultKind(type, data)) {
    case PaymentResultKind::done:
      return true;
    case PaymentResultKind::invalid:
      return false;
    case PaymentResultKind::qrCode:
      // The context may have been unmounted while the payment was under way. The result is true
      // either way: it tells that the target was usable, not that a sheet opened.
      if (context.isMounted())
        showQrPaymentSheet(container, context, QString::fromStdString(data.get<std::string>()));
      return true;
    case PaymentResultKind::redirect:
      break;
  }
  const QString link = QString::fromStdString(data.get<std::string>());
  // Checked before the overlay receives the link, so a refused address is not offered there.
  if (!isHttpUrl(link)) return false;
  // The waiting overlay offers the page again, whether or not a browser opened it now, and says
  // which of the two happened.
  PaymentWaitingManager* overlays = commerceDeps(container).overlays;
  if (overlays) overlays->setPaymentWaitingLink(link.trimmed());
  // The overlay already has the link at this point, so the user can retry from it even if this
  // attempt fails.
  const bool opened = openPaymentLink(link);
  if (overlays) overlays->setPaymentWaitingLinkOpened(opened);
  if (!opened) {
    copyPaymentLink(container, link);
    showToast(userMessage("paymentLinkCopied",
                          "Payment link copied. Paste it into your browser to continue."));
  }
  return true;
}

// Checks the address itself because it can be called without going through openPaymentTarget.
bool openPaymentLink(const QString& link) {
  // Web links only, and through the one door (a web link needs its host).
  if (!isHttpUrl(link)) return false;
  return content::openExternalLinkNow(link);
}

void copyPaymentLink(state::Container& container, const QString& link) {
  try {
    commerceDeps(container).clipboard->setClipboardText(link);
  } catch (...) {
    // the toast that follows still tells the user where the link should be
  }
}

}  // namespace vusk::panel_api
