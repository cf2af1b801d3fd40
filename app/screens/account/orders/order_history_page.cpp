/*
 * Keeps the order history page in step with the shared orders holder and runs the payment and
 * cancel flows its cards start. A holder update lands in value_, then rebuild() passes new orders
 * to the row model, updates the failure view and signals the change; content() and stale() are
 * derived from value_ alone. Reloads go through list_. pay() and cancelOrder() start detached
 * coroutines that share a RowContext with the page, which is how a flow that outlives the page
 * learns it is gone.
 */
#include "screens/account/orders/order_history_page.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_api/user_centre/panel_holders.h"
#include "screens/account/orders/order_rows.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::account {

// ---- the rows ---------------------------------------------------------------------------

int OrderRowList::rowCount(const QModelIndex& parent) const {
  // A flat list: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant OrderRowList::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != orderRole) return {};
  return rows_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> OrderRowList::roleNames() const { return {{orderRole, "order"}}; }

void OrderRowList::reset(const std::vector<panel::OrderModel>& orders) {
  // The begin and end calls must enclose the whole change, since attached views drop their indexes
  // and read the rows afresh afterwards.
  beginResetModel();
  rows_.clear();
  rows_.reserve(orders.size());
  for (std::size_t i = 0; i < orders.size(); ++i) {
    QVariantMap row = orderRowData(orders[i]);
    // The position matches orders_, which rebuild() passes in, so it is the number pay() and
    // cancelOrder() accept.
    row.insert(QStringLiteral("index"), static_cast<int>(i));
    rows_.push_back(std::move(row));
  }
  endResetModel();
}

// ---- the page ---------------------------------------------------------------------------

class OrderHistoryPageModel::RowContext final : public panel_api::PaymentContext {
 public:
  explicit RowContext(OrderHistoryPageHost& host) : host_(&host) {}
  bool isMounted() const override { return host_ && mounted_; }
  // Goes through isMounted() so that the host is not touched once the page is hidden or destroyed.
  RootNavigator* navigator() override { return isMounted() ? host_->navigator() : nullptr; }
  void setMounted(bool mounted) { mounted_ = mounted; }
  // Final, unlike setMounted(false), which a later setMounted(true) undoes.
  void pageGone() { host_ = nullptr; }

 private:
  OrderHistoryPageHost* host_;
  bool mounted_ = true;
};

namespace {

// The runs hold the context until they end.
QCoro::Task<void> payOrderKeeping(std::shared_ptr<panel_api::PaymentContext> context,
                                  QPointer<state::Container> container, QString tradeNo,
                                  std::optional<std::int64_t> methodId, double amount) {
  // The QPointer reads null if the container has been destroyed, and then no payment starts.
  if (!container) co_return;
  QCoro::Task<void> paying =
      panel_api::submitPaymentFromPicker(*context, *container, tradeNo, methodId, amount);
  // The parameters are held by value in this coroutine's frame, so the context passed on by
  // reference stays alive until the awaited payment ends.
  co_await std::move(paying);
}

// Takes its arguments by value for the same reason as the payment run.
QCoro::Task<void> cancelOrderKeeping(std::shared_ptr<panel_api::PaymentContext> context,
                                     QPointer<state::Container> container, QString tradeNo) {
  if (!container) co_return;
  QCoro::Task<void> cancelling = panel_api::cancelOrderWithConfirm(*context, *container, tradeNo);
  co_await std::move(cancelling);
}

}  // namespace

OrderHistoryPageModel::OrderHistoryPageModel(state::Container& container,
                                             OrderHistoryPageHost& host, ui::LoadFailedProbe* probe,
                                             QObject* parent)
    : QObject(parent),
      container_(&container),
      context_(std::make_shared<RowContext>(host)),
      probe_(probe),
      failure_(this, &container, probe, [this] { return refreshNow(); }),
      rows_(new OrderRowList(this)),
      list_(panel_api::makeOrdersPage(container, panel_api::commerceClock(container), this)) {
  connect(list_, &panel_api::ListPageModel::refreshPulseChanged, this,
          &OrderHistoryPageModel::refreshTurnChanged);
  auto& holder = panel_api::getOrdersProvider.in(container);
  ordersWatch_ = holder.listen([this](const auto&, const auto& next) {
    value_ = next;
    rebuild();
  });
  // Read after subscribing, so the page starts from what the holder already has instead of waiting
  // for its next change.
  value_ = holder.get();
  rebuild();
}

// Runs may still hold alive_ and context_, so both are marked before the members go. Dropping the
// watch ends the holder's calls into this object.
OrderHistoryPageModel::~OrderHistoryPageModel() {
  *alive_ = false;
  context_->pageGone();
  ordersWatch_.reset();
}

QString OrderHistoryPageModel::title() const {
  return userMessage("mineOrderHistory", "Order History");
}

QString OrderHistoryPageModel::content() const {
  // Data outranks an error: a failed reload over an earlier list still reads "list" or "empty",
  // and "failed" needs an error with no data at all.
  if (!value_.data) return value_.hasError() ? QStringLiteral("failed") : QStringLiteral("loading");
  return value_.data->empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

QString OrderHistoryPageModel::emptyText() const {
  return userMessage("noOrderRecords", "No order records yet");
}

// Cannot be true together with "failed": both need an error, but this one also needs data.
bool OrderHistoryPageModel::stale() const { return value_.hasError() && value_.data.has_value(); }

QObject* OrderHistoryPageModel::failure() const { return failure_.view(); }

double OrderHistoryPageModel::refreshTurn() const { return list_->refreshPulse(); }

// Both need the visibility: the context gates the running payment and cancel flows, and list_
// keeps its own shown state.
void OrderHistoryPageModel::setMounted(bool mounted) {
  context_->setMounted(mounted);
  list_->setShown(mounted);
}

bool OrderHistoryPageModel::isMounted() const { return context_->isMounted(); }

void OrderHistoryPageModel::rebuild() {
  // A failed reload keeps the list it had; only a new list replaces the cards.
  if (value_.data && orders_ != *value_.data) {
    // Reached only when the lists differ, so an unchanged reload does not reset the model and its
    // views.
    orders_ = *value_.data;
    rows_->reset(orders_);
  } else if (!value_.data && !orders_.empty()) {
    // With no data left the old cards must go too, or payableAt() would still find orders the page
    // no longer shows.
    orders_.clear();
    rows_->reset(orders_);
  }

  // Called on each rebuild, also with false, so the failure view is withdrawn once the content is
  // something else.
  failure_.updateLoadFailure(content() == QLatin1String("failed"), value_.error);
  emit changed();
}

// For callers that cannot await; the failure view's retry uses refreshNow() directly.
void OrderHistoryPageModel::refresh() { startDetached(refreshNow()); }

QCoro::Task<void> OrderHistoryPageModel::refreshNow() {
  // alive_ goes along because refreshing_ and the callback belong to this page, which may be
  // destroyed while the load is pending.
  QCoro::Task<void> refreshing = ui::runRefresh(
      alive_, &refreshing_, [this] { emit refreshTurnChanged(); }, list_->refreshNow());
  co_await std::move(refreshing);
}

// The pointer goes into orders_ and is valid only until the next rebuild() replaces the list, so
// callers copy what they need at once.
const panel::OrderModel* OrderHistoryPageModel::payableAt(int row) const {
  if (row < 0 || row >= static_cast<int>(orders_.size())) return nullptr;
  const panel::OrderModel& order = orders_[static_cast<std::size_t>(row)];
  // Only status 0 with a non-empty trade number passes. A missing status becomes -1 and is
  // refused.
  if (order.status.value_or(-1) != 0 || !order.tradeNo || order.tradeNo->empty()) return nullptr;
  return &order;
}

void OrderHistoryPageModel::pay(int row) {
  const panel::OrderModel* order = payableAt(row);
  if (!order || !container_) return;
  // Passes copies, since the order may be replaced while the payment waits. The amount is divided
  // by 100: 1999 becomes 19.99, and a missing one 0.
  startDetached(payOrderKeeping(context_, container_, QString::fromStdString(*order->tradeNo),
                                order->paymentId, order->totalAmount.value_or(0) / 100.0));
}

void OrderHistoryPageModel::cancelOrder(int row) {
  const panel::OrderModel* order = payableAt(row);
  if (!order || !container_) return;
  // Has the same gate as pay(), but needs only the trade number.
  startDetached(cancelOrderKeeping(context_, container_, QString::fromStdString(*order->tradeNo)));
}

}  // namespace vusk::screens::account
