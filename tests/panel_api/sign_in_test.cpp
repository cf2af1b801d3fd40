// Signing in against the stand-in panel in both flavours, on the virtual clock: the whole road
// from the login request to the published account and the background import, the single flight,
// the release of the flags and marks after every outcome, the retries of the user and
// subscription load, the panel's refusal of the new session, the switch of the panel line, and
// the clean-up left over from an expired session.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <filesystem>

#include "foundation/error_text.h"
#include "core/controller_seams.h"
#include "core/core_session.h"
#include "foundation/clock.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "models/exceptions.h"
#include "net/download_backoff.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/build_constants.h"
#include "panel/panel_http.h"
#include "panel/panel_startup.h"
#include "panel/remote_config_refresh.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/login_diagnostics.h"
#include "panel_api/account/login_errors.h"
#include "panel_api/account/sign_in.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "subscription/logged_out_bootstrap.h"
#include "subscription/subscribe_url_pool.h"
#include "support/await.h"
#include "support/free_port.h"
#include "support/issue_capture.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

using testbed::Fault;
using testbed::Flavour;

QString q(const std::string& s) { return QString::fromStdString(s); }

template <class E>
bool holds(std::exception_ptr error) {
  return exceptionHolds<E>(error);
}

const std::string kEmail = "ada@example.com";
// A string that turns up nowhere else, so a search of the log for it can match nothing but a
// leaked password.
const std::string kPassword = "Pw-7f3a91c2-secret";

// Runs the event loop and moves the virtual clock 10 ms per real millisecond until the task
// ends, so that the request limits (10 s, 30 s) pass in seconds while loopback answers arrive
// long before them.
template <class T>
T drive(QCoro::Task<T> task, VirtualClock& clock) {
  // The 90 s bound is real time and stops a task that hangs. Each round sleeps about 1 ms and adds
  // 10 ms to the virtual clock, so a 10 s request limit needs 1000 rounds and a 30 s one 3000,
  // which stays well inside the bound.
  return vusk::test::detail::finish<T>(std::move(task), std::chrono::seconds(90), [&] {
    // Sockets and queued continuations get their turn before the clock moves, so an answer that
    // has already arrived is handled ahead of the timeout that the next step might reach.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(1000);
    clock.advance(Millis(10));
    return true;
  });
}

// Lets the loop and the clock run for a while (work started without being awaited).
void settle(VirtualClock& clock, Millis span = Millis(500)) {
  // The default span of 500 ms makes 50 rounds. The span is virtual time: network work gets just
  // the short real time these rounds take, so a test that expects more background work passes a
  // larger span.
  for (Millis passed{0}; passed < span; passed += Millis(10)) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(500);
    clock.advance(Millis(10));
  }
}

// The process log while it lives, each line with the virtual time it was written at.
class TimedLog {
 public:
  struct Line {
    Millis at;
    QString text;
  };
  // The recorder keeps a plain pointer to this object and a reference to the clock. A test
  // therefore creates its log after the world whose clock it reads and lets it go before that
  // world is replaced.
  explicit TimedLog(const Clock& clock) {
    setProcessLogger(std::make_unique<Recorder>(this, clock));
  }
  // Putting a console logger back destroys the recorder, so a line written after the test body,
  // for example while the world is torn down, does not reach a log that is gone.
  ~TimedLog() { setProcessLogger(std::make_unique<ConsoleLogger>(LogLevel::info)); }
  // A copy would not be the object the installed recorder writes to, and its destructor would take
  // the recorder away from the first one.
  TimedLog(const TimedLog&) = delete;
  TimedLog& operator=(const TimedLog&) = delete;

  // Counts lines, not occurrences: a line that holds the needle twice adds one. The needle is also
  // looked for in the error text that the recorder appends.
  int count(const QString& needle) const {
    int n = 0;
    for (const Line& l : lines)
      if (l.text.contains(needle)) ++n;
    return n;
  }
  // Gives the time of the first matching line. Where attempts repeat, the needle has to carry the
  // attempt number, or a later attempt would yield the time of the first.
  std::optional<Millis> at(const QString& needle) const {
    for (const Line& l : lines)
      if (l.text.contains(needle)) return l.at;
    return std::nullopt;
  }
  bool anyContains(const QString& needle) const { return count(needle) > 0; }
  void clear() { lines.clear(); }
  std::vector<Line> lines;

 private:
  struct Recorder : Logger {
    Recorder(TimedLog* o, const Clock& c) : owner(o), clock(c) {}
    void add(const QString& m, const OptError& e) {
      // Joins the error's text to the message behind " | ", so that one search covers both. The
      // secrecy checks depend on this, since a password or token inside an error text is then
      // found too.
      owner->lines.push_back({clock.monotonic(), e ? m + QStringLiteral(" | ") + e->text : m});
    }
    void debug(const QString& m) override { add(m, std::nullopt); }
    void info(const QString& m) override { add(m, std::nullopt); }
    void warn(const QString& m, const OptError& e) override { add(m, e); }
    void error(const QString& m, const OptError& e, const OptStack&) override { add(m, e); }
    TimedLog* owner;
    const Clock& clock;
  };
};

// ---- the fakes of what comes later in the build order ------------------------------------------

// The session end of a later part: records its calls; the panel sign-out clears the token as the
// real one does after the panel's answer.
class FakeSessionEnd : public SessionEnd {
 public:
  // Records the options and does nothing else, so a test can see which kind of end was asked for
  // while the session itself stays as it was.
  QCoro::Task<void> endSession(EndSessionOptions options) override {
    ends.push_back(options);
    co_return;
  }
  QCoro::Task<void> signOutAtPanel() override {
    ++signOuts;
    // The token manager is that of the process-wide SDK, the same one World::storedToken() reads,
    // so a test sees the token gone after this call.
    auto tokens = board::boardSdk().tokenManager();
    co_await tokens->clearToken();
  }
  std::vector<EndSessionOptions> ends;
  int signOuts = 0;
};

// The subscription import: records the URLs and, while a gate is set, waits for it.
class GatedImporter : public SubscriptionImporter {
 public:
  QCoro::Task<bool> importSubscription(QString url, bool) override {
    // The URL is noted before the wait, which lets a test see that the import has begun while the
    // gate still holds it.
    urls << url;
    // The local copy shares ownership of the gate, so it lives until the wait is over even if the
    // test sets another gate or none. Without a gate the import ends at once with success.
    if (auto g = gate) co_await Gate::wait(g);
    co_return true;
  }
  QStringList urls;
  std::shared_ptr<Gate> gate;
};

struct CountingChat : SupportChatPrewarm {
  void prewarmSupportChat() override { ++warmUps; }
  int warmUps = 0;
};
struct CountingReadyNotice : PanelReadyNotice {
  void panelSdkReadyHttp() override { ++notices; }
  int notices = 0;
};
// Counts the starts of the subscription guard. The start permission is granted every time, so it
// cannot be the reason for a failed connection here.
struct CountingGuard : ConnectGuard {
  QCoro::Task<bool> guardAllowsVpnStart(bool) override { co_return true; }
  void startSubscriptionGuard() override { ++starts; }
  void stopSubscriptionGuard() override {}
  int starts = 0;
};
// The core's listener comes up at once.
struct UpListener : SessionListener {
  QCoro::Task<bool> startListener() override { co_return true; }
  QCoro::Task<bool> stopListener() override { co_return true; }
};

// For XBoard and one address this gives
// {"panelType":"xboard","panels":{"xboard":[{"url":...,"description":"p"}]}}. The type appears
// twice, as the value and as the key of the list. An empty list gives a valid document that names
// no panel, which the tests use for an SDK that cannot become ready.
Json panelDocument(Flavour flavour, const QStringList& panels) {
  const std::string type = flavour == Flavour::V2Board ? "v2board" : "xboard";
  Json list = Json::array();
  for (const QString& p : panels) list.push_back({{"url", p.toStdString()}, {"description", "p"}});
  return Json{{"panelType", type}, {"panels", {{type, list}}}};
}

// Everything one sign-in works with, over its own preferences and credential store. The panel
// list is what the remote configuration names at first; `refreshedPanels` is what it names when
// the panel connection is initialised again.
class World {
 public:
  // Wires the real sign-in, SDK provider and initialisation to fakes at the edges. The closures
  // and dependency structs hold `this` or plain pointers to members, so the object has to stay
  // where it was built; the fixture keeps it behind a unique_ptr.
  World(const std::filesystem::path& dir, Flavour flavour, const QStringList& panels)
      : flavour_(flavour),
        shared(SharedPreferences::load(dir / "shared_preferences.json")),
        prefs(shared),
        config(nullptr, clock, type(), QStringLiteral("/api/v1")),
        pool(clock, prefs, [this]() -> QCoro::Task<QString> {
          ++poolAsks;
          co_return QStringLiteral("https://sub.example/api/v1/client/subscribe?token=aaaa1111");
        }) {
    // The first panel list goes in before the provider and the initialisation exist, so whichever
    // of them asks first already finds it.
    config.applyRemoteConfigJson(panelDocument(flavour, panels), QStringLiteral("live"));
    board::SdkProviderDeps d;
    d.sdk = board::BoardSdkDeps{&clock, &store, &prefs, &backoff};
    d.board = [this] { return &config; };
    d.selectedDomain = [this] { return domains.currentPanelDomain(); };
    // The provider is built before `init`, and each of the two needs the other. Looking `init` up
    // at call time closes the circle, and a call that comes before it exists gets an empty list.
    d.lastRaceResults = [this] {
      return init ? init->lastRaceResults() : QList<board::DomainRacingResult>{};
    };
    provider = std::make_unique<board::BoardSdkProvider>(d);
    board::StartupDeps s;
    s.clock = &clock;
    s.prefs = &prefs;
    s.board = [this] { return &config; };
    // Stands for fetching the remote configuration again. It swaps in `refreshedPanels`, so a test
    // decides before signing in where a line switch leads: to a live panel, to the same dead one,
    // or, when left empty, to none. The counter shows how many switches were made.
    s.refreshRemoteConfigNow = [this]() -> QCoro::Task<void> {
      ++refreshes;
      config.applyRemoteConfigJson(panelDocument(flavour_, refreshedPanels),
                                   QStringLiteral("live"));
      co_return;
    };
    s.writePanelDiagnosticLog = [](QString) -> QCoro::Task<void> { co_return; };
    // Initialisation reads the SDK through the same provider that the sign-in uses, so both work
    // on one connection.
    s.readBoardSdk = [this]() -> QCoro::Task<void> { co_await provider->read(); };
    s.updateSdkBaseUrl = [](QString u) { board::boardSdk().updateSdkBaseUrl(u); };
    init = std::make_unique<board::InitializationNotifier>(std::move(s), domains);

    // The type is spelled out because the provider is keyed to the interface, while make_shared
    // would yield a pointer to the concrete storage. It sits on the same preferences that pref()
    // reads, so tests can check what was saved.
    container.overrideValue<std::shared_ptr<AccountStorage>>(
        storageProvider, std::make_shared<SharedPrefsStorage>(shared));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    bindBoardSdkProvider(container, *provider, services);

    SignInDeps deps;
    // These are plain pointers to members and to objects this world owns; the sign-in must be gone
    // before any of them, which the destructor sees to.
    deps.clock = &clock;
    deps.container = &container;
    deps.provider = provider.get();
    deps.initialization = init.get();
    deps.prefs = &prefs;
    deps.sessionEnd = &sessionEnd;
    deps.importer = &importer;
    deps.urlPool = &pool;
    deps.supportChat = &chat;
    deps.panelReady = &ready;
    deps.session = &session;
    deps.guard = &guard;
    deps.bootstrap = &bootstrap;
    signIn = std::make_unique<SignIn>(deps);
  }

  // The order matters: first the sign-in, which points at nearly everything else, then the races
  // still running, then the provider, and last what the process-wide SDK holds. The members these
  // still use are destroyed after the body has ended.
  ~World() {
    signIn.reset();
    // Background full races still reach the stand-in; let them end first.
    for (int i = 0; i < 2000 && init->backgroundRaces() > 0; ++i) {
      // The loop ends as soon as no race is left, or after 2000 rounds of 10 ms, which is 20 s of
      // virtual time. Moving the clock lets races that wait on a time limit run into it.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      clock.advance(Millis(10));
    }
    provider->invalidate();
    // The SDK is one object for the whole process and outlives this world. It is released here so
    // that the next world does not start on a connection tied to this one's clock and stores.
    board::boardSdk().releaseBoardSdkResources(false);
  }

  QString type() const { return flavour_ == Flavour::V2Board ? "v2board" : "xboard"; }
  AccountNotifier& notifier() { return *container.read(accountProvider).notifier; }
  const AccountState& state() { return notifier().state(); }
  // Runs the whole password sign-in to its end and returns its result. Work left in the
  // background, such as the import, may still be running when this returns.
  bool login(const std::string& email = kEmail, const std::string& password = kPassword) {
    return drive(signIn->loginFlow(q(email), q(password), std::nullopt), clock);
  }
  std::optional<QString> storedToken() {
    // Without an initialised SDK there is no token manager to ask, so the answer is "no token".
    if (!board::boardSdk().isInitialized()) return std::nullopt;
    return drive(board::boardSdk().tokenManager()->getToken(), clock);
  }
  // Reads the shared preferences directly, so it shows what was really stored there and not what
  // the account state or the token manager would answer.
  std::optional<QString> pref(const char* key) {
    return shared->getString(QString::fromLatin1(key));
  }
  // True when a logged-out bootstrap asked for now runs at once (no sign-in holds it back).
  bool bootstrapRunsAtOnce() {
    // The request returns even while a sign-in or import holds the bootstrap back, and the run
    // count then stays the same. Asking is not free of effects: a request held back is kept and
    // runs when the last mark is given back, and one that is not held back runs now.
    const int before = bootstrap.runs();
    drive(bootstrap.requestLoggedOutBootstrap(), clock);
    return bootstrap.runs() == before + 1;
  }

 private:
  // Declared ahead of the other members because members are set up in declaration order: the
  // initialiser of `config` calls type(), which reads this value.
  Flavour flavour_;

 public:
  // Stands before the members that take a reference to it, so it is built before them and
  // destroyed after them.
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  std::shared_ptr<SharedPreferences> shared;
  PreferencesStore prefs;
  platform::MemoryCredentialStore store;
  board::BoardConfig config;
  board::DomainStatusNotifier domains{clock};
  std::unique_ptr<board::BoardSdkProvider> provider;
  std::unique_ptr<board::InitializationNotifier> init;
  PanelServices services{board::boardSdk(), clock};
  state::Container container;
  FakeSessionEnd sessionEnd;
  GatedImporter importer;
  int poolAsks = 0;
  SubscribeUrlPool pool;
  CountingChat chat;
  CountingReadyNotice ready;
  UpListener listener;
  VpnSession session{clock, listener};
  CountingGuard guard;
  LoggedOutBootstrap bootstrap{BootstrapHooks{}};
  // Empty by default: a test that triggers a line switch without filling this gets a fresh
  // configuration that names no panel.
  QStringList refreshedPanels;
  int refreshes = 0;
  std::unique_ptr<SignIn> signIn;
};

class SignInTest : public vusk::test::TempDirFixture,
                   public ::testing::WithParamInterface<Flavour> {
 protected:
  void SetUp() override {
    panel.setFlavour(GetParam());
    live = panel.addHttp("a");
    panel.addUser({.email = kEmail, .password = kPassword});
    world = std::make_unique<World>(tempPath("w0"), GetParam(), QStringList{q(live.baseUrl())});
  }
  void TearDown() override {
    drain();
    world.reset();
  }
  // Lets the work a sign-in leaves running in the background (the URL pool's warm-up with its
  // paced panel asks) end before the world goes, so no task is left waiting on a gone clock.
  void drain() {
    if (!world) return;
    // 60 rounds of 250 ms give 15 s of virtual time. The steps are larger than in settle() because
    // nothing is measured here; paced waits only have to run out.
    for (int i = 0; i < 60; ++i) {
      world->clock.advance(std::chrono::milliseconds(250));
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
  // A new world over fresh preferences (the stand-in and its accounts stay).
  World& fresh(const QStringList& panels) {
    // References to the earlier world, its clock included, are dead after this call. A TimedLog or
    // IssueCapture made over the old clock must be gone by then, which is why tests with several
    // worlds keep each in a block of its own.
    drain();
    world.reset();
    // Each world gets its own directory, w1, w2 and so on after the w0 of SetUp, so it cannot load
    // the preferences its predecessor saved.
    world = std::make_unique<World>(tempPath("w" + std::to_string(++worlds)), GetParam(), panels);
    return *world;
  }
  // Counts over the whole test, since the panel outlives the worlds: a request made in an earlier
  // world is included after fresh().
  size_t requests(const std::string& path) { return panel.log().count(path); }

  testbed::PanelServer panel;
  testbed::ListenerInfo live;
  // A loopback address nobody listens on: connections are refused.
  QString deadUrl = QStringLiteral("http://127.0.0.1:") + QString::number(vusk::test::freePort());
  std::unique_ptr<World> world;
  int worlds = 0;
};

INSTANTIATE_TEST_SUITE_P(BothFlavours, SignInTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

TEST_P(SignInTest, SignsInPublishesAndSavesTheAccountThenImportsInTheBackground) {
  World& w = *world;
  TimedLog log(w.clock);
  // Set before the sign-in so that the import stops right after noting its URL. The checks below
  // can then look at the time between the end of the sign-in and the end of the import.
  w.importer.gate = std::make_shared<Gate>();
  std::vector<AccountState> seen;
  auto watching = w.container.holder(accountProvider)
                      .listen([&seen](const AccountHandle&, const AccountHandle& next) {
                        seen.push_back(next.state);
                      });

  EXPECT_TRUE(w.login());

  // The first state published has to be the loading one, before any result. Looking at the final
  // state alone would not show whether the user ever saw progress.
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(seen.front().isLoading);
  const AccountState& s = w.state();
  EXPECT_TRUE(s.isAuthenticated);
  EXPECT_FALSE(s.isLoading);
  EXPECT_FALSE(s.errorMessage);
  EXPECT_FALSE(s.errorDetail);
  EXPECT_EQ(s.email, q(kEmail));
  ASSERT_TRUE(s.user && s.subscription);
  EXPECT_EQ(s.user->email, kEmail);
  const std::string url = panel.subscribeUrl(kEmail, live.baseUrl());
  EXPECT_EQ(s.subscription->subscribeUrl, url);
  EXPECT_EQ(w.container.read(board::domainUserProvider), s.user);
  EXPECT_EQ(w.container.read(board::domainSubscriptionProvider), s.subscription);
  // Saved for the next start.
  BoardUserStore& store = w.notifier().userStore();
  EXPECT_EQ(vusk::test::awaitTask(store.loadCachedUserEmail()).value(), q(kEmail));
  EXPECT_EQ(vusk::test::awaitTask(store.loadCachedDomainUser()).value(), s.user);
  EXPECT_EQ(vusk::test::awaitTask(store.loadCachedDomainSubscription()).value(), s.subscription);
  // The token went to the credential store only.
  const std::optional<QString> token = w.storedToken();
  // An empty token would make the log search below match every line, so it is ruled out here
  // first.
  ASSERT_TRUE(token && !token->isEmpty());
  EXPECT_EQ(w.store.read(board::kTokenKey), token->toStdString());
  EXPECT_FALSE(w.pref(board::kTokenKey));

  // One request of each kind: the records that are published, saved and imported come from a
  // single load.
  EXPECT_EQ(requests("/passport/auth/login"), 1u);
  EXPECT_EQ(requests("/user/info"), 1u);
  EXPECT_EQ(requests("/user/getSubscribe"), 1u);
  EXPECT_EQ(w.chat.warmUps, 1);
  EXPECT_EQ(w.ready.notices, 1);
  EXPECT_FALSE(w.notifier().loginInFlight);

  // The import runs on after the sign-in and holds the logged-out bootstrap back until it ends;
  // then the URL pool is discovered again.
  EXPECT_EQ(w.importer.urls, QStringList{q(url)});
  EXPECT_FALSE(w.bootstrapRunsAtOnce());
  EXPECT_EQ(w.poolAsks, 0);
  // Taken after the probe above, whose request was held back and not counted. Opening the gate
  // must run that one request once, hence exactly one more.
  const int runsBefore = w.bootstrap.runs();
  w.importer.gate->open();
  // 3 s of virtual time rather than the default, to leave room for the import to end and for the
  // pool to be asked after it.
  settle(w.clock, Millis(3000));
  EXPECT_EQ(w.bootstrap.runs(), runsBefore + 1) << "the held-back bootstrap ran";
  EXPECT_GT(w.poolAsks, 0);
  EXPECT_TRUE(w.signIn->lastBackgroundImport()->done);

  // Neither the password nor the token reaches a log line.
  EXPECT_FALSE(log.anyContains(q(kPassword)));
  EXPECT_FALSE(log.anyContains(*token));
  EXPECT_TRUE(log.anyContains(QStringLiteral("===== 认证状态已更新! =====")));
}

TEST_P(SignInTest, ASecondSignInWhileOneRunsIsRefused) {
  World& w = *world;
  TimedLog log(w.clock);
  // Holds back the first login answer by 300 ms so that the first sign-in is still waiting when
  // the second starts. once() limits the delay to that request.
  panel.setFault("/passport/auth/login", Fault::delayed(Millis(300)).once());
  // Started without being awaited; drive() would run it to its end and leave nothing for the
  // second call to collide with.
  auto first = startTask<bool>(w.signIn->loginFlow(q(kEmail), q(kPassword), std::nullopt));
  const bool second = drive(w.signIn->loginFlow(q(kEmail), q(kPassword), std::nullopt), w.clock);
  EXPECT_FALSE(second);
  EXPECT_EQ(log.count(QStringLiteral("login: 已有登录 in-flight, 拒绝重复触发 (双击/并发)")), 1);
  EXPECT_TRUE(w.state().isLoading) << "the refusal changes nothing";
  // The refused call must not have taken the flags of the running one: the first sign-in still
  // ends well and releases them itself.
  EXPECT_TRUE(drive(resultOf<bool>(first), w.clock));
  EXPECT_EQ(requests("/passport/auth/login"), 1u);
  EXPECT_TRUE(w.state().isAuthenticated);
  EXPECT_FALSE(w.notifier().loginInFlight);
}

TEST_P(SignInTest, FlagsAndMarksAreReleasedAfterEveryOutcome) {
  struct Case {
    const char* name;
    std::function<void(World&)> arrange;
    bool result;
    // Only an exact text is checked against this. A failing case without one still has to show
    // some message, which the loop checks separately.
    std::optional<QString> message;  // none: no failure text
  } cases[] = {
      {"signed in", [](World&) {}, true, std::nullopt},
      {"SDK not ready",
       [this](World& w) {
         // Empties the panel list of a world that was built with a live one, so the sign-in finds
         // no address to build the SDK on.
         w.config.applyRemoteConfigJson(panelDocument(GetParam(), {}), QStringLiteral("live"));
       },
       false, std::nullopt},
      {"wrong password", [](World&) {}, false, std::nullopt},
      {"no token in the answer",
       [this](World&) {
         // The panel answers with status 200 but without a token, so the request succeeds and the
         // sign-in still has to fail with a text of its own.
         panel.setFault("/passport/auth/login", Fault::text(200, R"({"data":{"is_admin":0}})"));
       },
       false, loginNoTokenText()},
      {"user info keeps failing",
       [this](World&) { panel.setFault("/user/info", Fault::json(500, "boom")); }, true,
       kPartialLogin},
      {"the panel refuses the new session",
       [this](World&) { panel.setFault("/user/info", Fault::json(403, "forbidden")); }, false,
       loginTokenRejectedByPanelText()},
  };
  for (Case& c : cases) {
    // Faults without a limit stay in force on the shared panel, so the previous case's fault has
    // to go before the next one starts.
    panel.clearFaults();
    World& w = fresh({q(live.baseUrl())});
    // Runs after fresh() because a case may change the new world, as the one without a panel does.
    c.arrange(w);
    // The wrong-password case arranges nothing; it is told apart by its name, and the other cases
    // send the right password.
    const std::string password =
        std::string(c.name) == "wrong password" ? std::string("not-it") : kPassword;
    EXPECT_EQ(w.login(kEmail, password), c.result) << c.name;
    if (c.message) {
      EXPECT_EQ(w.state().errorMessage, c.message) << c.name;
    }
    if (!c.result) {
      EXPECT_TRUE(w.state().errorMessage) << c.name;
    }
    EXPECT_FALSE(w.state().isLoading) << c.name;
    EXPECT_FALSE(w.notifier().loginInFlight) << c.name;
    EXPECT_FALSE(w.notifier().lineSwitchRetry) << c.name;
    settle(w.clock);  // a background import (no gate) ends and gives its mark back
    // Holds for failures and successes alike: one mark left behind would keep the logged-out
    // bootstrap from running for as long as the process lives.
    EXPECT_TRUE(w.bootstrapRunsAtOnce()) << c.name << ": a mark was left";
  }
}

TEST_P(SignInTest, UserInfoPastItsLimitIsRetriedAfterAPauseAndTheSubscriptionKept) {
  World& w = *world;
  TimedLog log(w.clock);
  // 120 s lies beyond the request limits, so the client gives up first. With `times` at 2 the
  // first two requests are held and the third is answered, which makes the last of the three
  // attempts succeed.
  Fault slow = Fault::delayed(Millis(120'000));
  slow.times = 2;
  panel.setFault("/user/info", slow);

  EXPECT_TRUE(w.login());

  // Three attempts; the stand-in records a request once it has answered, and the two it holds
  // are still held.
  EXPECT_EQ(log.count(QStringLiteral("开始获取用户信息 + 订阅信息")), 3);
  EXPECT_EQ(requests("/user/info"), 1u);
  EXPECT_EQ(requests("/user/getSubscribe"), 1u) << "the subscription of the first attempt is kept";
  const auto failed1 = log.at(QStringLiteral("获取用户/订阅信息失败 (attempt 1/3)"));
  const auto started2 = log.at(QStringLiteral("(并行, attempt 2/3)"));
  const auto failed2 = log.at(QStringLiteral("获取用户/订阅信息失败 (attempt 2/3)"));
  const auto started3 = log.at(QStringLiteral("(并行, attempt 3/3)"));
  ASSERT_TRUE(failed1 && started2 && failed2 && started3);
  // The pause doubles from 500 to 1000 ms. The exact comparison works because the times are
  // virtual and move in steps of 10 ms, of which both pauses are multiples.
  EXPECT_EQ(*started2 - *failed1, Millis(500));
  EXPECT_EQ(*started3 - *failed2, Millis(1000));
  EXPECT_TRUE(w.state().isAuthenticated);
  EXPECT_FALSE(w.state().errorMessage);
}

TEST_P(SignInTest, APanelThatRefusesTheNewSessionIsNotAskedAgainAndTheTokenGoes) {
  World& w = *world;
  // A 403 is a verdict on the session, so repeating the request cannot help. That gives one
  // request here, against three for a lasting 500.
  panel.setFault("/user/info", Fault::json(403, "forbidden"));
  EXPECT_FALSE(w.login());
  EXPECT_EQ(requests("/user/info"), 1u);
  // The sign-out fake clears the token, so the two checks that follow show that this path was
  // taken and that neither the manager nor the credential store has a token left.
  EXPECT_EQ(w.sessionEnd.signOuts, 1);
  EXPECT_FALSE(w.storedToken());
  EXPECT_FALSE(w.store.read(board::kTokenKey));
  const AccountState& s = w.state();
  EXPECT_FALSE(s.isAuthenticated);
  EXPECT_EQ(s.errorMessage, loginTokenRejectedByPanelText());
  ASSERT_TRUE(s.errorDetail);
  EXPECT_TRUE(s.errorDetail->startsWith(QStringLiteral("auth · "))) << s.errorDetail->toStdString();
  EXPECT_TRUE(s.errorDetail->contains(QStringLiteral("ERR-")));
  EXPECT_TRUE(w.importer.urls.isEmpty());
  // The typed e-mail was saved once the token was there; the records were not.
  EXPECT_EQ(w.pref(accountkey::kUserEmail), q(kEmail));
  EXPECT_FALSE(w.pref(accountkey::kDomainUser));
}

TEST_P(SignInTest, ALastingServerErrorSignsInPartlyAndKeepsTheToken) {
  World& w = *world;
  panel.setFault("/user/info", Fault::json(500, "boom"));
  EXPECT_TRUE(w.login());
  // All three attempts are used up, since a 500 says nothing about the session. For the same
  // reason the token is kept and the user counts as signed in, with a message that the load was
  // incomplete.
  EXPECT_EQ(requests("/user/info"), 3u);
  const AccountState& s = w.state();
  EXPECT_TRUE(s.isAuthenticated);
  // The user record did not load, so this is the address that was typed.
  EXPECT_EQ(s.email, q(kEmail));
  EXPECT_EQ(s.errorMessage, kPartialLogin);
  ASSERT_TRUE(s.errorDetail);
  EXPECT_TRUE(s.errorDetail->contains(QStringLiteral("server · "))) << s.errorDetail->toStdString();
  EXPECT_TRUE(w.storedToken());
  EXPECT_EQ(w.sessionEnd.signOuts, 0);
  EXPECT_EQ(w.pref(accountkey::kUserEmail), q(kEmail));
  EXPECT_TRUE(w.importer.urls.isEmpty());
}

TEST_P(SignInTest, AWrongPasswordShowsThePanelsMessageAndStoresNothing) {
  World& w = *world;
  EXPECT_FALSE(w.login(kEmail, "not-the-password"));
  const AccountState& s = w.state();
  EXPECT_FALSE(s.isAuthenticated);
  ASSERT_TRUE(s.errorMessage);
  // The expected text is built from the error the notifier kept, so the check does not depend on
  // the wording of the panel.
  EXPECT_EQ(*s.errorMessage, describeLoginError(w.notifier().lastAuthError));
  EXPECT_FALSE(s.errorMessage->isEmpty());
  EXPECT_FALSE(s.errorDetail) << "a refusal of the panel has no step line";
  EXPECT_TRUE(holds<board::ApiError>(w.notifier().lastAuthError));
  EXPECT_FALSE(w.pref(accountkey::kUserEmail));
  EXPECT_FALSE(w.storedToken());
  // Without a token the sign-in must not go on to load the user.
  EXPECT_EQ(requests("/user/info"), 0u);
}

TEST_P(SignInTest, ASecondAccountNeverSeesTheRecordsHeldFromTheFirst) {
  // Both accounts sign in within one world; fresh() would throw away the held records that this
  // test is about.
  panel.addUser({.email = "bob@example.com", .password = kPassword});
  World& w = *world;
  ASSERT_TRUE(w.login());
  ASSERT_EQ(w.importer.urls.size(), 1);
  // The first account's records stay in the panel holders; the next sign-in must not take them.
  EXPECT_TRUE(w.login("bob@example.com", kPassword));
  const AccountState& s = w.state();
  EXPECT_EQ(s.email, QStringLiteral("bob@example.com"));
  ASSERT_TRUE(s.user && s.subscription);
  EXPECT_EQ(s.user->email, "bob@example.com");
  const std::string bobUrl = panel.subscribeUrl("bob@example.com", live.baseUrl());
  EXPECT_EQ(s.subscription->subscribeUrl, bobUrl);
  ASSERT_EQ(w.importer.urls.size(), 2);
  EXPECT_EQ(w.importer.urls.back(), q(bobUrl));
  // Two requests of each kind show that the second sign-in loaded its own records and did not
  // reuse those it found in the holders.
  EXPECT_EQ(requests("/user/info"), 2u);
  EXPECT_EQ(requests("/user/getSubscribe"), 2u);
}

TEST_P(SignInTest, WithoutTheCredentialStoreTheTokenIsKeptOnlyAsASealedCopy) {
  World& w = *world;
  // Fails one write of the token and no more: the first sign-in has to fall back to the
  // preferences, the second finds the credential store working again.
  w.store.failWrites(board::kTokenKey, 1);
  ASSERT_TRUE(w.login());
  const std::optional<QString> token = w.storedToken();
  ASSERT_TRUE(token);
  const std::optional<QString> copy = w.pref(board::kTokenKey);
  ASSERT_TRUE(copy);
  // The prefix marks a transformed copy. The checks after it show that the token does not appear
  // in it as plain text and that it can be turned back into the same token.
  EXPECT_TRUE(copy->startsWith(QStringLiteral("obf:")));
  EXPECT_FALSE(copy->contains(*token));
  EXPECT_EQ(board::deobfuscatePreferenceCopy(*copy), token);
  EXPECT_FALSE(w.store.read(board::kTokenKey));
  // The next sign-in reaches the credential store and drops the copy.
  ASSERT_TRUE(w.login());
  EXPECT_FALSE(w.pref(board::kTokenKey));
  // Had the copy stayed, an old token could be left in the preferences beside the new one; after
  // the second sign-in the credential store is the one place that holds it.
  EXPECT_EQ(w.store.read(board::kTokenKey), w.storedToken()->toStdString());
}

TEST_P(SignInTest, WithoutAPanelAddressTheSdkIsNotReadyAndNothingIsSent) {
  World& w = fresh({});
  TimedLog log(w.clock);
  EXPECT_FALSE(w.login());
  // One attempt to rebuild the SDK is made and it fails. The sign-in must stop there: the "ready"
  // line is missing and the panel sees no login request.
  EXPECT_EQ(log.count(QStringLiteral("SDK 未就绪，主动 read boardSdkProvider 触发重建…")), 1);
  EXPECT_EQ(log.count(QStringLiteral("boardSdkProvider 重建失败/超时: Exception: 无法连接服务器")),
            1);
  EXPECT_EQ(log.count(QStringLiteral("SDK 就绪，继续")), 0);
  EXPECT_TRUE(holds<SdkNotReadyException>(w.notifier().lastAuthError));
  EXPECT_EQ(requests("/passport/auth/login"), 0u);
  const AccountState& s = w.state();
  EXPECT_FALSE(s.isAuthenticated);
  EXPECT_EQ(s.errorMessage, describeLoginError(w.notifier().lastAuthError));
  EXPECT_TRUE(s.errorDetail);
}

TEST_P(SignInTest, ThePanelsFormOfTheEmailIsKeptWithoutAMismatchLine) {
  World& w = *world;
  TimedLog log(w.clock);
  // Differs from the panel's address in letter case alone. That counts as the same account, so no
  // mismatch is logged, but state and preferences take over the panel's spelling.
  EXPECT_TRUE(w.login("ADA@Example.COM", kPassword));
  EXPECT_EQ(log.count(QStringLiteral("服务端返回的账号邮箱与输入不同")), 0);
  EXPECT_EQ(w.state().email, q(kEmail));
  EXPECT_EQ(w.pref(accountkey::kUserEmail), q(kEmail)) << "saved again in the panel's form";
}

TEST_P(SignInTest, AnEmptySubscribeUrlImportsNothing) {
  panel.addUser({.email = "plain@example.com",
                 .password = kPassword,
                 .extraSubscribe = {{"subscribe_url", ""}}});
  World& w = *world;
  TimedLog log(w.clock);
  EXPECT_TRUE(w.login("plain@example.com", kPassword));
  settle(w.clock, Millis(2000));
  EXPECT_TRUE(w.importer.urls.isEmpty());
  EXPECT_EQ(w.poolAsks, 0);
  EXPECT_EQ(log.count(QStringLiteral("[登录成功] 订阅URL为空，跳过配置导入")), 1);
  // No import object was made at all, which differs from one that has ended. The pool stays
  // unasked too, because it is discovered again after an import.
  EXPECT_FALSE(w.signIn->lastBackgroundImport());
  EXPECT_TRUE(w.bootstrapRunsAtOnce());
}

TEST_P(SignInTest, AMailLinkTokenSignsInThroughTheSameRoad) {
  World& w = *world;
  // The mail is requested outside the sign-in, which would otherwise bring up the SDK itself, so
  // the connection has to be made ready first.
  auto ready = w.provider->ensureSdkReady(board::SdkReadyLogTexts::commerce());
  drive(std::move(ready), w.clock);
  drive(w.services.accountApi().sendLoginMail(kEmail), w.clock);
  const std::string token = panel.lastMailLinkToken(kEmail);
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(drive(runMailLoginInTraceZone(*w.signIn, q(kEmail), q(token), w.clock), w.clock));
  EXPECT_EQ(requests("/passport/auth/token2Login"), 1u);
  EXPECT_EQ(requests("/passport/auth/login"), 0u);
  EXPECT_TRUE(w.state().isAuthenticated);
  EXPECT_TRUE(w.storedToken());
  // A link used once gives no session the second time.
  World& again = fresh({q(live.baseUrl())});
  EXPECT_FALSE(
      drive(runMailLoginInTraceZone(*again.signIn, q(kEmail), q(token), again.clock), again.clock));
  // The new world holds no session from the first use, so the refusal has to come from the panel
  // and not from something left on this side.
  EXPECT_TRUE(holds<board::ApiError>(again.notifier().lastAuthError));
}

TEST_P(SignInTest, AnUnreachablePanelSwitchesTheLineOnceAndTheRepeatSignsIn) {
  World& w = fresh({deadUrl});
  // The world starts on an address that refuses connections; the live panel becomes known only
  // through the refresh that the line switch triggers.
  w.refreshedPanels = {q(live.baseUrl())};
  // Puts a stored configuration in place so that the check below can see it removed by the switch.
  // Without it that check would pass for want of anything to remove.
  drive(w.prefs.prefsSetString(QString::fromLatin1(board::prefkey::kConfigSnapshot),
                               QStringLiteral("{\"data\":{}}")),
        w.clock);
  vusk::test::IssueCapture issues(w.clock);
  TimedLog log(w.clock);
  QStringList messages;
  auto watching = w.container.holder(accountProvider)
                      .listen([&messages](const AccountHandle&, const AccountHandle& next) {
                        // The text about switching the line is shown for a short time and is gone
                        // once the repeat succeeds, so it has to be collected while the states go
                        // by.
                        if (next.state.errorMessage) messages << *next.state.errorMessage;
                      });

  EXPECT_TRUE(w.login());

  EXPECT_TRUE(messages.contains(switchingLineRetryText()));
  const AccountState& s = w.state();
  EXPECT_TRUE(s.isAuthenticated);
  EXPECT_FALSE(s.errorMessage);
  EXPECT_EQ(w.refreshes, 1);
  EXPECT_EQ(log.count(QStringLiteral("[Initialization] 🔄 刷新初始化状态（强制 OSS）")), 1);
  EXPECT_EQ(log.count(QStringLiteral("重新拉取配置完成，换线路后再试一次登录")), 1);
  EXPECT_EQ(log.count(QStringLiteral("(reentry=true)")), 1);
  EXPECT_FALSE(w.pref(board::prefkey::kConfigSnapshot)) << "the stored configuration was dropped";
  EXPECT_EQ(board::boardSdk().currentPanelBaseUrl(), q(live.baseUrl()));
  EXPECT_EQ(requests("/passport/auth/login"), 1u);
  // A switch that leads to a successful sign-in is not reported as an issue.
  EXPECT_TRUE(issues.events.empty());
  EXPECT_FALSE(w.notifier().loginInFlight);
  EXPECT_FALSE(w.notifier().lineSwitchRetry);
  settle(w.clock);
  EXPECT_TRUE(w.bootstrapRunsAtOnce()) << "the repeat left a mark";
}

TEST_P(SignInTest, AnUnreachablePanelAfterTheSwitchIsReportedOnceAndNotSwitchedAgain) {
  {
    // The fresh configuration names no panel: the connection does not become ready.
    World& w = fresh({deadUrl});
    // Declared after the world and inside the block, so it ends before the next fresh() destroys
    // the clock it was given.
    vusk::test::IssueCapture issues(w.clock);
    TimedLog log(w.clock);
    EXPECT_FALSE(w.login());
    EXPECT_EQ(issues.titles(),
              QStringList{QStringLiteral("login_network_failed: reinit_not_ready")});
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_EQ(log.count(QStringLiteral("域名重新探测后 init 仍未就绪")), 1);
    const AccountState& s = w.state();
    // The error kept is the network failure that led to the switch, not the failed initialisation
    // after it, so the user reads about the connection.
    EXPECT_TRUE(holds<board::NetworkError>(w.notifier().lastAuthError));
    EXPECT_EQ(s.errorMessage, describeLoginError(w.notifier().lastAuthError));
    ASSERT_TRUE(s.errorDetail);
    EXPECT_TRUE(s.errorDetail->contains(QStringLiteral("network · ")))
        << s.errorDetail->toStdString();
    EXPECT_FALSE(w.notifier().loginInFlight);
    EXPECT_FALSE(w.notifier().lineSwitchRetry);
    EXPECT_TRUE(w.bootstrapRunsAtOnce());
  }
  {
    // The same unreachable panel again: the repeat fails and no second switch follows.
    World& w = fresh({deadUrl});
    // The refresh succeeds and names the same dead address. The connection therefore counts as set
    // up again, the repeat runs and fails, and the marker of the repeat keeps it from starting
    // another switch.
    w.refreshedPanels = {deadUrl};
    vusk::test::IssueCapture issues(w.clock);
    TimedLog log(w.clock);
    EXPECT_FALSE(w.login());
    EXPECT_EQ(w.refreshes, 1);
    EXPECT_EQ(log.count(QStringLiteral("[Initialization] 🔄 刷新初始化状态（强制 OSS）")), 1);
    EXPECT_EQ(log.count(QStringLiteral("(reentry=true)")), 1);
    EXPECT_TRUE(issues.events.empty());
    EXPECT_TRUE(holds<board::NetworkError>(w.notifier().lastAuthError));
    // The text about a switch in progress must give way to the final error, or the user would wait
    // for something that is over.
    EXPECT_NE(w.state().errorMessage, switchingLineRetryText());
    EXPECT_FALSE(w.notifier().loginInFlight);
    EXPECT_FALSE(w.notifier().lineSwitchRetry);
    EXPECT_TRUE(w.bootstrapRunsAtOnce());
  }
}

TEST_P(SignInTest, ReLoginWithTheExpiredAccountKeepsTheConnectionAnotherGetsTheCleanUp) {
  const QString key = QString::fromLatin1(accountkey::kDeferredCleanupEmail);
  {
    World& w = *world;
    // The leading space and the capitals are deliberate: the stored address still has to count as
    // the account that signs in.
    drive(w.prefs.prefsSetString(key, QStringLiteral(" ADA@example.com")), w.clock);
    // Brings up a connection before the sign-in, as if it had survived the expired session. The
    // sign-in has to leave it running and start the guard for it once.
    drive(w.session.handleStart({}), w.clock);
    ASSERT_TRUE(w.session.connected());
    settle(w.clock);
    EXPECT_TRUE(w.login());
    // The mark is used up by the sign-in whatever it led to; if it stayed, the next sign-in would
    // act on it again.
    EXPECT_FALSE(w.pref(accountkey::kDeferredCleanupEmail));
    EXPECT_TRUE(w.sessionEnd.ends.empty());
    EXPECT_EQ(w.guard.starts, 1);
    EXPECT_TRUE(w.session.connected());
    drive(w.session.handleStop(), w.clock);
  }
  {
    // The same account while disconnected: nothing to guard.
    World& w = fresh({q(live.baseUrl())});
    drive(w.prefs.prefsSetString(key, q(kEmail)), w.clock);
    EXPECT_TRUE(w.login());
    EXPECT_FALSE(w.pref(accountkey::kDeferredCleanupEmail));
    EXPECT_TRUE(w.sessionEnd.ends.empty());
    EXPECT_EQ(w.guard.starts, 0);
  }
  {
    World& w = fresh({q(live.baseUrl())});
    drive(w.prefs.prefsSetString(key, QStringLiteral("someone-else@example.com")), w.clock);
    EXPECT_TRUE(w.login());
    EXPECT_FALSE(w.pref(accountkey::kDeferredCleanupEmail));
    ASSERT_EQ(w.sessionEnd.ends.size(), 1u);
    // Another account signs in, so what the expired one left behind goes. The options ask for this
    // clean-up alone and do not treat the new session as expired.
    EXPECT_TRUE(w.sessionEnd.ends[0].deferredCleanupOnly);
    EXPECT_EQ(w.sessionEnd.ends[0].keepSession, false);
    EXPECT_FALSE(w.sessionEnd.ends[0].expired);
    EXPECT_EQ(w.guard.starts, 0);
  }
  {
    // Nothing deferred: no clean-up at all.
    World& w = fresh({q(live.baseUrl())});
    EXPECT_TRUE(w.login());
    EXPECT_TRUE(w.sessionEnd.ends.empty());
  }
}

// ---- the rules without a panel ------------------------------------------------------------------

std::exception_ptr failureWithStatus(std::optional<int> status) {
  // Stays empty without a status, which stands for a request that got no answer. With one, the
  // response carries just that status, so the rule under test has nothing else to go by.
  std::optional<board::PanelResponse> response;
  if (status) {
    response.emplace();
    response->status = *status;
  }
  return std::make_exception_ptr(board::HttpFailure(board::HttpFailureKind::badResponse, nullptr,
                                                    std::nullopt, board::CauseKind::none,
                                                    std::nullopt, response));
}

// 401 and 403 count, whether they come as the panel's error or as a raw client failure; other
// statuses, a missing status and no error at all do not. The last row shows that the type decides:
// a plain exception whose text reads "403" is no refusal.
TEST(SignInRules, AuthorisationFailures) {
  struct Case {
    const char* name;
    std::exception_ptr error;
    bool authorisation;
  } cases[] = {
      {"none", nullptr, false},
      {"401", std::make_exception_ptr(board::UnauthorizedError(QStringLiteral("expired"))), true},
      {"panel 401", std::make_exception_ptr(board::ApiError(QStringLiteral("x"), 401)), true},
      {"panel 403", std::make_exception_ptr(board::ApiError(QStringLiteral("x"), 403)), true},
      {"panel 500", std::make_exception_ptr(board::ApiError(QStringLiteral("x"), 500)), false},
      {"panel refusal without status",
       std::make_exception_ptr(board::ApiError(QStringLiteral("x"))), false},
      {"client 403", failureWithStatus(403), true},
      {"client 502", failureWithStatus(502), false},
      {"client without answer", failureWithStatus(std::nullopt), false},
      {"no answer", std::make_exception_ptr(board::NetworkError(QStringLiteral("down"))), false},
      {"plain", std::make_exception_ptr(std::runtime_error("403")), false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAuthorizationFailure(c.error), c.authorisation) << c.name;
}

// A code counts when it stands in brackets, after a colon and in digits. Half-width and full-width
// signs, spaces and capitals are accepted, so "failed ( CODE ： 7 )" needs no probe, while "code
// 12" lacks the brackets and "(错误码:abc)" the digits. The request to sign in has to match as a
// whole: one added "!" brings the probe back.
TEST(SignInRules, ErrorNoticesProbeUnlessTheTextCarriesACodeOrAsksToSignIn) {
  struct Case {
    QString text;
    bool probe;
  } cases[] = {
      {QStringLiteral("登录失败（错误码: 1001）"), false},
      {QStringLiteral("Request failed (code: 12)"), false},
      {QStringLiteral("failed ( CODE ： 7 )"), false},
      {QStringLiteral("failed （code:3)"), false},
      {QStringLiteral("请求失败 (错误码:abc)"), true},
      {QStringLiteral("code 12"), true},
      {QStringLiteral("Network is down"), true},
      {userMessage("loginFirst", "Please log in first"), false},
      {userMessage("loginFirst", "Please log in first") + QStringLiteral("!"), true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loginErrorNeedsProbe(c.text), c.probe) << c.text.toStdString();
}

// The setting is Base64 of UTF-8 text. Its first line that is not blank is taken and trimmed: "
// Hello \r\n\r\nsecond" gives "Hello". Anything that cannot be decoded, or is blank throughout,
// gives no subtitle. The {app} mark is passed on as it stands.
TEST(SignInRules, TheBuildSubtitleIsTheFirstLineOfItsText) {
  auto b64 = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); };
  struct Case {
    const char* name;
    QString setting;
    std::optional<QString> subtitle;
  } cases[] = {
      {"unset", QString(), std::nullopt},
      {"one line", b64("Welcome to {app}"), QStringLiteral("Welcome to {app}")},
      {"first of several", b64("  Hello \r\n\r\nsecond\nthird"), QStringLiteral("Hello")},
      {"blank lines first", b64("\n\n  later \n"), QStringLiteral("later")},
      {"blank", b64(" \r\n \t"), std::nullopt},
      {"not Base64", QStringLiteral("not base64!"), std::nullopt},
      {"not UTF-8", b64(QByteArray("\xff\xfe", 2)), std::nullopt},
      {"UTF-8 text", b64(QStringLiteral("欢迎使用 {app}").toUtf8()),
       QStringLiteral("欢迎使用 {app}")},
  };
  for (const Case& c : cases) EXPECT_EQ(signInSubtitleFrom(c.setting), c.subtitle) << c.name;

  // The shipped build has none; a build that sets it shows it.
  EXPECT_FALSE(signInSubtitleOverride());
  board::BuildSettings settings = board::BuildSettings::fromEnvironment();
  // The second line is there to show that the override goes through the same first-line rule as
  // the table above.
  settings.loginSubtitle = b64("Sign in to {app}\nignored");
  board::setBuildSettingsForTest(settings);
  EXPECT_EQ(signInSubtitleOverride(), QStringLiteral("Sign in to {app}"));
  // The settings belong to the whole process, so they are put back for the tests that follow. The
  // check before this uses EXPECT, which lets the test go on to this step even when it fails.
  board::setBuildSettingsForTest(board::BuildSettings::fromEnvironment());
}

}  // namespace
}  // namespace vusk::panel_api
