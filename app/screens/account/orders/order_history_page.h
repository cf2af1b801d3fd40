#pragma once

// The order history page's view-model over the panel's order list: what its body shows (a
// spinner, the failure view, the empty text or the order cards), the stale-data notice over the
// last loaded list, the refresh icon's turn, and the cards' Go to Pay and Cancel order. The list
// and its load are the orders holder's; the page watches it and reloads it on request.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/state/async_holder.h"
#include "foundation/state/state_container.h"
#include "screens/account/common/retrying_failure_view.h"
#include "models/panel_commerce.h"
#include "panel_api/commerce/page_states.h"
#include "panel_api/user_centre/list_pages.h"

namespace vusk::ui {
class LoadFailedProbe;
class LoadFailedViewModel;
}  // namespace vusk::ui

namespace vusk::screens::account {

// What the page needs of the screen around it.
class OrderHistoryPageHost {
 public:
  virtual ~OrderHistoryPageHost() = default;
  // The navigator the page's dialogs go on; none when the page is not shown.
  virtual RootNavigator* navigator() = 0;
};

// The cards, one row per order in the panel's order.
class OrderRowList : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { orderRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void reset(const std::vector<panel::OrderModel>& orders);

 private:
  std::vector<QVariantMap> rows_;
};

class OrderHistoryPageModel : public QObject {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "refresh")
  Q_PROPERTY(QString title READ title CONSTANT)
  // "loading", "failed", "empty" or "list".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
  Q_PROPERTY(bool stale READ stale NOTIFY changed)
  // LoadFailedViewModel while the content is "failed", else null.
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  // The refresh icon's share of its turn, 0 to 1.
  Q_PROPERTY(double refreshTurn READ refreshTurn NOTIFY refreshTurnChanged)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshTurnChanged)
 public:
  // `probe` may be null (no connectivity hint in the failure view).
  OrderHistoryPageModel(state::Container& container, OrderHistoryPageHost& host,
                        ui::LoadFailedProbe* probe = nullptr, QObject* parent = nullptr);
  ~OrderHistoryPageModel() override;

  QString title() const;
  QString content() const;
  QString emptyText() const;
  bool stale() const;
  QObject* failure() const;
  QObject* rows() const { return rows_; }
  double refreshTurn() const;
  bool refreshing() const { return refreshing_; }
  const std::vector<panel::OrderModel>& orders() const { return orders_; }

  // The app bar's button, pull to refresh, the notice's and the failure view's Retry.
  Q_INVOKABLE void refresh();
  QCoro::Task<void> refreshNow();
  // Go to Pay and Cancel order of the card at `row`; nothing for a card without them.
  Q_INVOKABLE void pay(int row);
  Q_INVOKABLE void cancelOrder(int row);

  // The view is shown (the flows touch the page only while it is).
  void setMounted(bool mounted);
  bool isMounted() const;

  // While the failure view shows, the load is tried again every 20 s.
  static constexpr Millis kAutoRetry = RetryingFailureView::kAutoRetry;

 signals:
  void changed();
  void refreshTurnChanged();

 private:
  void rebuild();
  const panel::OrderModel* payableAt(int row) const;

  // What the cards' payment and cancel runs see of the page: it outlives the page while a run
  // waits, and reads as gone once the page is.
  class RowContext;

  QPointer<state::Container> container_;
  std::shared_ptr<RowContext> context_;
  ui::LoadFailedProbe* probe_;
  RetryingFailureView failure_;
  bool refreshing_ = false;
  std::vector<panel::OrderModel> orders_;
  state::AsyncValue<std::vector<panel::OrderModel>> value_;
  OrderRowList* rows_;
  panel_api::ListPageModel* list_;
  state::Subscription ordersWatch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::account
