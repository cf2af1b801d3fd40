// The home status line and the exit-country line: the status word or node country with the
// chosen line, the session time and rates; the node the line names in each mode; the exit
// country from the real check-IP service against stand-in geo-IP sources on loopback (the
// same country as the node, another country, no answer in rule and in direct mode); and the
// exit-country names.

#include "screens/home/status/home_status.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "core/check_ip_service.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/task_registry.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "settings_actions/settings_holders.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/free_port.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "testbed/geoip/geoip_server.h"

namespace vusk::screens::home {
namespace {

using namespace std::chrono_literals;

QString u8(const char* s) { return QString::fromUtf8(s); }

// The app's texts in the given locale, as start-up loads them.
void useLanguage(const char* tag) {
  test::useTestLanguage(tag);
}
void resetLanguage() {
  test::resetTestLanguage();
}

// Each member becomes a plain proxy of type "ss". now is the node the group itself reports as
// picked, and nothing has to tie it to the members, which one case below uses on purpose.
Group selector(const std::string& name, std::vector<std::string> members,
               std::optional<std::string> now = std::nullopt, GroupType type = GroupType::Selector,
               bool hidden = false) {
  Group g;
  g.name = name;
  g.type = type;
  for (const std::string& m : members) g.all.push_back(Proxy{m, "ss", std::nullopt});
  g.now = std::move(now);
  if (hidden) g.hidden = true;
  return g;
}

// Builds the chain the status line reads from: a preferences file in the temporary directory, the
// notifier for the chosen line on top of it, and the provider over that. The tests then change the
// container or the notifier and read the binding.
class HomeStatus : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    resetLanguage();
    useLanguage("en_US");
    // Shared by the whole process, so each test starts from the defaults.
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    nodeLineHolder = NodeLineNotifier::create(*prefs);
    // The notifier finishes loading on its own time. A choice taken before that could be mixed up
    // with the loading, so the set-up waits, for at most 5 seconds, until it reports being loaded.
    ASSERT_TRUE(spin([this] { return nodeLineHolder->loaded(); }));
    nodeLine = std::make_unique<NodeLineChoiceProvider>(nodeLineHolder);
  }
  // Taken down from the top: the provider first, then the notifier it was built on, and the
  // directory last.
  void TearDown() override {
    nodeLine.reset();
    nodeLineHolder.reset();
    resetLanguage();
    TempDirFixture::TearDown();
  }

  // The condition is asked once more after the wait, so running out of time gives false instead of
  // passing unnoticed.
  static bool spin(const std::function<bool()>& done, int ms = 5000) {
    vusk::test::waitUntil(done, ms);
    return done();
  }

  // The session's length in milliseconds; no value means disconnected.
  void connectedFor(std::optional<std::int64_t> ms) {
    setAppStateField(container, &AppState::runTime, ms);
  }
  void setGroups(std::vector<Group> groups) {
    setAppStateField(container, &AppState::groups, std::move(groups));
  }
  // The configuration is replaced and not edited in place: the callback gets the current one as
  // const and returns a changed copy.
  void setMode(Mode mode) {
    updateAppConfig(container, [mode](const Config& c) {
      Config next = c;
      next.patchClashConfig.mode = mode;
      return next;
    });
  }
  // "Tokyo 01" is picked and leads to Japan. "Node 7" is there as the member whose name tells no
  // country.
  void onTokyo() { setGroups({selector("Proxy", {"Tokyo 01", "Node 7"}, "Tokyo 01")}); }

  // The notifier is created from a reference to this store, so the store is declared before it and
  // destroyed after it.
  std::unique_ptr<PreferencesStore> prefs;
  state::Container container;
  std::shared_ptr<NodeLineNotifier> nodeLineHolder;
  std::unique_ptr<NodeLineChoiceProvider> nodeLine;
};

TEST_F(HomeStatus, TheConnectedNodesCountryTimeAndChosenLine) {
  HomeStatusBinding binding(container, *nodeLine);
  EXPECT_EQ(binding.snapshot(), (HomeStatusSnapshot{.isConnected = false,
                                                    .isDirect = false,
                                                    .isConnecting = false,
                                                    .statusText = "Disconnected",
                                                    .sessionTime = "",
                                                    .uploadSpeed = "0 B/s",
                                                    .downloadSpeed = "0 B/s"}));
  int changes = 0;
  QObject::connect(&binding, &HomeStatusBinding::changed, [&] { ++changes; });

  onTokyo();
  EXPECT_EQ(changes, 0) << "the node is not named while disconnected";
  // 307 000 ms are 307 seconds, 5 * 60 + 7, and are shown as 00:05:07.
  connectedFor(307'000);
  EXPECT_EQ(binding.statusText(), u8("🇯🇵 Japan"));
  EXPECT_EQ(binding.sessionTime(), "00:05:07");
  EXPECT_TRUE(binding.isConnected());
  EXPECT_FALSE(binding.isDirect());

  // The choice goes into the notifier, not into the binding, so the new text shows that the
  // binding follows it through the provider.
  nodeLineHolder->take(NodeLine{"Line B", "b.example.net"});
  EXPECT_EQ(binding.statusText(), u8("🇯🇵 Japan · Line B"));
  EXPECT_TRUE(nodeLine->hasLine());
  EXPECT_EQ(nodeLine->lineName(), "Line B");

  // Another node of the group without a country in its name.
  updateAppConfig(container, [](const Config& c) {
    Config next = c;
    Profile p;
    p.id = "p";
    // The profile's saved choice for the group goes before the group's own "Tokyo 01". It counts
    // only because currentProfileId names this profile. With no country to show, the status word
    // takes its place and the line's name stays.
    p.selectedMap = {{"Proxy", "Node 7"}};
    next.profiles = {p};
    next.currentProfileId = "p";
    return next;
  });
  EXPECT_EQ(binding.statusText(), u8("Connected · Line B"));
  nodeLineHolder->take(std::nullopt);
  EXPECT_EQ(binding.statusText(), "Connected");

  const int before = changes;
  // The query is part of the application state but not of the snapshot, so the snapshot stays
  // equal and changed() is not emitted.
  setAppStateField(container, &AppState::proxiesQuery, std::string("tok"));
  EXPECT_EQ(changes, before) << "an unrelated change announces nothing";
}

TEST_F(HomeStatus, DirectModeNoGroupsRatesAndTheBusyFlag) {
  HomeStatusBinding binding(container, *nodeLine);
  // The flag shows only while disconnected. It stays set when the session starts below, and there
  // the connected state wins.
  binding.setConnectBusy(true);
  EXPECT_EQ(binding.statusText(), u8("Connecting…"));
  EXPECT_TRUE(binding.isConnecting());

  connectedFor(1000);
  EXPECT_EQ(binding.statusText(), "Connected") << "no groups: no country";
  EXPECT_FALSE(binding.isConnecting());
  setMode(Mode::direct);
  EXPECT_EQ(binding.statusText(), u8("Direct · not proxied"));
  EXPECT_TRUE(binding.isDirect());

  TrafficSample sample;
  // The units go by 1024: 1536 / 1024 = 1.5 KB. The 2 * 1024 * 1024 below come out even and are
  // written as "2 MB", without a decimal.
  sample.up.value = 1536;
  sample.down.value = 2 * 1024 * 1024;
  setAppStateField(container, &AppState::traffics,
                   BoundedList<TrafficSample, kMaxTraffics>{}.added(sample));
  EXPECT_EQ(binding.uploadSpeed(), "1.5 KB/s");
  EXPECT_EQ(binding.downloadSpeed(), "2 MB/s");

  // Cleared before disconnecting, as the text would otherwise go back to "Connecting…" as it was
  // at the start.
  binding.setConnectBusy(false);
  connectedFor(std::nullopt);
  EXPECT_EQ(binding.statusText(), "Disconnected");
  // The mode is still direct at this point; it is the missing session that turns the flag off.
  EXPECT_FALSE(binding.isDirect()) << "direct only while connected";
  EXPECT_EQ(binding.sessionTime(), "");
}

// Off screen the session clock and the speeds tick on without being announced; back on screen
// the snapshot is up to date at once.
TEST_F(HomeStatus, OffScreenTheSnapshotHoldsStill) {
  HomeStatusBinding binding(container, *nodeLine);
  connectedFor(5000);
  EXPECT_EQ(binding.sessionTime(), "00:00:05");
  int changes = 0;
  QObject::connect(&binding, &HomeStatusBinding::changed, [&] { ++changes; });
  binding.setOnScreen(false);
  // Two ticks pass while off screen. The snapshot keeps the 5 seconds, and coming back announces
  // once, with the latest value of 7 seconds and not one change for each tick missed.
  connectedFor(6000);
  connectedFor(7000);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(binding.sessionTime(), "00:00:05");
  binding.setOnScreen(true);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(binding.sessionTime(), "00:00:07");
  connectedFor(std::nullopt);
  EXPECT_EQ(binding.statusText(), "Disconnected") << "on screen, every change shows";
}

TEST(DisplayedNodeName, TheGroupOfTheModeAndTheNodeTheCorePicked) {
  const Group global = selector("GLOBAL", {"Proxy", "Seoul 3"}, "Seoul 3");
  const Group hidden = selector("Hidden", {"Paris 1"}, "Paris 1", GroupType::Selector, true);
  const Group proxy = selector("Proxy", {"Tokyo 01", "Node 7"}, "Tokyo 01");
  const Group auto_ = selector("Auto", {"Tokyo 01", "London 2"}, "London 2", GroupType::URLTest);
  // The group reports a node that is not among its members. For a smart group this gives no name
  // at all, not the reported one.
  const Group smart = selector("Smart", {"Tokyo 01", "London 2"}, "Elsewhere", GroupType::Smart);
  struct Case {
    const char* name;
    std::vector<Group> groups;
    TextMap<std::string> selected;
    Mode mode;
    const char* expected;
  };
  // In the global case GLOBAL stands second in the list, so it is found by name and not by
  // position. In rule mode GLOBAL stands first and is passed over. A saved choice beats the
  // reported node in a selector, "Node 7" over "Tokyo 01", but not in a url-test group, where the
  // core's "London 2" stays.
  const Case cases[] = {
      {"no groups", {}, {}, Mode::rule, ""},
      {"global picks GLOBAL", {proxy, global}, {}, Mode::global, "Seoul 3"},
      {"global without GLOBAL: first", {proxy}, {}, Mode::global, "Tokyo 01"},
      {"rule skips GLOBAL and hidden", {global, hidden, proxy}, {}, Mode::rule, "Tokyo 01"},
      {"rule, all hidden: first", {hidden}, {}, Mode::rule, "Paris 1"},
      {"the saved choice", {proxy}, {{"Proxy", "Node 7"}}, Mode::rule, "Node 7"},
      {"url-test: the core's node", {auto_}, {{"Auto", "Tokyo 01"}}, Mode::rule, "London 2"},
      {"smart: not a member, no node", {smart}, {}, Mode::rule, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(displayedNodeName(c.groups, c.selected, c.mode), u8(c.expected)) << c.name;
}

TEST(ExitCountryNames, TableLanguagesCodesWithoutRowAndFlags) {
  struct Case {
    const char* code;
    const char* language;
    const char* name;
  };
  // The code is matched without regard to case and outer spaces, as "mo" and " ID " show. Hebrew
  // gets the English name, and a code without a row, "QQ", is returned as it is.
  const Case cases[] = {
      {"mo", "en", "Macao"},         {" ID ", "zh", "印度尼西亚"},
      {"KR", "ja", "韓国"},          {"US", "ru", "США"},
      {"US", "he", "United States"}, {"TR", "zh", "土耳其"},
      {"NO", "en", "Norway"},        {"QQ", "en", "QQ"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(exitCountryName(u8(c.code), u8(c.language)), u8(c.name)) << c.code << c.language;
  EXPECT_EQ(exitCountryLabel(u"us", u"en"), u8("🇺🇸 United States"));
  EXPECT_EQ(exitCountryLabel(u"QQ", u"en"), u8("🇶🇶 QQ"));
  // A flag is made from two letters, so three give none. "QQ" above has the right form and keeps
  // its label although no name is known for it.
  EXPECT_EQ(exitCountryLabel(u"USA", u"en"), "") << "no flag, no label";
  // "iw" and "in" are the old codes for Hebrew and Indonesian and are turned into the present
  // ones; the country part after the underscore is dropped.
  EXPECT_EQ(languageCodeOfLocale("iw_IL"), "he");
  EXPECT_EQ(languageCodeOfLocale("in"), "id");
  EXPECT_EQ(languageCodeOfLocale("zh_CN"), "zh");
  // An unknown or empty code is equal to no country, so an exit is not taken for the node's own
  // merely because the node's country is missing.
  EXPECT_FALSE(sameCountryCode(std::nullopt, u"JP"));
  EXPECT_FALSE(sameCountryCode(QString(), u"JP"));
  EXPECT_TRUE(sameCountryCode(QString("jp"), u" JP "));
}

TEST(ExitPhase, EveryRuleInOrder) {
  const NetworkDetectionState none{};
  const NetworkDetectionState testing{.isLoading = true, .isTesting = true};
  const NetworkDetectionState jp{.ipInfo = IpInfo{"198.51.100.1", "JP"}};
  // An address is known here but its code makes no flag, so there is nothing to name and the line
  // stays hidden.
  const NetworkDetectionState noFlag{.ipInfo = IpInfo{"198.51.100.1", "??"}};
  using P = ExitCountryPhase;
  // The rules overlap, so their order matters. A false first argument hides the line even when an
  // address is there. A known address with a false last argument still counts as probing, and a
  // running test wins over the true third argument, which means failed only when there is neither
  // an address nor a test.
  EXPECT_EQ(exitPhaseOf(false, jp, true, true), P::hidden);
  EXPECT_EQ(exitPhaseOf(true, jp, false, true), P::ready);
  EXPECT_EQ(exitPhaseOf(true, noFlag, false, true), P::hidden);
  EXPECT_EQ(exitPhaseOf(true, jp, true, false), P::probing) << "an address from before";
  EXPECT_EQ(exitPhaseOf(true, testing, true, false), P::probing);
  EXPECT_EQ(exitPhaseOf(true, none, true, false), P::failed);
  EXPECT_EQ(exitPhaseOf(true, none, false, false), P::hidden);
}

// The exit line over the real check-IP service. While "connected" the lookups go straight to
// the loopback sources (no mixed port is reported), so no core is needed.
class ExitLine : public HomeStatus {
 protected:
  // Answers yes without asking the system, so the results do not depend on the network of the
  // machine running the test.
  struct Reachable final : NetworkReachability {
    QCoro::Task<bool> isNetworkReachable() override { co_return true; }
  };

  void SetUp() override {
    HomeStatus::SetUp();
    goodUrl = good.addHttp("geo").baseUrl() + testbed::GeoIpServer::kRoute;
    // The fault sits on the route, so each lookup at this server is answered with status 500 and
    // the service gets no country from it.
    failing.setFault(testbed::GeoIpServer::kRoute, testbed::Fault::json(500, "down"));
    failingUrl = failing.addHttp("geo").baseUrl() + testbed::GeoIpServer::kRoute;
    RequestService::instance().setConnectedMixedPort([] { return std::optional<int>(); });
    setAppStateField(container, &AppState::isInit, true);
  }
  void TearDown() override {
    // Ends the loading timer a failed run leaves, so that nothing waits past the test.
    clock.advance(1s);
    service.reset();
    // The request service is a single instance for the whole process, so the port callback is
    // taken out again and does not reach into later tests.
    RequestService::instance().setConnectedMixedPort({});
    good.stop();
    failing.stop();
    HomeStatus::TearDown();
  }
  // The service gets plain pointers to the fixture's members and owns none of them. A second call
  // destroys the service before it, so a line model made with the earlier one must not be used any
  // longer.
  CheckIpService& make(const std::string& url) {
    CheckIpDeps deps;
    deps.clock = &clock;
    deps.container = &container;
    deps.network = &network;
    deps.debouncer = &debouncer;
    // A single source, so a failed answer from it ends the lookup with no other address to try.
    deps.sources = std::vector<ExitIpService>{{QString::fromStdString(url), parseGeoIpCountryCode}};
    service = std::make_unique<CheckIpService>(std::move(deps));
    return *service;
  }
  // Awaiting the check is not enough: the loading state ends by a timer. The virtual clock is
  // moved on by exactly that time, so the timer runs without real waiting.
  void run() {
    test::awaitTask(service->runCheckIp());
    clock.advance(CheckIpService::kLoadingEnd);
  }

  VirtualClock clock;
  // Built from the clock, so the clock has to be declared before it.
  Debouncer debouncer{clock};
  Reachable network;
  testbed::GeoIpServer good, failing;
  std::string goodUrl, failingUrl;
  // Last of the members, so it is destroyed before the clock, the debouncer and the network it
  // points to.
  std::unique_ptr<CheckIpService> service;
};

TEST_F(ExitLine, SameCountryAsTheNodeSaysNothingAnotherIsNamed) {
  onTokyo();
  connectedFor(5000);
  make(goodUrl);
  ExitCountryLineModel line(container, service.get());
  EXPECT_EQ(line.phase(), ExitCountryPhase::hidden) << "loading, no check yet";

  // The running check is put into the state by hand, as run() returns only once the check is over
  // and the phase in between could not be observed.
  container.holder(networkDetectionStateProvider)
      .set({.isLoading = true, .isTesting = true, .ipInfo = std::nullopt});
  EXPECT_EQ(line.phase(), ExitCountryPhase::probing);
  EXPECT_EQ(line.text(), u8("Checking exit…"));
  EXPECT_TRUE(line.dimmed());

  // Tokyo stands for JP, the same country as this answer. The phase is ready while the text is
  // empty, so the two have to be read separately.
  good.setAnswer("198.51.100.7", "JP");
  run();
  EXPECT_EQ(line.phase(), ExitCountryPhase::ready);
  EXPECT_EQ(line.text(), "") << "the node's name tells the country already";

  good.setAnswer("198.51.100.8", "US");
  run();
  EXPECT_EQ(line.text(), u8("Exit 🇺🇸 United States"));
  EXPECT_FALSE(line.dimmed());

  // The US address from the last check is still known, and the missing session alone hides the
  // line.
  connectedFor(std::nullopt);
  EXPECT_EQ(line.phase(), ExitCountryPhase::hidden);
  EXPECT_EQ(line.text(), "");
}

TEST_F(ExitLine, NoAnswerWhileConnectedHintsInRuleModeOnly) {
  onTokyo();
  connectedFor(5000);
  make(failingUrl);
  ExitCountryLineModel line(container, service.get());
  run();
  ASSERT_TRUE(service->probeFailed());
  EXPECT_EQ(line.phase(), ExitCountryPhase::failed);
  EXPECT_EQ(line.text(), u8("This node may be unreachable. Try another one."));

  // Only the mode changes; the failed check stays on record in the service. That is why going back
  // to rule mode brings the hint back without another run.
  setMode(Mode::direct);
  EXPECT_EQ(line.phase(), ExitCountryPhase::hidden);
  EXPECT_EQ(line.text(), "");
  setMode(Mode::rule);
  EXPECT_EQ(line.phase(), ExitCountryPhase::failed);
}

TEST_F(ExitLine, InRussianTheExitNameFollowsTheLanguage) {
  // The base set-up has already chosen English, so that is undone first. The change comes before
  // the model is made, and both the word for the exit and the country's name are expected in
  // Russian.
  resetLanguage();
  useLanguage("ru_RU");
  onTokyo();
  connectedFor(5000);
  // Germany differs from the node's Japan; with the same country the line would be empty and show
  // nothing of the language.
  good.setAnswer("198.51.100.8", "DE");
  make(goodUrl);
  ExitCountryLineModel line(container, service.get());
  run();
  EXPECT_EQ(line.text(), u8("Выход 🇩🇪 Германия"));
}

}  // namespace
}  // namespace vusk::screens::home
