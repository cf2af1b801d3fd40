/*
 * Feeds the plans page: it watches the plan list and its load state, filters the plans and lays
 * them out as rows of ready-made card maps. Every change of plans, load state, filter, language or
 * column count goes through rebuild(), which refreshes the shown plans, the rows and the failure
 * view together and then signals the view. Cards carry their position in the shown list, and buy()
 * uses that position to find the plan again. Reloads run as coroutines that may outlast the page,
 * so they share a flag that tells whether it still exists.
 */
#include "screens/account/plans/plans_page.h"

#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/plan_list.h"
#include "screens/account/hooks/start_hooks.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::account {

namespace {

QVariantMap filterEntry(const QString& label, const char* icon) {
  return {{QStringLiteral("label"), label}, {QStringLiteral("icon"), QString::fromLatin1(icon)}};
}

}  // namespace

// Builds everything a card draws as plain values, texts in the current language included; that is
// why a language switch has to build the cards again.
QVariantMap planCardData(const DomainPlan& plan) {
  const bool priced = planHasPrice(plan);
  // A plan without a price above 0 gets empty price and period texts, even when it carries a price
  // of 0.
  QString price = priced ? lowestPlanPrice(plan) : QString();
  // The card writes its own "¥ " before the figure.
  if (price.startsWith(QStringLiteral("¥"))) price.remove(0, 1);
  const QString description = plan.description ? QString::fromStdString(*plan.description) : "";
  const QString trimmed = description.trimmed();
  QVariantMap card{
      {QStringLiteral("id"), QVariant::fromValue<qlonglong>(plan.id)},
      {QStringLiteral("name"), QString::fromStdString(plan.name)},
      {QStringLiteral("hasPrice"), priced},
      {QStringLiteral("price"), price},
      {QStringLiteral("period"),
       priced ? QStringLiteral("/ ") + lowestPricePeriodLabel(plan) : QString()},
      {QStringLiteral("traffic"), formatTrafficGb(static_cast<double>(plan.transferQuota))},
      {QStringLiteral("speed"), planSpeedTileText(plan)},
      {QStringLiteral("devices"), planDeviceTileText(plan)},
      {QStringLiteral("hasDescription"), !trimmed.isEmpty()},
      {QStringLiteral("descriptionIsHtml"), descriptionIsHtml(trimmed)},
      {QStringLiteral("description"), descriptionForView(trimmed)},
      {QStringLiteral("labelled"), false}};
  card.insert(QStringLiteral("tileLabels"), QStringList{userMessage("xboardTraffic", "Traffic"),
                                                        userMessage("xboardSpeedLimit", "Speed"),
                                                        userMessage("deviceLabel", "Devices")});
  card.insert(QStringLiteral("buyLabel"), userMessage("xboardBuyNow", "Buy Now"));
  // The text and colour keys exist only on a labelled card, so "labelled" has to be checked before
  // they are read.
  if (const auto label = planLabelOf(plan)) {
    card.insert(QStringLiteral("labelled"), true);
    card.insert(QStringLiteral("labelText"), label->text);
    card.insert(QStringLiteral("labelColor"), label->textColor);
    card.insert(QStringLiteral("labelBackground"), label->background);
  }
  return card;
}

// ---- the rows ---------------------------------------------------------------------------

int PlanCardRows::rowCount(const QModelIndex& parent) const {
  // A flat list: rows have no children, so any valid parent has none.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant PlanCardRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != cardsRole) return {};
  return rows_[static_cast<std::size_t>(index.row())];
}

QHash<int, QByteArray> PlanCardRows::roleNames() const { return {{cardsRole, "cards"}}; }

// Cuts the cards into grid rows: five cards in two columns give rows of 2, 2 and 1. `columns` must
// be at least 1, as the position is divided by it. The whole model is reset, so the view drops its
// old rows.
void PlanCardRows::reset(const std::vector<QVariantMap>& cards, int columns) {
  beginResetModel();
  rows_.clear();
  for (std::size_t i = 0; i < cards.size(); ++i) {
    if (i % static_cast<std::size_t>(columns) == 0) rows_.emplace_back();
    QVariantMap card = cards[i];
    // The position runs through all rows, not within one, and matches the order of shown_, which
    // is what buy() expects.
    card.insert(QStringLiteral("index"), static_cast<int>(i));
    rows_.back().append(card);
  }
  endResetModel();
}

// ---- the page ---------------------------------------------------------------------------

PlansPageModel::PlansPageModel(state::Container& container, PlansPageHost& host,
                               ui::LoadFailedProbe* probe, QObject* parent)
    : QObject(parent),
      container_(&container),
      host_(host),
      probe_(probe),
      failure_(this, &container, probe, [this] { return reloadNow(); }),
      rows_(new PlanCardRows(this)) {
  // Each listener stores the new value before rebuild(), which works from the stored copies and
  // not from the container.
  listWatch_ =
      container.holder(panel_api::planListProvider)
          .listen([this](const panel_api::PlanListHandle&, const panel_api::PlanListHandle& next) {
            plans_ = next.plans;
            rebuild();
          });
  loadWatch_ = container.holder(panel_api::planLoadStateProvider)
                   .listen([this](const panel_api::LoadState&, const panel_api::LoadState& next) {
                     load_ = next;
                     rebuild();
                   });
  // The listeners bring later changes; the values of this moment are read here, so that the first
  // rebuild() has both.
  plans_ = container.read(panel_api::planListProvider).plans;
  load_ = container.read(panel_api::planLoadStateProvider);
  // The cards keep their texts: a language switch makes them again.
  connect(&LanguageChange::instance(), &LanguageChange::changed, this, &PlansPageModel::rebuild);
  rebuild();
}

PlansPageModel::~PlansPageModel() {
  *alive_ = false;
}

// None once there is no container; start() and reloadNow() then do nothing.
std::shared_ptr<panel_api::PlanListNotifier> PlansPageModel::notifier() const {
  if (!container_) return nullptr;
  return container_->read(panel_api::planListProvider).notifier;
}

QString PlansPageModel::title() const { return userMessage("xboardPlanInfo", "Plans"); }

// The order must match PlanFilter, because selectFilter() casts the position to that enum.
QVariantList PlansPageModel::filters() const {
  return {filterEntry(userMessage("planFilterAll", "All"), "all_inclusive_outlined"),
          filterEntry(userMessage("planFilterPeriodic", "Recurring"), "autorenew"),
          filterEntry(userMessage("xboardOneTimePayment", "One-time"), "check_box_outlined")};
}

// The order of the checks decides: a running load wins over everything, a failure shows only when
// there are no plans at all, and a failure with plans still gives the grid, with stale() true.
// "empty" also covers a filter that keeps nothing.
QString PlansPageModel::content() const {
  if (load_.isLoading) return QStringLiteral("loading");
  if (load_.message && plans_.empty()) return QStringLiteral("failed");
  if (plans_.empty() || shown_.empty()) return QStringLiteral("empty");
  return QStringLiteral("grid");
}

// The filter "all" keeps every plan, so with plans present it can't come up empty, and the last
// line is left to one-time.
QString PlansPageModel::emptyText() const {
  if (plans_.empty()) return userMessage("noPlans", "No plans available");
  if (filter_ == PlanFilter::periodic) return userMessage("noPeriodicPlans", "No recurring plans");
  return userMessage("noOneTimePlans", "No one-time plans");
}

bool PlansPageModel::stale() const { return load_.message.has_value() && !plans_.empty(); }

QString PlansPageModel::staleText() const {
  return userMessage("plansShowingLast", "Refresh failed. Showing the last loaded plans");
}

QObject* PlansPageModel::failure() const { return failure_.view(); }

// The cards are laid out again only when the column count changes: 479 to 480 rebuilds the rows,
// 500 to 700 only signals the new layout.
void PlansPageModel::setGridWidth(double width) {
  if (width == gridWidth_) return;
  const int before = columns();
  gridWidth_ = width;
  if (columns() != before) rebuild();
  emit layoutChanged();
}

// shown_ comes first, since both the cards and content() below depend on it; the signal comes
// last, when all parts agree.
void PlansPageModel::rebuild() {
  shown_ = filterPlans(plans_, filter_);
  std::vector<QVariantMap> cards;
  cards.reserve(shown_.size());
  for (const DomainPlan& plan : shown_) cards.push_back(planCardData(plan));
  rows_->reset(cards, columns());

  // The failure view lives while the content is the failure; a new error text makes a new one.
  const bool failed = content() == QLatin1String("failed");
  const QString error = load_.message.value_or(QString());
  failure_.update(failed, userMessage("plansLoadFailed", "Could not load plans"), error);
  emit changed();
}

// Holds the page's signal from opening to closing. A second call while it is held doesn't listen
// twice.
void PlansPageModel::opened() {
  if (!openKeep_) openKeep_.emplace(listenPlansPageSignal());
}

void PlansPageModel::closed() { openKeep_.reset(); }

// Takes effect once per page, however often the view calls it.
void PlansPageModel::start() {
  if (started_) return;
  started_ = true;
  auto n = notifier();
  if (!n) return;
  // The stale-cache reload runs on; the route's plan is read from the list as it is now.
  startDetached(panel_api::refreshPlansIfStale(*n));
  // The page passes itself as the source of the route's parameters, and the flag keeps a linked
  // plan from being handled twice.
  if (!routeHandled_) {
    routeHandled_ = true;
    panel_api::purchaseArgsFromRoute(*this, *n);
  }
}

// 0 is all, 1 periodic, 2 one-time; anything else is ignored, so the cast always gives a named
// filter.
void PlansPageModel::selectFilter(int index) {
  if (index < 0 || index > 2) return;
  filter_ = static_cast<PlanFilter>(index);
  rebuild();
}

void PlansPageModel::reload() { startDetached(reloadNow()); }

// Shared by reload() and the failure view's retry. The local `n` keeps the notifier alive through
// the wait, as the refresh gets only a reference to it; alive_ goes along because the page may be
// destroyed meanwhile.
QCoro::Task<void> PlansPageModel::reloadNow() {
  auto n = notifier();
  if (!n) co_return;
  QCoro::Task<void> refreshing = ui::runRefresh(
      alive_, &refreshing_, [this] { emit changed(); }, panel_api::refreshPlansPage(*n));
  co_await std::move(refreshing);
}

// The range is checked because the shown list may have become shorter since the card was drawn,
// and a plan without a price above 0 can't be opened for purchase.
void PlansPageModel::buy(int index) {
  if (index < 0 || index >= static_cast<int>(shown_.size())) return;
  const DomainPlan& plan = shown_[static_cast<std::size_t>(index)];
  if (!planHasPrice(plan)) return;
  host_.openPlanPurchase(plan);
}

std::optional<QString> PlansPageModel::routeQueryParameter(const QString& name) const {
  return host_.routeQueryParameter(name);
}

void PlansPageModel::recordLinkedPlan(const DomainPlan& plan) { linkedPlan_ = plan; }

}  // namespace vusk::screens::account
