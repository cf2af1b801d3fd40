// The commerce and support reads behind their services, the panel data holders and the page
// actions, against the stand-in panel on loopback in both flavours.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QUrl>

#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/state/async_holder.h"
#include "foundation/toasts.h"
#include "panel/board_sdk.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/list_pages.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "subscription/subscription_origins.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

using testbed::Fault;
using vusk::test::awaitTask;

// Reads the bytes as UTF-8, which the Chinese texts in the expectations need.
QString q(const std::string& s) { return QString::fromStdString(s); }

// Lets queued work (holder runs, replies) proceed for a moment of real time.
void settle(int ms = 50) {
  // For work that has no task to await, such as a fetch started by an invalidation. The nested
  // loop keeps delivering events until the timer ends it; it waits in real time, which a virtual
  // clock does not shorten.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Stands in for the dialogs: it confirms by default, and a test sets answer to false to decline.
class FakeNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    co_return std::optional<QVariant>(answer);  // a copy: the member stays
  }
  std::optional<QVariant> answer = QVariant(true);
  std::vector<DialogContent> shown;
};

// Keeps the toasts in order of arrival, so tests can check their number as well as the latest
// text.
class FakeToasts : public ToastHost {
 public:
  bool showToastOnHost(const ToastRequest& r) override {
    seen.push_back(r);
    return true;
  }
  std::vector<ToastRequest> seen;
};

// Wires the whole read path: a panel with two addresses, an SDK on the first one with the second
// as failover, services on that SDK, and a container whose SDK holder hands out those services.
// Tests call the services directly or read through the container's holders, and count requests in
// the panel's log.
class PanelDataTest : public vusk::test::TempDirFixture,
                      public ::testing::WithParamInterface<testbed::Flavour> {
 protected:
  // The order matters: flavour, addresses and preferences must be there before init() uses them,
  // and the user must exist before a token is issued for it. The global navigator and toast host
  // come last.
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    v2 = GetParam() == testbed::Flavour::V2Board;
    panel.setFlavour(GetParam());
    // Both addresses belong to one panel and share its log; the names a and b tell them apart
    // there.
    main = panel.addHttp("a", "127.0.0.1");
    spare = panel.addHttp("b", "127.0.0.1");
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    panel.addUser({.email = "a@b.c", .password = "secret-pass"});
    init();
    // Saves a token issued by the panel, which signs the user in without a login request in the
    // log.
    awaitTask(sdk.tokenManager()->saveToken(q(panel.issueAuth("a@b.c"))));
    services = std::make_unique<PanelServices>(sdk, systemClock());
    PanelServices* s = services.get();
    // The handle passes on a plain pointer, so services must live as long as the container can be
    // read. Generation 1 is the starting point that newSdk() counts up from.
    container.holder(boardSdkProvider)
        .set(PanelSdkHandle{[s]() -> QCoro::Task<PanelServices*> { co_return s; }, 1});
    // These two registrations are global and point at members, so TearDown takes them back.
    GlobalNavigator::instance().mount(&navigator);
    setToastHost(&toasts);
  }
  // Detaches the globals before the members they point to are destroyed, and releases the SDK
  // before the base class ends the temporary directory that holds its preferences file.
  void TearDown() override {
    setToastHost(nullptr);
    GlobalNavigator::instance().unmount(&navigator);
    if (sdk.isInitialized()) sdk.releaseBoardSdkResources(false);
    vusk::test::TempDirFixture::TearDown();
  }
  // Used by SetUp and by newSdk(). The credential store and preferences are fixture members and
  // outlast a release.
  void init() {
    // Clock, store and preferences are passed as pointers, so the SDK shares them with the
    // fixture.
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &store, .prefs = prefs.get()};
    const QString second = q(spare.baseUrl());
    // The lambda keeps its own copy of the address, because it is called long after init() has
    // returned. It names the spare address whenever it is asked.
    board::HttpService::NextCandidate next = [second]() -> QCoro::Task<std::optional<QString>> {
      co_return second;
    };
    awaitTask(sdk.initializeBoardSdk(q(main.baseUrl()), QStringLiteral("/api/v1"), {}, next, {},
                                     v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"),
                                     deps));
  }
  // A new SDK: the old one released, a new one initialised, the holder's generation moved.
  void newSdk() {
    // Releases before initialising the same object again, so the services built on sdk stay valid
    // and need no replacement.
    sdk.releaseBoardSdkResources(false);
    init();
    auto& h = container.holder(boardSdkProvider);
    // Works on a copy and sets it back. Session function and services pointer stay the same, so
    // the raised generation is what tells the dependent holders that their data is out of date.
    PanelSdkHandle next = h.get();
    ++next.generation;
    h.set(next);
  }
  // Turns a failure into its text for comparison. The marker for success differs from an empty
  // text, so a failure without a message is not mistaken for success.
  template <class T>
  QString failureOf(QCoro::Task<T> task) {
    try {
      awaitTask(std::move(task));
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
  }
  // Counts over both addresses; spareRequests() tells how many of them went to the second.
  size_t requests(const std::string& path) { return panel.log().count(path); }
  // Requests to `path` on the spare address (the failover target).
  size_t spareRequests(const std::string& path) {
    size_t n = 0;
    for (const auto& r : panel.log().forPath(path)) n += r.listener == "b";
    return n;
  }

  bool v2 = false;
  // Declared before the SDK and the container, so it is destroyed after them.
  testbed::PanelServer panel;
  testbed::ListenerInfo main, spare;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore store;
  // The order from here is one of dependence: services refer to sdk, and the container's handle
  // points at services. Members go in reverse order, so each goes before what it relies on.
  board::BoardSdk sdk;
  std::unique_ptr<PanelServices> services;
  state::Container container;
  FakeNavigator navigator;
  FakeToasts toasts;
};

// The list and a single plan share one path, so a fault for one request can spoil the detail and
// leave the list behind it intact.
TEST_P(PanelDataTest, PlansAndPlanDetailFallsBackToTheList) {
  // Removes the plans the panel already has, so that exactly two are expected.
  panel.clearPlans();
  panel.addPlan({{"id", 3}, {"name", "Basic"}, {"transfer_enable", 100}, {"month_price", 1250}});
  panel.addPlan({{"id", 4}, {"name", "Pro"}, {"transfer_enable", 200}, {"year_price", 9900}});
  const auto plans = awaitTask(services->planService().fetchPlans());
  ASSERT_EQ(plans.size(), 2u);
  // The panel sends 1250 hundredths; the service gives 12.5.
  EXPECT_EQ(plans[0].monthPrice, 12.5);
  EXPECT_EQ(awaitTask(services->planService().fetchPlanDetail(4))->name, "Pro");

  // id is the plan asked for, and name is the plan that must come back from the detail answer or
  // the list; no value means that none was found.
  struct Case {
    const char* detailAnswer;
    std::int64_t id;
    std::optional<std::string> name;
  } cases[] = {
      {R"({"data":[]})", 4, "Pro"},          // empty list: the list fallback
      {R"({"data":[{"id":4}]})", 4, "Pro"},  // unreadable plan: the list fallback
      {R"({"data":[7]})", 3, "Basic"},       // first element no object
      {"<html>", 3, "Basic"},                // not JSON at all
      {R"({"data":[]})", 99, std::nullopt},  // no such plan anywhere
      {R"({"data":{"id":9,"name":"Gift","transfer_enable":1}})", 3, "Gift"},  // taken as it is
  };
  for (const Case& c : cases) {
    // Limited to one request: the detail gets the spoiled answer and the fallback then reads the
    // real list.
    panel.setFault("/user/plan/fetch", Fault::text(200, c.detailAnswer).once());
    const auto plan = awaitTask(services->planService().fetchPlanDetail(c.id));
    EXPECT_EQ(plan ? std::optional(plan->name) : std::nullopt, c.name) << c.detailAnswer;
  }
  // The list's own failure reaches the caller with the flavour's prefix.
  panel.setFault("/user/plan/fetch", Fault::text(200, R"({"data":{"x":1}})"));
  // This fault has no limit, so it also holds for the detail check that follows.
  EXPECT_EQ(
      failureOf(services->planService().fetchPlans()),
      (v2 ? QStringLiteral("V2Board 获取套餐列表失败: ") : QStringLiteral("获取套餐列表失败: ")) +
          QStringLiteral("TypeError: 'data' is not a List"));
  // The detail cannot use the answer, falls back to the list and meets the same answer there. The
  // text must therefore be the list's failure, not one about the detail.
  EXPECT_TRUE(failureOf(services->planService().fetchPlanDetail(3)).contains("获取套餐列表失败"));
}

// The flavours differ in wording and in how they take an answer without data, so most failure
// checks here carry two expectations.
TEST_P(PanelDataTest, OrdersDetailCouponAndPaymentMethods) {
  panel.addPlan({{"id", 1}, {"name", "Basic"}, {"transfer_enable", 100}, {"month_price", 1000}});
  const std::string tradeNo = panel.addOrder("a@b.c", {{"plan_id", 1}, {"period", "month_price"}});
  const auto orders = awaitTask(services->orderService().fetchOrders());
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].tradeNo, tradeNo);
  EXPECT_EQ(awaitTask(services->orderService().fetchOrderDetail(q(tradeNo))).tradeNo, tradeNo);

  // The three answers are no data with a message, no data without one, and a text in place of the
  // order. Message and text both end up in the failure.
  struct Case {
    const char* answer;
    const char* v2board;  // the failure text per flavour
    const char* xboard;
  } detailCases[] = {
      {R"({"data":null,"message":"订单不存在"})", "V2Board 订单详情失败：订单不存在",
       "获取订单详情失败: 订单不存在"},
      {R"({"data":null})", "V2Board 订单详情失败：响应数据为空", "获取订单详情失败: Unknown error"},
      {R"({"data":"gone"})", "V2Board 订单详情失败：gone", "XBoard 订单详情失败：gone"},
  };
  for (const Case& c : detailCases) {
    panel.setFault("/user/order/detail", Fault::text(200, c.answer).once());
    // The trade number holds a space on purpose: the query check after the loop reads how it was
    // encoded.
    EXPECT_EQ(failureOf(services->orderService().fetchOrderDetail(QStringLiteral("a b"))),
              q(v2 ? c.v2board : c.xboard));
  }
  // Cuts the target from the question mark on. The space must arrive as a plus sign.
  EXPECT_EQ(panel.log()
                .last("/user/order/detail")
                ->target.substr(panel.log().last("/user/order/detail")->target.find('?')),
            "?trade_no=a+b");

  panel.addCoupon({{"code", "SAVE"}, {"name", "Save"}, {"type", 1}, {"value", 100}});
  const auto coupon = awaitTask(services->orderService().checkCoupon(
      QStringLiteral("SAVE"), 1, QStringLiteral("month_price")));
  ASSERT_TRUE(coupon.has_value());
  EXPECT_EQ(coupon->code, "SAVE");
  // Compares the whole body, so an extra field would fail as well as a missing one.
  const Json sent = Json::parse(panel.log().last("/user/coupon/check")->body);
  EXPECT_EQ(sent, (Json{{"code", "SAVE"}, {"plan_id", 1}, {"period", "month_price"}}));
  // Without a plan and with an empty period the keys are left out, not sent as null or as empty
  // text.
  awaitTask(services->orderService().checkCoupon(QStringLiteral("SAVE"), std::nullopt, QString()));
  EXPECT_EQ(Json::parse(panel.log().last("/user/coupon/check")->body), (Json{{"code", "SAVE"}}));
  panel.setFault("/user/coupon/check", Fault::text(200, R"({"success":true})").once());
  // The same answer without data is a failure for V2Board and an empty result for XBoard.
  if (v2) {
    EXPECT_EQ(failureOf(services->orderService().checkCoupon(QStringLiteral("SAVE"), 1, {})),
              QStringLiteral("V2Board 优惠券验证失败：响应数据为空"));
  } else {
    EXPECT_FALSE(
        awaitTask(services->orderService().checkCoupon(QStringLiteral("SAVE"), 1, {})).has_value());
  }

  panel.addPaymentMethod({{"id", 5}, {"name", "Alipay"}, {"payment", "alipay"}});
  const auto methods = awaitTask(services->paymentMethodService().fetchPaymentMethods());
  // Asserted because back() on an empty list is undefined. The added method is expected last,
  // whatever else the panel offers.
  ASSERT_FALSE(methods.empty());
  EXPECT_EQ(methods.back().name, "Alipay");
  panel.setFault("/user/order/getPaymentMethod", Fault::text(200, R"({"data":"x"})").once());
  EXPECT_TRUE(failureOf(services->paymentMethodService().fetchPaymentMethods())
                  .startsWith(v2 ? QStringLiteral("V2Board 获取支付方式失败: ")
                                 : QStringLiteral("获取支付方式失败: ")));
  // Missing data gives an empty list in both flavours, while data of the wrong type above is a
  // failure.
  panel.setFault("/user/order/getPaymentMethod", Fault::text(200, R"({"success":true})").once());
  EXPECT_TRUE(awaitTask(services->paymentMethodService().fetchPaymentMethods()).empty());
}

// Creating a code changes the panel's data, so a repeat after an unclear failure could create two.
// The test sets this against a plain read, which may be repeated.
TEST_P(PanelDataTest, InviteOverviewAndGeneratedCodeIsNeverResent) {
  panel.addInviteCode("a@b.c", "abcd");
  panel.setInviteStat("a@b.c", {3, 500, 100, 10, 400});
  const auto info = awaitTask(services->inviteService().fetchInviteInfo());
  ASSERT_EQ(info.codes.size(), 1u);
  EXPECT_EQ(info.codes[0].code, "abcd");
  EXPECT_EQ(info.stat.size(), 5u);

  // A gateway failure while a code is created is not sent again to the other address; the
  // same failure of a plain read is.
  panel.setFault("/user/invite/save", Fault::json(502, "bad gateway").once());
  EXPECT_FALSE(failureOf(services->inviteService().generateInviteCode()).isEmpty());
  // The count covers both addresses, so 1 rules out a repeat to the first address too.
  EXPECT_EQ(requests("/user/invite/save"), 1u);
  EXPECT_EQ(spareRequests("/user/invite/save"), 0u);
  panel.setFault("/user/invite/fetch", Fault::json(502, "bad gateway").once());
  awaitTask(services->inviteService().fetchInviteInfo());
  // The first address answers 502 once, the read goes on to the second and succeeds there, so the
  // caller sees no failure.
  EXPECT_EQ(spareRequests("/user/invite/fetch"), 1u);

  EXPECT_FALSE(awaitTask(services->inviteService().generateInviteCode()).isEmpty());
  panel.setFault("/user/invite/save", Fault::text(200, R"({"data":false})").once());
  // The answer has status 200 with false as its data. XBoard takes that as a refusal; V2Board goes
  // on to read the code list.
  const QString refused = failureOf(services->inviteService().generateInviteCode());
  if (v2) {
    EXPECT_EQ(refused, QStringLiteral("<no failure>"));  // the save answer is not read
  } else {
    EXPECT_EQ(refused, QStringLiteral("Generate invite code failed"));
  }

  panel.setFault("/user/invite/fetch", Fault::text(200, R"({"success":true})").once());
  const QString none = failureOf(services->inviteService().fetchInviteInfo());
  EXPECT_EQ(none,
            v2 ? QStringLiteral("<no failure>") : QStringLiteral("Exception: Invite info is null"));
  // Here the save succeeds and the read after it finds no code. Both flavours fail with the same
  // text, so both take the new code from the list.
  panel.setFault("/user/invite/fetch",
                 Fault::text(200, R"({"data":{"codes":[],"stat":[]}})").once());
  EXPECT_EQ(failureOf(services->inviteService().generateInviteCode()),
            QStringLiteral("No invite code found after generation"));

  // XBoard wraps even a family failure; V2Board passes it on.
  panel.setFault("/user/invite/fetch", Fault::json(401, "expired").once());
  const QString f = failureOf(services->inviteService().fetchInviteInfo());
  // The two checks look at opposite things: V2Board must not add its prefix, XBoard must.
  if (v2) {
    EXPECT_FALSE(f.startsWith(QStringLiteral("V2Board 获取邀请信息失败")));
  } else {
    EXPECT_TRUE(f.startsWith(QStringLiteral("Fetch invite codes failed: "))) << f.toStdString();
  }
}

// Lists and single items differ on missing data: a ticket list without data is empty, a ticket
// without data is a failure.
TEST_P(PanelDataTest, NoticesTicketsAndTicketDetail) {
  panel.addNotice({{"id", 1}, {"title", "T"}, {"content", "C"}, {"show", 1}, {"created_at", 1}});
  EXPECT_EQ(awaitTask(services->noticeService().fetchNotices()).size(), 1u);
  panel.setFault(
      "/user/notice/fetch",
      Fault::text(200, R"({"data":{"data":[{"id":2,"title":"a","content":"b"}]}})").once());
  // The fault serves one request. V2Board uses it up here; for XBoard no call may be made on this
  // line, or the read below would get the ordinary list instead of the nested one.
  const QString nested = v2 ? failureOf(services->noticeService().fetchNotices()) : QString();
  if (v2) {
    EXPECT_TRUE(nested.startsWith(QStringLiteral("V2Board 获取公告列表失败: ")));
  } else {
    EXPECT_EQ(awaitTask(services->noticeService().fetchNotices()).at(0).id, 2);
  }

  // The panel gives the ticket its number, which the list, the detail and the query are then
  // compared with.
  const int id = panel.addTicket("a@b.c", {{"subject", "s"}, {"level", 1}, {"status", 0}},
                                 Json::array({{{"id", 1},
                                               {"ticket_id", 0},
                                               {"is_me", true},
                                               {"message", "hello"},
                                               {"created_at", 1},
                                               {"updated_at", 1}}}));
  const auto tickets = awaitTask(services->ticketService().fetchTickets());
  ASSERT_EQ(tickets.size(), 1u);
  EXPECT_EQ(tickets[0].id, id);
  const auto detail = awaitTask(services->ticketService().fetchTicketDetail(id));
  ASSERT_EQ(detail.messages.size(), 1u);
  EXPECT_EQ(detail.messages[0].message, "hello");
  // The detail uses the list's path and differs by the id in the query.
  EXPECT_EQ(panel.log().last("/user/ticket/fetch")->queryValue("id"), std::to_string(id));

  panel.setFault("/user/ticket/fetch", Fault::text(200, R"({"success":true})").once());
  EXPECT_TRUE(awaitTask(services->ticketService().fetchTickets()).empty());
  panel.setFault("/user/ticket/fetch", Fault::text(200, R"({"data":{"id":1}})").once());
  EXPECT_TRUE(failureOf(services->ticketService().fetchTickets())
                  .startsWith(v2 ? QStringLiteral("V2Board 获取工单列表失败: ")
                                 : QStringLiteral("获取工单列表时发生错误: ")));
  // The very answer that gave an empty list above makes the detail fail.
  panel.setFault("/user/ticket/fetch", Fault::text(200, R"({"success":true})").once());
  EXPECT_EQ(failureOf(services->ticketService().fetchTicketDetail(id)),
            v2 ? QStringLiteral("V2Board 工单详情失败：响应数据为空")
               : QStringLiteral("Exception: Ticket detail is null"));
}

// Goes through the ways an address can be changed: an override, an override that throws, none at
// all, and the custom origins.
TEST_P(PanelDataTest, SubscriptionThroughTheRewriterAndGuestConfig) {
  const auto sub = awaitTask(services->subscriptionService().fetchSubscribeInfo());
  // This address, read before an override is set, is the baseline for the checks below.
  ASSERT_TRUE(sub.subscribeUrl.has_value());
  setSubscribeUrlRewriter([](const QString& url) {
    return url.contains(QStringLiteral("127.0.0.1")) ? QStringLiteral("https://sub.example/x")
                                                     : QString();
  });
  // The override must act both on the address read alone and on the one inside the subscription
  // info.
  EXPECT_EQ(awaitTask(services->subscriptionService().fetchSubscribeUrl()),
            QStringLiteral("https://sub.example/x"));
  EXPECT_EQ(awaitTask(services->subscriptionService().fetchSubscribeInfo()).subscribeUrl,
            "https://sub.example/x");
  // An override that throws does not fail the read; the panel's own address comes back.
  setSubscribeUrlRewriter([](const QString&) -> QString { throw std::runtime_error("bad"); });
  EXPECT_EQ(awaitTask(services->subscriptionService().fetchSubscribeUrl()), q(*sub.subscribeUrl));
  // Takes the override away, so the following reads and later tests do not run through it.
  setSubscribeUrlRewriter({});
  EXPECT_EQ(rewriteSubscribeUrl(std::nullopt), QString());
  // Without an override the custom origins' shared rewrite applies, and the panel connection's
  // install feeds it from the remote configuration's origins.
  EXPECT_EQ(awaitTask(services->subscriptionService().fetchSubscribeUrl()), q(*sub.subscribeUrl));
  // Starts from a clean set of hooks, whatever an earlier use installed.
  resetSubscriptionOriginHooks();
  installSubscriptionOriginHooks([] { return QStringList{QStringLiteral("https://o1.example")}; });
  const QUrl moved(awaitTask(services->subscriptionService().fetchSubscribeUrl()));
  // The origin replaces the host while the path stays, so the address still leads to the same
  // subscription.
  EXPECT_EQ(moved.host(), QStringLiteral("o1.example"));
  EXPECT_EQ(moved.path(), QUrl(q(*sub.subscribeUrl)).path());
  // The hooks are not tied to the fixture and would otherwise act on the tests after this one.
  resetSubscriptionOriginHooks();

  panel.setFault("/user/getSubscribe", Fault::text(200, R"({"data":"x"})").once());
  EXPECT_EQ(
      failureOf(services->subscriptionService().fetchSubscribeInfo()),
      v2 ? QStringLiteral("V2Board 订阅信息失败：x") : QStringLiteral("XBoard 订阅信息失败：x"));

  // The panel sends 1 and the model gives a bool.
  panel.setGuestConfig({{"is_email_verify", 1}, {"app_description", "d"}});
  const auto config = awaitTask(services->configService().fetchGuestConfig());
  EXPECT_TRUE(config.isEmailVerify);
  EXPECT_EQ(config.appDescription, "d");
  EXPECT_EQ(panel.log().last("/guest/comm/config")->header("authorization"), "");
}

// There is one commission, so page 1 has it and page 2 is empty. An empty page must be held like a
// full one and not be fetched again.
TEST_P(PanelDataTest, CommissionPageHeldIsReadOnce) {
  panel.addCommission("a@b.c", {{"id", 1},
                                {"order_amount", 1000},
                                {"trade_no", "T1"},
                                {"get_amount", 100},
                                {"created_at", 1}});
  auto& page2 = getCommissionDetailsProvider.in(container, 2);
  // The named subscription keeps the page's holder in use until the test ends.
  const state::Subscription held = page2.listen({});
  EXPECT_TRUE(awaitTask(state::readAsync(container, getCommissionDetailsProvider, 2)).empty());
  EXPECT_TRUE(awaitTask(state::readAsync(container, getCommissionDetailsProvider, 2)).empty());
  // Counted by the page in the query, because the pages share one path.
  size_t page2Requests = 0;
  for (const auto& r : panel.log().forPath("/user/invite/details"))
    page2Requests += r.queryValue("current") == "2";
  EXPECT_EQ(page2Requests, 1u);
  // The page number is the holder's key, so page 1 has its own value and is not answered from the
  // empty page 2.
  EXPECT_EQ(awaitTask(state::readAsync(container, getCommissionDetailsProvider, 1)).size(), 1u);
}

// Three rounds of reads: the first fills the holders, the second must send nothing, and the third,
// after a new SDK, must fetch again.
TEST_P(PanelDataTest, ANewSdkMakesEveryComputedHolderFetchAgain) {
  panel.addPlan({{"id", 3}, {"name", "Basic"}, {"transfer_enable", 100}});
  const int ticket = panel.addTicket("a@b.c", {{"subject", "s"}, {"level", 1}, {"status", 0}});
  // Pairs a path with a read that leads to it, so that the rounds can loop over holders of
  // different types.
  struct Watched {
    std::string path;
    std::function<QCoro::Task<void>()> read;
  };
  // The lambdas copy this pointer. Their closures stay in watched for the whole test, so the
  // captures remain valid while a read is suspended.
  state::Container* c = &container;
  const std::vector<Watched> watched = {
      {"/user/info",
       [c]() -> QCoro::Task<void> { co_await state::readAsync(*c, getUserInfoProvider); }},
      {"/user/getSubscribe",
       [c]() -> QCoro::Task<void> { co_await state::readAsync(*c, getSubscriptionProvider); }},
      {"/user/order/fetch",
       [c]() -> QCoro::Task<void> { co_await state::readAsync(*c, getOrdersProvider); }},
      {"/user/notice/fetch",
       [c]() -> QCoro::Task<void> { co_await state::readAsync(*c, getNoticesProvider); }},
      {"/user/invite/fetch",
       [c]() -> QCoro::Task<void> { co_await state::readAsync(*c, getInviteInfoProvider); }},
      {"/user/order/getPaymentMethod",
       [c]() -> QCoro::Task<void> { co_await state::readAsync(*c, getPaymentMethodsProvider); }},
  };
  for (const auto& w : watched) awaitTask(w.read());
  awaitTask(state::readAsync(container, getPlansProvider));
  auto& plan = getPlanProvider.in(container, 3);
  auto& detail = getTicketProvider.in(container, ticket);
  auto& tickets = getTicketsProvider.in(container);
  // The plan, the ticket and the ticket list are kept in use by subscriptions, while the holders
  // in watched are read without one.
  const state::Subscription holdPlan = plan.listen({});
  const state::Subscription holdDetail = detail.listen({});
  const state::Subscription holdTickets = tickets.listen({});
  awaitTask(state::readAsync(container, getPlanProvider, 3));
  awaitTask(state::readAsync(container, getTicketProvider, ticket));
  awaitTask(state::readAsync(container, getTicketsProvider));

  // Held values are not fetched again by a read.
  std::map<std::string, size_t> before;
  // Taken after the first round; the later checks are differences from these counts.
  for (const auto& w : watched) before[w.path] = requests(w.path);
  before["/user/plan/fetch"] = requests("/user/plan/fetch");
  before["/user/ticket/fetch"] = requests("/user/ticket/fetch");
  for (const auto& w : watched) awaitTask(w.read());
  // These holders have no listener, and their values still survive from one read to the next.
  for (const auto& w : watched) EXPECT_EQ(requests(w.path), before[w.path]) << w.path;

  newSdk();
  for (const auto& w : watched) awaitTask(w.read());
  awaitTask(state::readAsync(container, getPlanProvider, 3));
  awaitTask(state::readAsync(container, getTicketProvider, ticket));
  awaitTask(state::readAsync(container, getTicketsProvider));
  // Exactly one more: none would mean old data, and two would mean that a read started a second
  // fetch.
  for (const auto& w : watched) EXPECT_EQ(requests(w.path), before[w.path] + 1) << w.path;
  EXPECT_EQ(requests("/user/plan/fetch"), before["/user/plan/fetch"] + 2);  // list + one plan
  // One for the list and one for the single ticket, which share the path.
  EXPECT_EQ(requests("/user/ticket/fetch"), before["/user/ticket/fetch"] + 2);
}

TEST_P(PanelDataTest, HolderStatesAndTheUnwiredSdk) {
  // A failure is the holder's error state, unchanged; the next read gives it again without a
  // request; an invalidation fetches again.
  panel.setFault("/user/order/fetch",
                 Fault::text(200, R"({"success":false,"message":"boom"})").once());
  auto& orders = getOrdersProvider.in(container);
  // Declared before the subscription whose callback writes to it, so it outlives the callback.
  std::vector<state::AsyncPhase> phases;
  const state::Subscription watching =
      orders.listen([&](const auto&, const auto& next) { phases.push_back(next.phase); });
  // The answer has status 200; success being false is what makes it a failure.
  EXPECT_THROW(awaitTask(state::readAsync(container, getOrdersProvider)), board::ApiError);
  const size_t sent = requests("/user/order/fetch");
  EXPECT_THROW(awaitTask(state::readAsync(container, getOrdersProvider)), board::ApiError);
  // The held error is given again without asking the panel.
  EXPECT_EQ(requests("/user/order/fetch"), sent);
  state::invalidate(container, getOrdersProvider);
  EXPECT_TRUE(awaitTask(state::readAsync(container, getOrdersProvider)).empty());
  // The first entry is the error, so the loading phase a holder starts in is not reported. The
  // loading entry that follows comes from the invalidation.
  EXPECT_EQ(phases,
            (std::vector<state::AsyncPhase>{state::AsyncPhase::error, state::AsyncPhase::loading,
                                            state::AsyncPhase::data}));

  // A container in which no SDK handle was set, unlike the fixture's.
  state::Container bare;
  try {
    awaitTask(state::readAsync(bare, getUserInfoProvider));
    // Reached if the read did not throw; without it the test would pass with the check skipped.
    FAIL();
  } catch (const board::BoardSdkException& e) {
    EXPECT_STREQ(e.what(), "BoardSDK is not initialized. Call initialize() first.");
  }
}

// Walks one page through declined, refused and accepted closing, then a second page through blank,
// accepted and refused replies. The order counts: the toast numbers build on the steps before.
TEST_P(PanelDataTest, TicketCloseAndReply) {
  const int id = panel.addTicket("a@b.c", {{"subject", "s"}, {"level", 1}, {"status", 0}});
  VirtualClock clock;
  TicketDetailPageModel page(container, id, clock);
  auto& detail = getTicketProvider.in(container, id);
  // Keeps the ticket's holder in use, as a shown page would, so closing the ticket leads to a new
  // fetch that can be counted.
  const state::Subscription shown = detail.listen({});
  awaitTask(state::readAsync(container, getTicketProvider, id));
  const size_t reads = requests("/user/ticket/fetch");

  // Declined: nothing is sent.
  navigator.answer = QVariant(false);
  awaitTask(page.closeTicketNow());
  EXPECT_EQ(requests("/user/ticket/close"), 0u);
  ASSERT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(navigator.shown[0].properties.value("title").toString(),
            QStringLiteral("Close Ticket"));

  // A failure: the error toast with the friendly text; the page stays as it is.
  navigator.answer = QVariant(true);
  panel.setFault("/user/ticket/close",
                 Fault::text(200, R"({"success":false,"message":"服务器繁忙"})").once());
  // The fault serves one request, which lets the next attempt succeed on the same page.
  awaitTask(page.closeTicketNow());
  ASSERT_EQ(toasts.seen.size(), 1u);
  EXPECT_EQ(toasts.seen[0].kind, ToastKind::error);
  EXPECT_EQ(toasts.seen[0].text, QStringLiteral("Operation failed: 服务器繁忙"));
  EXPECT_FALSE(page.closed());

  // Closes for real; answer is still true from the attempt before.
  awaitTask(page.closeTicketNow());
  EXPECT_TRUE(page.closed());
  ASSERT_EQ(toasts.seen.size(), 2u);
  EXPECT_EQ(toasts.seen[1].text, QStringLiteral("Ticket closed"));
  // The fetch after closing is not part of the awaited task, so it gets a moment to arrive before
  // it is counted.
  settle();
  EXPECT_EQ(requests("/user/ticket/fetch"), reads + 1);  // the ticket was fetched again
  const Json close = Json::parse(panel.log().last("/user/ticket/close")->body);
  // V2Board is sent the id as a number, XBoard as a string.
  EXPECT_EQ(close.at("id"), v2 ? Json(id) : Json(std::to_string(id)));

  // Replies: blanks do nothing; a refused reply keeps the text; a sent one clears it.
  const int open = panel.addTicket("a@b.c", {{"subject", "t"}, {"level", 1}, {"status", 0}});
  // A second ticket, because the first one is closed by now.
  TicketDetailPageModel replying(container, open, clock);
  int scrolls = 0;
  QObject::connect(&replying, &TicketDetailPageModel::scrollToEndRequested, [&] { ++scrolls; });
  replying.setReplyText(QStringLiteral("   "));
  awaitTask(replying.sendReplyNow());
  EXPECT_EQ(requests("/user/ticket/reply"), 0u);
  // The spaces around the text are to be cut before sending, as the body check below shows.
  replying.setReplyText(QStringLiteral("  more info  "));
  panel.setFault("/user/ticket/reply", Fault::text(200, R"({"data":false})").once());
  awaitTask(replying.sendReplyNow());
  // The endpoint reports true once the request succeeded.
  EXPECT_EQ(replying.replyText(), QString());
  // One scroll for one sent reply; the blank attempt before must not have asked for one.
  EXPECT_EQ(scrolls, 1);
  EXPECT_FALSE(replying.sending());
  EXPECT_EQ(Json::parse(panel.log().last("/user/ticket/reply")->body),
            (Json{{"id", open}, {"message", "more info"}}));
  replying.setReplyText(QStringLiteral("again"));
  // Here success is false, which makes the reply fail, unlike the answer above whose data alone
  // was false. The text stays so the user can send it again.
  panel.setFault("/user/ticket/reply",
                 Fault::text(200, R"({"success":false,"message":"工单已关闭"})").once());
  awaitTask(replying.sendReplyNow());
  EXPECT_EQ(replying.replyText(), QStringLiteral("again"));
  EXPECT_EQ(toasts.seen.back().text, QStringLiteral("Reply failed: 工单已关闭"));
  EXPECT_FALSE(replying.sending());
}

// The container goes (the client quits) while the panel is still closing the ticket: the answer
// touches nothing of the container, and the page says nothing.
TEST_P(PanelDataTest, ATicketClosingWhenItsContainerWentStopsThere) {
  const int id = panel.addTicket("a@b.c", {{"subject", "s"}, {"level", 1}, {"status", 0}});
  VirtualClock clock;
  // Separate from the fixture's container, so it can be destroyed while panel, SDK and services go
  // on.
  auto leaving = std::make_unique<state::Container>();
  PanelServices* s = services.get();
  leaving->holder(boardSdkProvider)
      .set(PanelSdkHandle{[s]() -> QCoro::Task<PanelServices*> { co_return s; }, 1});
  TicketDetailPageModel page(*leaving, id, clock);
  // The delay leaves room to notice the request and destroy the container before the answer comes.
  panel.setFault("/user/ticket/close", Fault::delayed(std::chrono::milliseconds(1500)).once());
  // The page is passed as a parameter because coroutine parameters are copied into the frame; a
  // capture would go with the temporary lambda at the end of this statement.
  auto closing = startTask<bool>([](TicketDetailPageModel* p) -> QCoro::Task<bool> {
    co_await p->closeTicketNow();
    co_return true;
  }(&page));
  // The request is out (the panel is holding its answer back) before the container goes.
  vusk::test::waitUntil([&] { return panel.peakConcurrent("/user/ticket/close") >= 1; }, 5000);
  // Together with the next check this proves the moment: the request has reached the panel and the
  // page's task is still waiting.
  ASSERT_EQ(panel.peakConcurrent("/user/ticket/close"), 1);
  ASSERT_FALSE(closing->done);
  leaving.reset();
  // The task must still end by itself, with neither an exception nor an endless wait.
  EXPECT_TRUE(awaitTask(resultOf<bool>(closing)));
  EXPECT_EQ(requests("/user/ticket/close"), 1u);
  // The page stays open in its own eyes, since the result is dropped once the container is gone.
  EXPECT_FALSE(page.closed());
  EXPECT_TRUE(toasts.seen.empty());
}

TEST_P(PanelDataTest, ListRefreshFetchesAgainAndFinishesThePulseWhenShown) {
  VirtualClock clock;
  // The factory returns a plain pointer, which the test takes over here.
  std::unique_ptr<ListPageModel> page(makeOrdersPage(container, clock));
  // Fills the holder first, so the one request counted below is the reload and not the first
  // fetch.
  awaitTask(state::readAsync(container, getOrdersProvider));
  const size_t before = requests("/user/order/fetch");
  // The pulse waits on the virtual clock, so the clock is handed over to be moved; awaiting the
  // task alone would leave the pulse standing.
  awaitTask(page->refreshNow(), clock, Millis(3600000), Millis(16));
  EXPECT_EQ(requests("/user/order/fetch"), before + 1);
  EXPECT_EQ(page->pulse().cycles(), 1);
  EXPECT_EQ(page->refreshPulse(), 0.0);

  // A failing reload is swallowed; a page no longer shown leaves its pulse alone.
  std::unique_ptr<ListPageModel> tickets(makeTicketListPage(container, clock));
  panel.setFault("/user/ticket/fetch",
                 Fault::text(200, R"({"success":false,"message":"boom"})").once());
  // Set before the refresh. The reload is still sent, as the count below shows, but the pulse does
  // not run.
  tickets->setShown(false);
  awaitTask(tickets->refreshNow(), clock, Millis(3600000), Millis(16));
  EXPECT_EQ(tickets->pulse().cycles(), 0);
  EXPECT_EQ(requests("/user/ticket/fetch"), 1u);
}

// Runs the fixture's tests once per flavour, with the flavour in the test name.
INSTANTIATE_TEST_SUITE_P(Flavours, PanelDataTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) {
                           return info.param == testbed::Flavour::V2Board ? std::string("V2Board")
                                                                          : std::string("XBoard");
                         });

// The pulse alone, on the virtual clock: the rest of 700 ms from where it stands.
TEST(RefreshPulse, RunsTheRestOfItsCycleThenStartsOver) {
  VirtualClock clock;
  RefreshPulse pulse(clock);
  std::vector<double> seen;
  QObject::connect(&pulse, &RefreshPulse::valueChanged, [&] { seen.push_back(pulse.value()); });
  // Kept in a variable, not awaited yet: the run has to be under way while the clock is moved by
  // hand.
  auto task = pulse.finish();
  clock.advance(Millis(352));
  // About 0.503 is expected. The tolerance of 0.03 is 21 ms of the 700, room for a value that was
  // last updated at the frame before.
  EXPECT_NEAR(pulse.value(), 352.0 / 700.0, 0.03);
  // 352 + 348 = 700, the end of the cycle.
  clock.advance(Millis(348));
  awaitTask(std::move(task));
  EXPECT_EQ(pulse.value(), 0.0);
  EXPECT_EQ(pulse.cycles(), 1);
  // Also guards the index below, which would wrap round on fewer than two values.
  ASSERT_GE(seen.size(), 3u);
  // The last two values are 1.0 and then 0.0: the full turn is shown before the pulse starts over.
  EXPECT_EQ(seen[seen.size() - 2], 1.0);

  // A reset during the run stops it: no cycle is counted.
  auto stopped = pulse.finish();
  clock.advance(Millis(100));
  pulse.reset();
  // A whole cycle's time passes after the reset. A run that was merely paused would finish in it
  // and count a second cycle.
  clock.advance(Millis(700));
  EXPECT_EQ(pulse.value(), 0.0);
  EXPECT_EQ(pulse.cycles(), 1);
}

// A pulse that goes in the middle of its run ends the run with it: nothing stays suspended on a
// clock that may never move again.
TEST(RefreshPulse, APulseThatGoesMidRunEndsItsFinish) {
  VirtualClock clock;
  auto pulse = std::make_unique<RefreshPulse>(clock);
  // The started task is held apart from the pulse, so its state can still be looked at after the
  // pulse is gone.
  auto finishing = startTask(pulse->finish());
  clock.advance(Millis(100));
  ASSERT_FALSE(finishing->done);
  // This resets the pointer and so destroys the pulse, unlike the reset of the pulse itself in the
  // test above.
  pulse.reset();
  // Done at once, without the clock or the event loop moving, and without an error: the waiting
  // side simply resumes.
  EXPECT_TRUE(finishing->done);
  EXPECT_FALSE(finishing->error);
  EXPECT_EQ(clock.pendingTimers(), 0u) << "its frame timer is cancelled";
}

// A holder whose run answers only when the test lets it.
std::shared_ptr<Gate>& heldAnswer() {
  // A static, because the holder's definition below is shared and takes no argument through which
  // a test could pass its gate. Tests put in a fresh gate before the read and clear it afterwards.
  static std::shared_ptr<Gate> gate;
  return gate;
}
const state::AsyncDef<int> heldValue(QStringLiteral("heldValueForTest"),
                                     [](state::Ref&) -> state::AsyncJob<int> {
                                       return []() -> QCoro::Task<int> {
                                         // The run keeps its own share, so the gate outlives
                                         // heldAnswer().reset() while a run is suspended on it.
                                         std::shared_ptr<Gate> gate = heldAnswer();
                                         co_await Gate::wait(gate);
                                         co_return 7;
                                       };
                                     });

// A read still waiting when its container goes (the client exiting) fails then instead of
// waiting for ever; the run's late answer goes nowhere.
TEST(AsyncHolderRead, AReadStillWaitingWhenItsContainerGoesFails) {
  heldAnswer() = std::make_shared<Gate>();
  auto container = std::make_unique<state::Container>();
  auto read = startTask<int>(state::readAsync(*container, heldValue));
  // Gives the run time to reach the gate, so the read is really waiting when the container goes.
  settle();
  ASSERT_FALSE(read->done) << "the run waits for its answer";
  container.reset();
  // Checked without turning the event loop, so the container's destruction itself must have failed
  // the read.
  ASSERT_TRUE(read->done);
  EXPECT_TRUE(read->error);
  // Opens the gate after the container is gone: the run's 7 then has no holder to go to and must
  // do no harm.
  heldAnswer()->open();
  heldAnswer().reset();

  // With the container alive the read waits for the answer and gets it.
  heldAnswer() = std::make_shared<Gate>();
  // The counterpart with a container that stays, which shows that the failure above came from its
  // destruction and not from the waiting.
  state::Container kept;
  auto answered = startTask<int>(state::readAsync(kept, heldValue));
  settle();
  ASSERT_FALSE(answered->done);
  heldAnswer()->open();
  // The answer passes from the gate through the holder to the read, which may need the event loop.
  settle();
  ASSERT_TRUE(answered->done);
  EXPECT_EQ(answered->value, 7);
  heldAnswer().reset();
}

}  // namespace
}  // namespace vusk::panel_api
