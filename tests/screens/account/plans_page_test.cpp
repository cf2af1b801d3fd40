// The plans page's view-model against the stand-in panel in both flavours: the first load's
// spinner and cards, a failed first load's failure view with Retry, a failed reload that keeps
// the cards under the stale notice, the filters' empty texts, the columns at 479 and 480, the
// route's plan read once and Buy Now handing over the plan.

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "account_session_fixture.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/load_state.h"
#include "panel_api/commerce/plan_list.h"
#include "screens/account/plans/plans_page.h"
#include "support/test_language.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk::screens::account {
namespace {

using panel_api::AccountSessionTest;
using testbed::Fault;

const char* kPlanPath = "/user/plan/fetch";

struct RecordingHost final : PlansPageHost {
  // The plan named by the route, as raw text; nullopt means that the route names none. It is set
  // before start(), which is when the page reads it.
  std::optional<QString> planId;
  std::vector<std::int64_t> opened;
  std::optional<QString> routeQueryParameter(const QString& name) const override {
    return name == QStringLiteral("planId") ? planId : std::nullopt;
  }
  void openPlanPurchase(const DomainPlan& plan) override { opened.push_back(plan.id); }
};

// The prices are merged into the top level of the plan, so a key given there adds to or replaces a
// default, and other fields such as content can come in the same way. Amounts are in cents: 3000
// shows as 30.00.
nlohmann::json panelPlan(int id, nlohmann::json prices) {
  nlohmann::json p = {{"id", id},     {"group_id", 1}, {"name", "Plan " + std::to_string(id)},
                      {"show", true}, {"renew", true}, {"transfer_enable", 1536},
                      {"sort", id}};
  for (auto& [key, value] : prices.items()) p[key] = value;
  return p;
}

class PlansPageTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    test::useTestLanguage("en");
    // The panel's own plans go first, so that counts, rows and positions below depend only on what
    // each test adds.
    panel.clearPlans();
    // The page then keeps time by the test's clock, and the retry every 20 s happens only when a
    // test advances it.
    container->holder(panel_api::commerceClockProvider).set(&clock);
  }
  void TearDown() override {
    // The page holds on to the container, so it goes before the base class tears that down.
    page.reset();
    test::resetTestLanguage();
    AccountSessionTest::TearDown();
  }

  panel_api::PlanListNotifier& plans() {
    return *container->read(panel_api::planListProvider).notifier;
  }
  void makePage() { page = std::make_unique<PlansPageModel>(*container, host); }
  // The page's start and the load it began, to its end.
  void startAndLoad() {
    page->start();
    // This joins the load that start() began instead of sending a second one; the filter test
    // relies on it when it counts 2 requests after this and one reload.
    test::awaitTask(plans().loadPlansOnce());
    settle();
  }
  // Rows hold as many cards as there are columns, so with two columns the third plan is the first
  // card of row 1.
  QVariantList cardsOfRow(int row) {
    auto* rows = qobject_cast<PlanCardRows*>(page->rows());
    return rows->data(rows->index(row), PlanCardRows::cardsRole).toList();
  }

  RecordingHost host;
  std::unique_ptr<PlansPageModel> page;
};

TEST_P(PlansPageTest, FirstLoadShowsTheCardsAndTheirTexts) {
  // Both prices are the same, so only the period text tells which one the card took: the one-time
  // price goes before the monthly one.
  panel.addPlan(panelPlan(1, {{"month_price", 3000}, {"onetime_price", 3000}}));
  panel.addPlan(panelPlan(2, {{"onetime_price", 0}}));
  makePage();
  page->start();
  // No reply can have been handled yet, since the event loop runs only in the awaiting that
  // follows.
  EXPECT_EQ(page->content(), QStringLiteral("loading"));
  test::awaitTask(plans().loadPlansOnce());
  settle();
  ASSERT_EQ(page->content(), QStringLiteral("grid"));
  EXPECT_FALSE(page->stale());
  // 480 is the first width with two columns. The cards share what the gap leaves: (480 - 16) / 2 =
  // 232.
  page->setGridWidth(480);
  ASSERT_EQ(page->columns(), 2);
  EXPECT_DOUBLE_EQ(page->cardWidth(), 232);
  const QVariantList row = cardsOfRow(0);
  ASSERT_EQ(row.size(), 2);
  const QVariantMap first = row[0].toMap();
  EXPECT_EQ(first.value("price").toString(), QStringLiteral("30.00"));
  EXPECT_EQ(first.value("period").toString(), QStringLiteral("/ One-time"));
  EXPECT_EQ(first.value("traffic").toString(), QStringLiteral("1.5TB"));
  const QVariantMap second = row[1].toMap();
  EXPECT_FALSE(second.value("hasPrice").toBool()) << "only a one-time price of 0";

  EXPECT_FALSE(first.value("labelled").toBool());

  // The panel's feature list carries the label badge.
  panel.addPlan(panelPlan(
      3,
      {{"month_price", 100},
       {"content",
        R"([{"feature": "Fast", "support": true, "label": {"text": " Hot ", "background": "#12ab34"}}])"}}));
  // The new plan is only on the panel so far; reloadNow fetches it although the cached list is
  // still fresh.
  test::awaitTask(page->reloadNow());
  settle();
  const QVariantMap third = cardsOfRow(1).value(0).toMap();
  EXPECT_TRUE(third.value("labelled").toBool()) << third.value("name").toString().toStdString();
  // The spaces around the label's text are trimmed, and its six-digit colour comes out fully
  // opaque.
  EXPECT_EQ(third.value("labelText").toString(), QStringLiteral("Hot"));
  EXPECT_EQ(third.value("labelBackground").value<QColor>().rgba(), 0xFF12AB34u);
  EXPECT_TRUE(third.value("descriptionIsHtml").toBool()) << "the feature list becomes HTML";

  // One pixel less makes one column, so the three plans now take three rows instead of two.
  page->setGridWidth(479);
  EXPECT_EQ(page->columns(), 1);
  EXPECT_EQ(qobject_cast<PlanCardRows*>(page->rows())->rowCount(), 3);

  // buy() takes the plan's position in the list, not its id: 1 is the second plan, which has no
  // price, and 0 opens the plan whose id is 1.
  page->buy(1);
  EXPECT_TRUE(host.opened.empty()) << "no Buy Now without a price";
  page->buy(0);
  EXPECT_EQ(host.opened, std::vector<std::int64_t>{1});
}

// The cards keep their texts until the language changes; then every card is made again in the
// new one, without a reload.
TEST_P(PlansPageTest, ALanguageSwitchMakesTheCardsAgainInTheNewLanguage) {
  panel.addPlan(panelPlan(1, {{"month_price", 3000}}));
  makePage();
  startAndLoad();
  // Reads the card anew at each call, since a map taken earlier would keep the old language's
  // texts.
  const auto card = [&] { return cardsOfRow(0).value(0).toMap(); };
  ASSERT_EQ(card().value("buyLabel").toString(), QStringLiteral("Buy Now"));
  const QString englishPeriod = card().value("period").toString();
  const QString englishTiles = card().value("tileLabels").toStringList().join(u'|');
  int changes = 0;
  // Connected after the load, so only changes caused by the language switch are counted.
  QObject::connect(page.get(), &PlansPageModel::changed, [&] { ++changes; });

  test::useTestLanguage("ru");
  EXPECT_GE(changes, 1);
  EXPECT_EQ(card().value("buyLabel").toString(),
            lookupMessage(QStringLiteral("Buy Now"), QStringLiteral("xboardBuyNow")));
  // The check above would also pass if the lookup fell back to English, so this one makes sure
  // that the text really differs.
  EXPECT_NE(card().value("buyLabel").toString(), QStringLiteral("Buy Now"));
  EXPECT_NE(card().value("period").toString(), englishPeriod);
  EXPECT_NE(card().value("tileLabels").toStringList().join(u'|'), englishTiles);
  EXPECT_EQ(page->title(), lookupMessage(QStringLiteral("Plans"), QStringLiteral("xboardPlanInfo")));
}

TEST_P(PlansPageTest, AFailedReloadKeepsTheCardsUnderTheNotice) {
  panel.addPlan(panelPlan(1, {{"month_price", 1000}}));
  makePage();
  startAndLoad();
  ASSERT_EQ(page->content(), QStringLiteral("grid"));

  panel.setFault(kPlanPath, Fault::json(500, "plans down"));
  test::awaitTask(page->reloadNow());
  settle();
  EXPECT_EQ(page->content(), QStringLiteral("grid"));
  // The list from the first load is still held, so the failure adds the notice and does not
  // replace the cards.
  EXPECT_TRUE(page->stale());
  EXPECT_EQ(page->staleText(), QStringLiteral("Refresh failed. Showing the last loaded plans"));
  EXPECT_EQ(page->shownPlans().size(), 1u);
  EXPECT_FALSE(page->refreshing());

  panel.clearFaults();
  test::awaitTask(page->reloadNow());
  settle();
  EXPECT_FALSE(page->stale());
}

TEST_P(PlansPageTest, AFailedFirstLoadShowsTheFailureViewWhoseRetryLoads) {
  panel.addPlan(panelPlan(1, {{"month_price", 1000}}));
  panel.setFault(kPlanPath, Fault::json(500, "plans down"));
  makePage();
  startAndLoad();
  ASSERT_EQ(page->content(), QStringLiteral("failed"));
  auto* failure = qobject_cast<ui::LoadFailedViewModel*>(page->failure());
  ASSERT_NE(failure, nullptr);
  EXPECT_EQ(failure->title(), QStringLiteral("Could not load plans"));
  EXPECT_FALSE(failure->reason().isEmpty());
  EXPECT_FALSE(page->stale()) << "nothing to keep";

  // The failure view tries again by itself every 20 s of the page's clock.
  const std::size_t before = requests(kPlanPath);
  clock.advance(std::chrono::seconds(19));
  settle();
  EXPECT_EQ(requests(kPlanPath), before);
  clock.advance(std::chrono::seconds(1));
  // The panel counts a request before its reply has been handled here, so the wait also asks that
  // no load is in flight.
  ASSERT_TRUE(waitFor([&] { return requests(kPlanPath) > before && !plans().loadInFlight(); }));
  settle();
  EXPECT_EQ(page->content(), QStringLiteral("failed")) << "still refused";
  // Fetched again because the failed retry may have given the page another failure model.
  failure = qobject_cast<ui::LoadFailedViewModel*>(page->failure());
  ASSERT_NE(failure, nullptr);

  panel.clearFaults();
  test::awaitTask(failure->retryLoad());
  settle();
  EXPECT_EQ(page->content(), QStringLiteral("grid"));
  EXPECT_EQ(page->failure(), nullptr);
  const std::size_t loaded = requests(kPlanPath);
  // Three retry periods pass, so a retry timer left running would show in the count.
  clock.advance(std::chrono::seconds(60));
  settle();
  EXPECT_EQ(requests(kPlanPath), loaded) << "no retries once the cards show";
}

TEST_P(PlansPageTest, FiltersAndTheirEmptyTexts) {
  makePage();
  startAndLoad();
  EXPECT_EQ(page->content(), QStringLiteral("empty"));
  EXPECT_EQ(page->emptyText(), QStringLiteral("No plans available"));

  panel.addPlan(panelPlan(1, {{"month_price", 1000}}));
  test::awaitTask(page->reloadNow());
  settle();
  // The plan has only a monthly price, so this filter leaves nothing, and the text names the
  // filter instead of saying that there are no plans.
  page->selectFilter(static_cast<int>(PlanFilter::onetime));
  EXPECT_EQ(page->content(), QStringLiteral("empty"));
  EXPECT_EQ(page->emptyText(), QStringLiteral("No one-time plans"));
  // One request comes from the first load and one from reloadNow.
  EXPECT_EQ(requests(kPlanPath), 2u) << "a filter reloads nothing";
  page->selectFilter(static_cast<int>(PlanFilter::all));
  EXPECT_EQ(page->content(), QStringLiteral("grid"));
  page->selectFilter(7);
  EXPECT_EQ(page->filter(), PlanFilter::all) << "an unknown filter is ignored";
}

TEST_P(PlansPageTest, TheRoutesPlanIsReadOnceFromTheListLoadedThen) {
  panel.addPlan(panelPlan(4, {{"month_price", 1000}}));
  // The list is loaded before the page exists, so start() can find the route's plan at once,
  // without waiting for a reply.
  test::awaitTask(plans().forceReloadPlans());
  settle();
  host.planId = QStringLiteral("4");
  makePage();
  page->start();
  ASSERT_TRUE(page->linkedPlan());
  EXPECT_EQ(page->linkedPlan()->id, 4);
  EXPECT_TRUE(host.opened.empty()) << "the route's plan opens nothing";

  // Text that is not wholly a number names no plan; the 4 inside it must not be picked out.
  host.planId = QStringLiteral("x4");
  // A new page is needed because the route is read only once for each page.
  makePage();
  page->start();
  EXPECT_FALSE(page->linkedPlan());
  const std::size_t before = requests(kPlanPath);
  page->start();
  EXPECT_EQ(requests(kPlanPath), before) << "a fresh cache is not reloaded";
}

// Each test runs once for each panel flavour, and the flavour's name becomes part of the test's
// name.
INSTANTIATE_TEST_SUITE_P(Flavours, PlansPageTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

}  // namespace
}  // namespace vusk::screens::account
