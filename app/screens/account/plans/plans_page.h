#pragma once

// The plans page's view-model: the filter, the content the refresh area shows (a spinner, the
// failure view, an empty text or the cards), the stale-data notice over the last loaded cards,
// the grid's columns at the page width, Buy Now, and the page's start after its first frame
// (the stale-cache reload and the route's plan, read once). The plan list and its load state
// are the plan store's; the page only watches them.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "screens/account/common/retrying_failure_view.h"
#include "models/domain_entities.h"
#include "panel_api/commerce/plans.h"
#include "screens/account/plans/plan_rules.h"

namespace vusk::ui {
class LoadFailedProbe;
class LoadFailedViewModel;
}  // namespace vusk::ui

namespace vusk::screens::account {

// What the page needs of the screen around it.
class PlansPageHost {
 public:
  virtual ~PlansPageHost() = default;
  // A query parameter of the page's route ("planId", "period"); none when absent.
  virtual std::optional<QString> routeQueryParameter(const QString& name) const = 0;
  // Pushes the purchase page for the plan, with no period chosen, without waiting for it.
  virtual void openPlanPurchase(const DomainPlan& plan) = 0;
};

// One card's texts and colours, as the card view reads them.
QVariantMap planCardData(const DomainPlan& plan);

// The grid as rows of up to `columns` cards, so that a list view can virtualise it.
class PlanCardRows : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { cardsRole = Qt::UserRole + 1 };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;
  void reset(const std::vector<QVariantMap>& cards, int columns);

 private:
  std::vector<QVariantList> rows_;
};

class PlansPageModel : public QObject, private panel_api::PlansPage {
  Q_OBJECT
  // Panel data: shown again after a while, the page refreshes (RefreshOnVisibleBinding).
  Q_CLASSINFO("refreshWhenShownAgain", "reload")
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QVariantList filters READ filters NOTIFY changed)
  Q_PROPERTY(int filter READ filterIndex NOTIFY changed)
  // "loading", "failed", "empty" or "grid".
  Q_PROPERTY(QString content READ content NOTIFY changed)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
  Q_PROPERTY(bool stale READ stale NOTIFY changed)
  Q_PROPERTY(QString staleText READ staleText NOTIFY changed)
  Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
  // LoadFailedViewModel while the content is "failed", else null.
  Q_PROPERTY(QObject* failure READ failure NOTIFY changed)
  Q_PROPERTY(QObject* rows READ rows CONSTANT)
  // The width the grid lays its cards in (the page sets it).
  Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY layoutChanged)
  Q_PROPERTY(int columns READ columns NOTIFY layoutChanged)
  Q_PROPERTY(double cardWidth READ cardWidth NOTIFY layoutChanged)
 public:
  // `probe` may be null (no connectivity hint in the failure view).
  PlansPageModel(state::Container& container, PlansPageHost& host,
                 ui::LoadFailedProbe* probe = nullptr, QObject* parent = nullptr);
  ~PlansPageModel() override;

  QString title() const;
  QVariantList filters() const;
  int filterIndex() const { return static_cast<int>(filter_); }
  PlanFilter filter() const { return filter_; }
  QString content() const;
  QString emptyText() const;
  bool stale() const;
  QString staleText() const;
  bool refreshing() const { return refreshing_; }
  QObject* failure() const;
  QObject* rows() const { return rows_; }
  double gridWidth() const { return gridWidth_; }
  void setGridWidth(double width);
  int columns() const { return planGridColumns(gridWidth_); }
  double cardWidth() const { return planCardWidth(gridWidth_); }

  // The plans the cards show, in order.
  const std::vector<DomainPlan>& shownPlans() const { return shown_; }
  // The plan the route named, once the start read it.
  const std::optional<DomainPlan>& linkedPlan() const { return linkedPlan_; }

  // The page's view was made and is going: while it shows, the page listens to the plans
  // signal.
  Q_INVOKABLE void opened();
  Q_INVOKABLE void closed();
  bool isOpen() const { return openKeep_.has_value(); }
  // After the first frame, once: the stale-cache reload and the route's plan.
  Q_INVOKABLE void start();
  // Rebuilds with the filter; nothing is reloaded.
  Q_INVOKABLE void selectFilter(int index);
  // Pull to refresh, the stale notice and the failure view's Retry.
  Q_INVOKABLE void reload();
  QCoro::Task<void> reloadNow();
  // While the failure view shows, the load is tried again every 20 s (the commerce clock).
  static constexpr Millis kAutoRetry = RetryingFailureView::kAutoRetry;
  // Buy Now on the card of the shown plan at `index`.
  Q_INVOKABLE void buy(int index);

 signals:
  void changed();
  void layoutChanged();

 private:
  std::optional<QString> routeQueryParameter(const QString& name) const override;
  void recordLinkedPlan(const DomainPlan& plan) override;
  void rebuild();
  std::shared_ptr<panel_api::PlanListNotifier> notifier() const;

  QPointer<state::Container> container_;
  PlansPageHost& host_;
  ui::LoadFailedProbe* probe_;
  RetryingFailureView failure_;
  PlanFilter filter_ = PlanFilter::all;
  bool started_ = false;
  bool routeHandled_ = false;
  bool refreshing_ = false;
  double gridWidth_ = 0;
  std::vector<DomainPlan> plans_;
  std::vector<DomainPlan> shown_;
  panel_api::LoadState load_;
  std::optional<DomainPlan> linkedPlan_;
  PlanCardRows* rows_;
  state::Subscription listWatch_;
  state::Subscription loadWatch_;
  std::optional<state::Subscription> openKeep_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::account
