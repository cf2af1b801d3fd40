// The root listeners over a signed-in account on the stand-in panel (both flavours) and the
// stand-in core started by the account's import, all on the virtual clock: a plan that turns
// bad while connected disconnects once with the block dialog, "no plan" asks the panel first,
// the status order and the zero traffic total, the one "Login Expired" dialog, and the
// first-frame work.

#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>
#include <QGuiApplication>
#include <QQmlEngine>
#include <deque>
#include <vector>

#include "account_session_fixture.h"
#include "core/check_ip_service.h"
#include "foundation/gate.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/commerce/plans.h"
#include "shell/composition/guard_block_dialog.h"
#include "shell/listeners/root_listeners.h"
#include "support/log_capture.h"
#include "support/qml_load.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;
using panel_api::AccountSessionTest;
using panel_api::kAccountEmail;
using panel_api::kTokenExpired;

struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

struct AlwaysReachable final : NetworkReachability {
  QCoro::Task<bool> isNetworkReachable() override { co_return true; }
};

// The session end as the expiry reaches it: records the call and publishes the signed-out
// record, as the real one does when it ends.
struct RecordingSessionEnd final : panel_api::SessionEnd {
  state::Container* container = nullptr;
  int calls = 0;
  QCoro::Task<void> endSession(panel_api::EndSessionOptions) override {
    ++calls;
    auto notifier = container->read(panel_api::accountProvider).notifier;
    notifier->bumpSessionGeneration();
    notifier->replaceState(panel_api::AccountState{});
    co_return;
  }
  QCoro::Task<void> signOutAtPanel() override { co_return; }
};

// The root navigator: records each dialog and pops it when its model asks to close.
class RecordingNavigator final : public RootNavigator {
 public:
  struct Shown {
    DialogContent content;
    bool barrierDismissible;
  };
  std::vector<Shown> shown;

  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override {
    shown.push_back({content, barrierDismissible});
    auto* model = qobject_cast<TokenExpiredDialogModel*>(
        content.properties.value(QStringLiteral("model")).value<QObject*>());
    if (model) {
      auto closed = qCoro(model, &TokenExpiredDialogModel::closeRequested);
      co_await std::move(closed);
    }
    co_return std::nullopt;
  }
};

// The root navigator of the plan guard's block dialog: each dialog stays up until the test
// answers it, as a user would.
class HoldingNavigator final : public RootNavigator {
 public:
  struct Shown {
    DialogContent content;
    bool barrierDismissible;
    std::shared_ptr<Gate> closed = std::make_shared<Gate>();
    std::optional<QVariant> answer;
  };
  std::vector<std::shared_ptr<Shown>> shown;

  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override {
    auto entry = std::make_shared<Shown>();
    entry->content = std::move(content);
    entry->barrierDismissible = barrierDismissible;
    shown.push_back(entry);
    co_await Gate::wait(entry->closed);
    co_return entry->answer;
  }
  // The user presses a button of the latest dialog (none: taps outside it).
  void answer(std::optional<bool> pressed) {
    ASSERT_FALSE(shown.empty());
    if (pressed) shown.back()->answer = QVariant(*pressed);
    shown.back()->closed->open();
  }
  QString property(const char* name) const {
    return shown.back()->content.properties.value(QString::fromLatin1(name)).toString();
  }
  // The labels of the latest dialog's buttons, in order.
  QStringList buttons() const {
    QStringList labels;
    for (const QVariant& a :
         shown.back()->content.properties.value(QStringLiteral("actions")).toList())
      labels << a.toMap().value(QStringLiteral("label")).toString();
    return labels;
  }
};

// Where the renew opens the purchase: the plan page pushed, or a route.
struct RecordingPurchase final : panel_api::PurchaseContext {
  std::vector<std::pair<std::int64_t, std::optional<QString>>> pushed;
  std::vector<QString> routes;
  bool mounted() const override { return true; }
  void pushPlanPurchasePage(const DomainPlan& plan, const std::optional<QString>& period) override {
    pushed.emplace_back(plan.id, period);
  }
  void routeTo(const QString& location) override { routes.push_back(location); }
};

class RootListenersTest : public AccountSessionTest {
 protected:
  void TearDown() override {
    if (root) {
      drainFrames();
      if (auto* d = root->tokenDialog()) d->requestClose();
      settleWork(root->started());
      settleWork(root->subscriptionWatch().started());
      if (root->resumeRefresh()) settleWork(root->resumeRefresh()->startedWork());
    }
    // A block dialog still up lets go of its presenting task.
    while (!holding.shown.empty() && !holding.shown.back()->closed->isOpen())
      holding.answer(std::nullopt);
    root.reset();
    checkIp.reset();
    guard.reset();
    blockDialog.reset();
    AccountSessionTest::TearDown();
    // The session these cases start (its run time) is not a later test's.
    globalAppState() = GlobalAppState{};
  }

  // Signed in with the account's records loaded; `withCore`: the account's import ran, which
  // starts the stand-in core, and a session runs over it.
  // `realDialog`: the guard shows the app's block dialog (on the holding navigator, its renew
  // over the recording purchase) instead of recording the status.
  void startRoot(bool withCore, bool realDialog = false) {
    test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = withCore}));
    settle();
    ASSERT_TRUE(account().subscription);
    if (withCore) {
      ASSERT_GE(core->applies, 1);
      ASSERT_NE(core->source()(), nullptr) << "the stand-in core runs";
      setAppStateField(*container, &AppState::runTime, std::optional<std::int64_t>(1000));
    }
    GuardHooks hooks;
    hooks.isConnected = [this] { return core->source()() != nullptr; };
    hooks.disconnect = [this]() -> QCoro::Task<void> {
      ++disconnects;
      core->stop();
      setAppStateField(*container, &AppState::runTime, std::optional<std::int64_t>());
      co_return;
    };
    hooks.showBlockedDialog = [this](SubscriptionStatusType status) {
      blockDialogs.push_back(status);
      return true;
    };
    if (realDialog) {
      blockDialog = std::make_unique<GuardBlockDialog>(*container, [this] { return &holding; });
      blockDialog->setPurchase(&purchase);
      hooks.showBlockedDialog = [this](SubscriptionStatusType status) {
        return blockDialog->show(status);
      };
    }
    hooks.refreshViaPool = []() -> QCoro::Task<void> { co_return; };
    guard = std::make_unique<SubscriptionGuardService>(clock, importer, hooks);
    CheckIpDeps deps;
    deps.clock = &clock;
    deps.container = container.get();
    deps.network = &network;
    deps.debouncer = &debouncer;
    checkIp = std::make_unique<CheckIpService>(std::move(deps));
    sessionEnd.container = container.get();

    RootListenersDeps d;
    d.container = container.get();
    d.guard = guard.get();
    d.refresher = refresh.get();
    d.checkIp = checkIp.get();
    d.autoLatency = latency.get();
    d.tokenExpiry = &tokenExpiry;
    d.refreshNotices = [this]() -> QCoro::Task<void> {
      ++noticeRefreshes;
      co_return;
    };
    d.clock = &clock;
    RootScreen screen;
    screen.afterNextFrame = [this](std::function<void()> fn) { frames.push_back(std::move(fn)); };
    screen.isMounted = [this] { return mounted; };
    screen.rebuild = [this] { ++rebuilds; };
    screen.routeTo = [this](const QString& to) { routes.push_back(to); };
    screen.navigator = &navigator;
    root = std::make_unique<RootListenersState>(std::move(d), std::move(screen));
    root->start();
  }

  // Draws frames until no callback waits for one.
  void drainFrames() {
    while (!frames.empty()) {
      auto fn = std::move(frames.front());
      frames.pop_front();
      fn();
    }
  }
  // The panel's record changes; the account refresh brings it into the subscription holder.
  void panelRecordChanges() {
    test::awaitTask(refresh->refreshAccountData({.silent = true, .reimportProfile = false}));
    settle();
  }
  // Runs the event loop (the panel answers in real time) until the work has ended.
  void settleWork(panel_api::StartedWork& work) {
    EXPECT_TRUE(waitFor([&] {
      clock.advance(1ms);
      return work.running() == 0;
    }));
    settleNow();
  }
  void settleWatch() { settleWork(root->subscriptionWatch().started()); }
  static std::int64_t epochSeconds(const QDateTime& t) { return t.toSecsSinceEpoch(); }

  Debouncer debouncer{clock};
  AlwaysReachable network;
  NoImports importer;
  RecordingSessionEnd sessionEnd;
  panel_api::TokenExpiry tokenExpiry{sessionEnd};
  RecordingNavigator navigator;
  HoldingNavigator holding;
  RecordingPurchase purchase;
  std::unique_ptr<GuardBlockDialog> blockDialog;
  std::unique_ptr<SubscriptionGuardService> guard;
  std::unique_ptr<CheckIpService> checkIp;
  std::unique_ptr<RootListenersState> root;
  std::deque<std::function<void()>> frames;
  bool mounted = true;
  int rebuilds = 0;
  int disconnects = 0;
  int noticeRefreshes = 0;
  std::vector<SubscriptionStatusType> blockDialogs;
  std::vector<QString> routes;
};

TEST_P(RootListenersTest, AConnectedPlanThatExpiresDisconnectsOnceWithTheBlockDialog) {
  startRoot(true);
  ASSERT_TRUE(guard->running()) << "a session ran at start";
  drainFrames();
  settleWork(root->started());
  // A first record while valid: the watch now knows the status.
  panel.setUsage(kAccountEmail, 1, 0, 100LL << 30, epochSeconds(clock.now()) + 86400);
  panelRecordChanges();
  ASSERT_EQ(root->subscriptionWatch().lastStatus(), SubscriptionStatusType::valid);
  test::LogCapture logs;

  panel.setUsage(kAccountEmail, 2, 0, 100LL << 30, epochSeconds(clock.now()) - 3600);
  panelRecordChanges();
  settleWatch();
  EXPECT_EQ(logs.count(QStringLiteral("订阅状态恶化 → 自动断开 VPN")), 1)
      << logs.joined().toStdString();
  EXPECT_EQ(logs.count(QStringLiteral("订阅状态切换: SubscriptionStatusType.valid → "
                                      "SubscriptionStatusType.expired")),
            1);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(core->source()(), nullptr) << "the stand-in core was stopped";
  EXPECT_EQ(blockDialogs, std::vector{SubscriptionStatusType::expired});
  EXPECT_FALSE(guard->running());
  EXPECT_EQ(root->subscriptionWatch().lastStatus(), SubscriptionStatusType::expired);

  // A later record while disconnected does nothing more: the guard has stopped.
  panel.setUsage(kAccountEmail, 1, 0, 100LL << 30, epochSeconds(clock.now()) - 1800);
  panelRecordChanges();
  settleWatch();
  EXPECT_EQ(logs.count(QStringLiteral("订阅状态恶化 → 自动断开 VPN")), 1);
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(blockDialogs.size(), 1u);
}

// Expired, used up and suspended while connected, each after a reconnect: one disconnect and
// one block dialog with its texts; a second bad answer (another record, a blocked connect) shows
// no second one; its button renews the user's plan (the traffic reset for a plan that ran out)
// or, suspended, only closes.
TEST_P(RootListenersTest, APlanThatTurnsBadShowsOneBlockDialogWhoseButtonRenews) {
  struct Case {
    const char* name;
    SubscriptionStatusType status;
    bool banned;
    std::int64_t used, expiresIn;
    const char* title;
    const char* content;
    const char* confirm;
    bool cancel;
    std::vector<std::pair<std::int64_t, std::optional<QString>>> renewed;
  };
  // clang-format off
  const std::vector<Case> cases{
      {"expired", SubscriptionStatusType::expired, false, 1, -3600,
       "Subscription expired", "Please renew to continue using", "Renew plan", true,
       {{1, std::nullopt}}},
      {"used up", SubscriptionStatusType::exhausted, false, 200LL << 30, 86400,
       "Traffic exhausted",
       "Plan traffic has been used up, please purchase more traffic or upgrade plan",
       "Purchase traffic", true, {{1, panel_api::kResetPricePeriod}}},
      {"suspended", SubscriptionStatusType::banned, true, 2, 86400,
       "Account suspended", "Your account has been suspended, please contact support",
       "Confirm", false, {}},
  };
  // clang-format on

  startRoot(true, true);
  drainFrames();
  settleWork(root->started());
  const std::int64_t total = 100LL << 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A valid plan and a new connection.
    panel.setBanned(kAccountEmail, false);
    panel.setUsage(kAccountEmail, 1, 0, total, epochSeconds(clock.now()) + 86400);
    panelRecordChanges();
    settleWatch();
    test::awaitTask(core->applyProfileNow(false));
    setAppStateField(*container, &AppState::runTime, std::optional<std::int64_t>(1000));
    guard->startSubscriptionGuard();
    const int disconnectsBefore = disconnects;
    const std::size_t dialogsBefore = holding.shown.size();
    purchase.pushed.clear();

    // The user record first: the watch reads it when the subscription record arrives.
    panel.setBanned(kAccountEmail, c.banned);
    panelRecordChanges();
    panel.setUsage(kAccountEmail, c.used, 0, total, epochSeconds(clock.now()) + c.expiresIn);
    panelRecordChanges();
    settleWatch();
    EXPECT_EQ(disconnects, disconnectsBefore + 1);
    EXPECT_EQ(core->source()(), nullptr) << "the stand-in core was stopped";
    ASSERT_EQ(holding.shown.size(), dialogsBefore + 1);
    EXPECT_EQ(holding.shown.back()->content.kind, QStringLiteral("confirm"));
    EXPECT_EQ(holding.property("title"), QString::fromUtf8(c.title));
    EXPECT_EQ(holding.property("content"), QString::fromUtf8(c.content));
    QStringList buttons;
    if (c.cancel) buttons << QStringLiteral("Cancel");
    buttons << QString::fromUtf8(c.confirm);
    EXPECT_EQ(holding.buttons(), buttons);
    EXPECT_TRUE(blockDialog->isOpen());

    // A second bad answer while it is up: another record, and a connect the guard blocks.
    panelRecordChanges();
    settleWatch();
    guard->showGuardBlockDialog({.status = c.status, .title = QStringLiteral("blocked")});
    settle();
    EXPECT_EQ(holding.shown.size(), dialogsBefore + 1) << "no second dialog";
    EXPECT_EQ(disconnects, disconnectsBefore + 1);

    holding.answer(true);
    EXPECT_TRUE(waitFor([&] { return purchase.pushed.size() == c.renewed.size(); }));
    settle();
    EXPECT_EQ(purchase.pushed, c.renewed);
    EXPECT_TRUE(purchase.routes.empty());
    EXPECT_FALSE(blockDialog->isOpen());
  }
  // Cancelled, the renew opens nothing; the status with no dialog shows none.
  test::awaitTask(core->applyProfileNow(false));
  setAppStateField(*container, &AppState::runTime, std::optional<std::int64_t>(1000));
  guard->startSubscriptionGuard();
  panel.setBanned(kAccountEmail, false);
  panel.setUsage(kAccountEmail, 1, 0, total, epochSeconds(clock.now()) - 60);
  panelRecordChanges();
  settleWatch();
  holding.answer(false);
  settle();
  EXPECT_TRUE(purchase.pushed.empty());
  EXPECT_FALSE(blockDialog->show(SubscriptionStatusType::valid));
  EXPECT_FALSE(blockDialog->show(SubscriptionStatusType::notLoggedIn));
}

// Without a screen to show it on, the dialog counts as not shown (the guard then toasts).
TEST(GuardBlockDialogTest, NoNavigatorShowsNothing) {
  state::Container container;
  GuardBlockDialog dialog(container, [] { return static_cast<RootNavigator*>(nullptr); });
  EXPECT_FALSE(dialog.show(SubscriptionStatusType::expired));
  EXPECT_FALSE(dialog.isOpen());
}

// Back in the foreground (the application's state turns active), signed in: one silent read of
// the user and of the subscription; a second return within 5 minutes reads nothing, one after
// them reads again; other states and a signed-out account read nothing.
TEST_P(RootListenersTest, ComingBackToTheForegroundRefreshesTheAccountOncePerFiveMinutes) {
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  ASSERT_NE(app, nullptr);
  startRoot(false);
  drainFrames();
  settleWork(root->started());
  ASSERT_NE(root->resumeRefresh(), nullptr);
  const auto reads = [this] {
    return std::pair{requests("/user/info"), requests("/user/getSubscribe")};
  };
  const auto resume = [&] {
    emit app->applicationStateChanged(Qt::ApplicationInactive);
    emit app->applicationStateChanged(Qt::ApplicationActive);
    settleWork(root->resumeRefresh()->startedWork());
    settle();
  };
  auto before = reads();
  const bool loadingBefore = account().isLoading;
  resume();
  EXPECT_EQ(reads(), std::pair(before.first + 1, before.second + 1));
  EXPECT_EQ(account().isLoading, loadingBefore) << "silent: no loading state";

  clock.advance(std::chrono::minutes(4));
  before = reads();
  resume();
  EXPECT_EQ(reads(), before) << "within 5 minutes of the last";

  clock.advance(std::chrono::minutes(1));
  emit app->applicationStateChanged(Qt::ApplicationHidden);
  settle();
  EXPECT_EQ(reads(), before) << "only a return to the foreground";
  resume();
  EXPECT_EQ(reads(), std::pair(before.first + 1, before.second + 1));

  // Gone from the screen, or signed out: nothing.
  clock.advance(std::chrono::minutes(6));
  before = reads();
  mounted = false;
  resume();
  mounted = true;
  EXPECT_EQ(reads(), before);
  notifierPtr()->replaceState(panel_api::AccountState{});
  resume();
  EXPECT_EQ(reads(), before);
}

TEST_P(RootListenersTest, NoPlanWhileConnectedAsksThePanelBeforeDisconnecting) {
  startRoot(true);
  drainFrames();
  const std::size_t before = requests("/user/getSubscribe");
  auto record = *container->read(board::domainSubscriptionProvider);
  record.planId = 0;
  container->holder(board::domainSubscriptionProvider).set(record);
  EXPECT_EQ(root->subscriptionWatch().lastStatus(), SubscriptionStatusType::noSubscription);
  EXPECT_EQ(disconnects, 0) << "no disconnect before the panel has answered";
  settleWatch();
  settle();
  EXPECT_GE(requests("/user/getSubscribe"), before + 1) << "the panel was asked";
  // The panel still has the plan: the connection stays.
  EXPECT_EQ(disconnects, 0);
  EXPECT_TRUE(blockDialogs.empty());
}

TEST_P(RootListenersTest, StatusOrderAndTheZeroTrafficTotal) {
  struct Case {
    const char* name;
    bool banned;
    std::int64_t used, total, expiresIn;
    SubscriptionStatusType want;
  };
  const std::vector<Case> cases{
      {"banned before expired", true, 0, 100, -3600, SubscriptionStatusType::banned},
      {"a total of 0 is never used up", false, 1LL << 40, 0, 86400, SubscriptionStatusType::valid},
      {"used up", false, 200, 100, 86400, SubscriptionStatusType::exhausted},
      {"expired before used up", false, 200, 100, -3600, SubscriptionStatusType::expired},
  };
  startRoot(false);
  drainFrames();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The user record first: the watch reads it when the subscription record arrives.
    panel.setBanned(kAccountEmail, c.banned);
    panelRecordChanges();
    panel.setUsage(kAccountEmail, c.used, 0, c.total, epochSeconds(clock.now()) + c.expiresIn);
    panelRecordChanges();
    EXPECT_EQ(root->subscriptionWatch().lastStatus(), c.want);
  }
  EXPECT_EQ(disconnects, 0) << "no session ran: the guard never started";
}

TEST_P(RootListenersTest, FirstFrameWorkRunsOnceAndActivatesTheLatencyService) {
  latency->deactivate(*container);
  startRoot(false);
  EXPECT_FALSE(root->firstFrameDone());
  test::LogCapture logs;
  drainFrames();
  EXPECT_TRUE(root->firstFrameDone());
  EXPECT_TRUE(root->rebuiltAfterFirstFrame());
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(noticeRefreshes, 1);
  EXPECT_TRUE(latency->active());
  EXPECT_EQ(logs.count(QStringLiteral("自动延迟测试服务已启动")), 1);
  // Again with the same container: skipped; with another one: the reference moves.
  activateAutoDelayService(*latency, *container);
  state::Container other;
  activateAutoDelayService(*latency, other);
  EXPECT_EQ(latency->container(), &other);
  latency->activate(*container);
}

TEST_P(RootListenersTest, TwoTokenExpiredStatesWhileTheDialogIsOpenShowOneDialog) {
  startRoot(false);
  drainFrames();
  auto notifier = notifierPtr();
  notifier->publish({.errorMessage = kTokenExpired});
  EXPECT_TRUE(navigator.shown.empty()) << "the dialog waits for the next frame";
  drainFrames();
  ASSERT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(navigator.shown[0].content.kind, kTokenExpiredDialogKind);
  EXPECT_FALSE(navigator.shown[0].barrierDismissible);
  ASSERT_TRUE(root->tokenDialogShown());

  // The marker changes and comes back while the dialog is open.
  notifier->publish({.errorMessage = QStringLiteral("other")});
  notifier->publish({.errorMessage = kTokenExpired});
  drainFrames();
  EXPECT_EQ(navigator.shown.size(), 1u);

  // The button: closes, clears the marker, ends the session once and routes to sign-in.
  root->tokenDialog()->relogin();
  settleWork(root->started());
  EXPECT_FALSE(root->tokenDialogShown());
  EXPECT_FALSE(root->tokenDialogRequested());
  EXPECT_EQ(sessionEnd.calls, 1);
  EXPECT_EQ(routes, std::vector{panel_api::kLoginRoute});
}

TEST_P(RootListenersTest, NoDialogWhenTheRootIsGoneByTheNextFrame) {
  startRoot(false);
  drainFrames();
  notifierPtr()->publish({.errorMessage = kTokenExpired});
  mounted = false;
  drainFrames();
  EXPECT_TRUE(navigator.shown.empty());
  EXPECT_FALSE(root->tokenDialogRequested());
}

INSTANTIATE_TEST_SUITE_P(Flavours, RootListenersTest,
                         ::testing::Values(testbed::Flavour::XBoard, testbed::Flavour::V2Board),
                         [](const auto& info) { return std::string(toString(info.param)); });

// The dialog's view loads offscreen over its model without a QML warning and shows its texts.
TEST(TokenExpiredDialogView, LoadsCleanInLightAndDarkMode) {
  for (bool dark : {false, true}) {
    TokenExpiredDialogModel model(dark);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r =
        test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/TokenExpiredDialog.qml")),
                      {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}});
    ASSERT_TRUE(r.object);
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join("\n").toStdString();
    auto* title = r.object->findChild<QObject*>(QStringLiteral("title"));
    auto* button = r.object->findChild<QObject*>(QStringLiteral("relogin"));
    ASSERT_TRUE(title && button);
    EXPECT_EQ(title->property("text").toString(), model.title());
    EXPECT_EQ(button->property("text").toString(), model.reloginText());
    int relogins = 0;
    QObject::connect(&model, &TokenExpiredDialogModel::reloginRequested, [&] { ++relogins; });
    QMetaObject::invokeMethod(button, "clicked");
    EXPECT_EQ(relogins, 1);
  }
}

}  // namespace
}  // namespace vusk::shell
