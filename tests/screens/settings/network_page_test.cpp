// The network settings page without a scene: its sections and rows, the core option tiles'
// validators and texts, the Reset action, and each change tapped on the page reaching the
// settings document (and, on the stand-in core, the core by its road).

#include "screens/settings/network/network_page.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>

#include "foundation/config_persistence.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "foundation/task_registry.h"
#include "state/app_holders.h"
#include "state/network_updates.h"
#include "state/tun_switch.h"
#include "support/await.h"
#include "support/dialog_recorder.h"
#include "support/settings_control.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "ui_kit/controls/page_scaffold.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;

// The controller's side of the settings: what the page's actions asked of it.
using RecordingControl = test::RecordingSettingsControl;

// Drives the page model without a scene: rows are found by key and tapped, and the results are
// read from the container, the single-key settings and the recording control. The model is made at
// the first call of page(), so a test can prepare state before it exists. Dialog answers are
// queued before the tap that opens the dialog, and a tap is waited for until its task is done. A
// change can rebuild the rows, so tests fetch a row afresh after each change.
class NetworkPage : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    // These three settings live outside the container and would keep what an earlier test stored,
    // so each gets a fixed start.
    useLocalDnsSetting().set(false);
    ipv6UserChoiceSetting().set(false);
    quicModeSetting().set(QuicBlockMode::block);
  }
  void TearDown() override {
    // The page goes first, while the language and the temporary folder it was built with are still
    // in place; the base class's part comes last, the reverse of SetUp.
    page_.reset();
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }

  // Creates the model only when there is none, so a test that puts its own into page_ gets that
  // one from here and from row() and tap().
  NetworkSettingsPageModel& page() {
    if (!page_) {
      SettingsActionHooks hooks;
      // Only counts the saves asked for directly, apart from the debounced ones; it writes no
      // file.
      hooks.savePreferences = [this]() -> QCoro::Task<void> {
        ++immediateSaves;
        co_return;
      };
      page_ = std::make_unique<NetworkSettingsPageModel>(
          NetworkPageParts{container, *prefs, clock, control, [] { return nullptr; }, hooks,
                           [this] { return quicEffect; }});
    }
    return *page_;
  }
  // An unknown key fails the test but still yields a valid reference, to an empty static row, so
  // the caller's next check does not crash. The reference otherwise points to the page's own row
  // and should not be kept across a change.
  const NetworkRow& row(const char* key) {
    const NetworkRow* r = page().row(QString::fromLatin1(key));
    EXPECT_NE(r, nullptr) << key;
    static const NetworkRow none;
    return r ? *r : none;
  }
  void tap(const char* key) { test::awaitTask(page().tapRowAndWait(QString::fromLatin1(key))); }
  // Changes the core options from outside the page, on a copy of the whole config, so the other
  // fields stay as they were and the page has to notice the change itself.
  void patch(const std::function<void(ClashConfig&)>& change) {
    updateAppConfig(container, [&](const Config& c) {
      Config next = c;
      change(next.patchClashConfig);
      return next;
    });
  }
  const ClashConfig& patchNow() { return container.read(holders::patchClashConfigProvider); }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  RecordingControl control;
  test::DialogRecorder dialogs;
  // The page reads this through a lambda each time it asks, so a test can change it after the page
  // exists; the row shows it after the next refresh or rebuild.
  std::optional<QuicEffective> quicEffect;
  int immediateSaves = 0;
  // Declared last and so destroyed first, before the container, store, clock and control it was
  // given.
  std::unique_ptr<NetworkSettingsPageModel> page_;
};

std::vector<QString> keysOf(const NetworkSection& s) {
  std::vector<QString> keys;
  for (const NetworkRow& r : s.rows) keys.push_back(r.key);
  return keys;
}

TEST_F(NetworkPage, FiveSectionsInOrderWithTheOtherModulesTilesInTheirPlaces) {
  const auto& sections = page().builtSections();
  ASSERT_EQ(sections.size(), 5u);
  const std::vector<QString> titles = {sections[0].title, sections[1].title, sections[2].title,
                                       sections[3].title, sections[4].title};
  EXPECT_EQ(titles, (std::vector<QString>{"System", "TUN", "DNS", "Network", "Advanced"}));
  EXPECT_EQ(keysOf(sections[0]),
            (std::vector<QString>{"systemProxy", "proxyPort", "bypassDomain"}));
  // Without the helper service's flow there is no removal tile.
  EXPECT_EQ(keysOf(sections[1]), (std::vector<QString>{"tunMode"}));
  EXPECT_EQ(keysOf(sections[2]), (std::vector<QString>{"overseasDns", "useLocalDns"}));
  EXPECT_EQ(keysOf(sections[3]), (std::vector<QString>{"ipv6", "quic"}));
  EXPECT_EQ(keysOf(sections[4]),
            (std::vector<QString>{"lanSharing", "domainSniffing", "fakeIpExclude", "testUrl",
                                  "processMatch", "stackMode", "tunMtu"}));
  EXPECT_EQ(row("bypassDomain").viewUrl, "qrc:/Vusk/Screens/Settings/qml/BypassDomainTile.qml");
  EXPECT_NE(row("overseasDns").viewModel, nullptr);

  const auto extra = [](const char* key) {
    NetworkRow r;
    r.key = QString::fromLatin1(key);
    r.viewUrl = QStringLiteral("qrc:/x.qml");
    return std::vector<NetworkRow>{r};
  };
  // The four lists are, in order, bypass, removal, DNS and fake-IP. Three of them replace a
  // built-in row at its place, while removal adds a row after tunMode because there was none.
  page().setExtraRows({extra("bypass"), extra("removal"), extra("dns"), extra("fakeIp")});
  const auto& with = page().builtSections();
  EXPECT_EQ(keysOf(with[0]), (std::vector<QString>{"systemProxy", "proxyPort", "bypass"}));
  EXPECT_EQ(keysOf(with[1]), (std::vector<QString>{"tunMode", "removal"}));
  EXPECT_EQ(keysOf(with[2]), (std::vector<QString>{"dns", "useLocalDns"}));
  // Index 2 is where "fakeIpExclude" stood, after lanSharing and domainSniffing.
  EXPECT_EQ(keysOf(with[4])[2], "fakeIp");
  EXPECT_EQ(page().sections()->rowCount(), 5);
}

// The DNS-tools view under the TUN heading: one model for the page's visit, kept through the
// rebuilds a change brings, gone with the page; without its view or its maker there is none.
TEST_F(NetworkPage, TheTunSectionEndsWithTheDnsToolsViewOverAModelOfThePagesOwn) {
  int made = 0;
  // Becomes null by itself when the object is destroyed, which lets the test see the end of a
  // model that the page owns.
  QPointer<QObject> model;
  const auto openWith = [&](QString view, bool maker) {
    // The old page must go before the new one is made: only then does a null pointer afterwards
    // prove that the model went with its page and that no second one was made.
    page_.reset();
    NetworkPageParts parts{container, *prefs, clock, control, [] { return nullptr; }, {}, {}};
    parts.dnsToolsView = std::move(view);
    if (maker)
      parts.makeDnsTools = [&]() -> std::unique_ptr<QObject> {
        ++made;
        auto m = std::make_unique<QObject>();
        model = m.get();
        return m;
      };
    page_ = std::make_unique<NetworkSettingsPageModel>(std::move(parts));
  };
  const QString url = QStringLiteral("qrc:/Vusk/Screens/Tools/qml/DnsToolsView.qml");
  openWith(url, true);
  EXPECT_EQ(keysOf(page().builtSections()[1]), (std::vector<QString>{"tunMode", "dnsTools"}));
  const NetworkRow& tools = row("dnsTools");
  EXPECT_EQ(tools.viewUrl, url);
  EXPECT_EQ(tools.viewModel, model.data());
  EXPECT_FALSE(tools.tap) << "the view takes its own taps";

  patch([](ClashConfig& c) { c.tun.enable = true; });
  // Proves that the change really rebuilt the rows; otherwise the same tools model below would
  // show nothing.
  EXPECT_TRUE(row("tunMode").checked) << "rebuilt";
  // The same address and a count still at 1: the rebuild reused the model and did not ask the
  // maker again.
  EXPECT_EQ(row("dnsTools").viewModel, model.data());
  EXPECT_EQ(made, 1);

  // The first case has a maker but no view, the second a view but no maker; either one alone gives
  // no row.
  for (const auto& [view, maker] : {std::pair{QString(), true}, std::pair{url, false}}) {
    openWith(view, maker);
    EXPECT_TRUE(model.isNull()) << "gone with the page it was made for";
    EXPECT_EQ(keysOf(page().builtSections()[1]), (std::vector<QString>{"tunMode"}));
  }
  // The maker was not called for the case with an empty view either, so no model is made that
  // nothing would show.
  EXPECT_EQ(made, 1);
}

TEST_F(NetworkPage, AnEmptySectionIsNotShown) {
  NetworkSectionList list;
  // Section "a" has no rows and "b" has one default row; the number of rows decides, not what is
  // in them.
  list.update({NetworkSection{"a", "A", {}}, NetworkSection{"b", "B", {NetworkRow{}}}});
  EXPECT_FALSE(list.data(list.index(0), NetworkSectionList::ShownRole).toBool());
  EXPECT_TRUE(list.data(list.index(1), NetworkSectionList::ShownRole).toBool());
}

TEST_F(NetworkPage, ProxyPortTableAndTheDialogsSubmit) {
  // The limits are tried on both sides: 65535 passes, 0 and 65536 do not. Blanks around the number
  // are dropped, but a sign is refused even where the number would fit, as in "+80".
  const std::vector<std::pair<QString, std::optional<int>>> cases = {
      {" 8080 ", 8080},   {"0", std::nullopt}, {"65536", std::nullopt}, {"12ab", std::nullopt},
      {"", std::nullopt}, {"65535", 65535},    {"-1", std::nullopt},    {"+80", std::nullopt}};
  for (const auto& [text, port] : cases) {
    EXPECT_EQ(parseProxyPort(text), port) << text.toStdString();
    // The validator returns the error text, so it has a value exactly when parsing gives no port.
    EXPECT_EQ(validateProxyPort(text).has_value(), !port.has_value()) << text.toStdString();
  }
  EXPECT_EQ(validateProxyPort("0"), QString("Port must be a number between 1–65535"));

  EXPECT_EQ(row("proxyPort").subtitle, "Set the local proxy listening port · current 7890");
  // The answer carries its blanks on purpose: the page has to parse what the dialog returns, and
  // 8080 is stored.
  dialogs.answers.push_back(QVariant(QStringLiteral(" 8080 ")));
  tap("proxyPort");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  // A reference into the recorder's list, read before the later taps add further dialogs to it.
  const QVariantMap& shown = dialogs.shown[0].properties;
  EXPECT_EQ(shown.value("title").toString(), "Proxy port");
  EXPECT_EQ(shown.value("value").toString(), "7890");
  EXPECT_EQ(shown.value("resetText").toString(), "7890");
  EXPECT_EQ(patchNow().mixedPort, 8080);
  EXPECT_EQ(row("proxyPort").subtitle, "Set the local proxy listening port · current 8080");

  // A refused text and a dismissed dialog change nothing.
  dialogs.answers.push_back(QVariant(QStringLiteral("12ab")));
  tap("proxyPort");
  // std::nullopt stands for a dialog closed without an answer, unlike an answer that is refused.
  dialogs.answers.push_back(std::nullopt);
  tap("proxyPort");
  EXPECT_EQ(patchNow().mixedPort, 8080);
}

TEST_F(NetworkPage, TestUrlTableAndTheTrimmedAddressStored) {
  const std::vector<std::pair<QString, bool>> cases = {{"ftp://example.com/file", false},
                                                       {"http://", false},
                                                       {"https://example.com/path ", true},
                                                       {"http://10.0.0.1:8080/generate_204", true},
                                                       {"example.com", false},
                                                       {"", false}};
  for (const auto& [text, ok] : cases) {
    EXPECT_EQ(parseTestUrl(text).has_value(), ok) << text.toStdString();
    EXPECT_EQ(validateTestUrl(text).has_value(), !ok) << text.toStdString();
  }
  EXPECT_EQ(row("testUrl").subtitle, "http://cp.cloudflare.com/generate_204");
  EXPECT_EQ(row("testUrl").subtitleMaxLines, 1);
  // A refused address leaves the default in place, although this dialog did return an answer.
  dialogs.answers.push_back(QVariant(QStringLiteral("ftp://example.com")));
  tap("testUrl");
  EXPECT_EQ(container.read(holders::appSettingProvider).testUrl,
            "http://cp.cloudflare.com/generate_204");
  dialogs.answers.push_back(QVariant(QStringLiteral("https://probe.example.com/check ")));
  tap("testUrl");
  EXPECT_EQ(container.read(holders::appSettingProvider).testUrl, "https://probe.example.com/check");
  EXPECT_EQ(row("testUrl").subtitle, "https://probe.example.com/check");
}

TEST_F(NetworkPage, MtuSubtitleMarksAndPick) {
  // 1280 is not among the offered sizes, so the subtitle gives the bare number and the dialog has
  // to fall back to marking the first entry.
  patch([](ClashConfig& c) { c.tun.mtu = 1280; });
  EXPECT_EQ(row("tunMtu").subtitle, "1280");
  dialogs.answers.push_back(std::nullopt);
  tap("tunMtu");
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].properties.value("currentIndex").toInt(), 0);
  EXPECT_EQ(dialogs.shown[0].properties.value("options").toStringList(),
            (QStringList{"9000（default, fastest）", "1500（more stable, slightly slower）",
                         "1400（more stable, slightly slower）"}));
  // Entry 0 was only preselected. Closing the dialog must not turn that fallback into a choice,
  // which would have stored 9000.
  EXPECT_EQ(patchNow().tun.mtu, 1280);
  EXPECT_EQ(immediateSaves, 0);

  // The answer is an index into the options, not a size: entry 2 is 1400.
  dialogs.answers.push_back(QVariant(2));
  tap("tunMtu");
  EXPECT_EQ(patchNow().tun.mtu, 1400);
  // The choice asks for one save at once; the dismissed dialog before it asked for none.
  EXPECT_EQ(immediateSaves, 1);
  EXPECT_EQ(row("tunMtu").subtitle, "1400");
  EXPECT_EQ(mtuSubtitle(9000), "9000（default）");
}

TEST_F(NetworkPage, TunOnDisablesTheLocalDnsSwitchWhateverIsStored) {
  // Written before the first row() call creates the page, so no refresh is needed.
  useLocalDnsSetting().set(true);
  EXPECT_TRUE(row("useLocalDns").checked);
  EXPECT_TRUE(row("useLocalDns").interactive);
  patch([](ClashConfig& c) { c.tun.enable = true; });
  EXPECT_FALSE(row("useLocalDns").checked);
  EXPECT_FALSE(row("useLocalDns").interactive);
  EXPECT_EQ(row("useLocalDns").subtitle, "Not supported while TUN is on");
  tap("useLocalDns");  // ignored
  // The stored value survives both the off display and the ignored tap, which is why the switch
  // comes back on when TUN goes off.
  EXPECT_TRUE(useLocalDnsSetting().value());
  EXPECT_EQ(control.silentApplies, 0);
  patch([](ClashConfig& c) { c.tun.enable = false; });
  EXPECT_TRUE(row("useLocalDns").checked);

  // Flipping it stores the flag and re-applies the profile silently.
  tap("useLocalDns");
  EXPECT_FALSE(useLocalDnsSetting().value());
  EXPECT_FALSE(row("useLocalDns").checked);
  // One in total: the tap made while TUN was on did not re-apply anything.
  EXPECT_EQ(control.silentApplies, 1);
}

TEST_F(NetworkPage, QuicStatusTable) {
  using QE = QuicEffective;
  using QM = QuicBlockMode;
  struct Case {
    Mode mode;
    QM quic;
    std::optional<QE> effect;
    const char* text;
  };
  // Direct mode reads as not blocked whatever the rest says. In global mode only the chosen
  // setting counts, so block with notBlocked still reads as blocked, and followProfile with
  // blockedByProfile as not blocked. In rule mode the text follows the effect, and without one it
  // falls back to the general description.
  const std::vector<Case> cases = {
      {Mode::direct, QM::block, QE::blockedByClient, "Currently not blocked"},
      {Mode::global, QM::block, QE::notBlocked, "Currently blocked"},
      {Mode::global, QM::allow, QE::blockedByClient, "Currently not blocked"},
      {Mode::global, QM::followProfile, QE::blockedByProfile, "Currently not blocked"},
      {Mode::rule, QM::block, QE::blockedByClient, "Currently blocked"},
      {Mode::rule, QM::followProfile, QE::blockedByProfile,
       "Blocked by a rule in the subscription"},
      {Mode::rule, QM::allow, QE::blockedByUserRule, "Blocked by your custom rule"},
      {Mode::rule, QM::block, QE::blockedExceptUserRules,
       "Blocked, except traffic matched by your own rules"},
      {Mode::rule, QM::followProfile, QE::partlyByProfile,
       "Blocked for some sites by the subscription"},
      {Mode::rule, QM::allow, QE::notBlocked, "Currently not blocked"},
      {Mode::rule, QM::block, std::nullopt,
       "Makes YouTube and others use regular connections, steadier on most routes"}};
  for (const Case& c : cases)
    EXPECT_EQ(quicStatusText(c.mode, c.quic, c.effect), QString::fromUtf8(c.text))
        << c.text << " " << enumName(c.mode);
  // The subtitle is the choice's name, a dot and the status, then a second line explaining the
  // choice. Only the start is compared, which leaves the explanation's wording free.
  EXPECT_TRUE(quicSubtitle(Mode::rule, QM::followProfile, QE::notBlocked)
                  .startsWith("Follow subscription · Currently not blocked\nFollow subscription:"));

  // Choosing another mode in rule mode shows the plain description until the next build.
  quicEffect = QE::blockedByClient;
  // The effect is a plain fixture field that announces no change, so the page has to be told to
  // read it again.
  page().refresh();
  EXPECT_EQ(row("quic").subtitle, "Intercept · Currently blocked");
  dialogs.answers.push_back(QVariant(1));
  // Cleared before the tap, because the page reads the effect when it rebuilds the row after the
  // choice. Entry 1 of the dialog is allow.
  quicEffect.reset();  // what clearing the builder's status leaves
  tap("quic");
  EXPECT_EQ(quicModeSetting().value(), QM::allow);
  EXPECT_EQ(row("quic").subtitle,
            "Pass through · Makes YouTube and others use regular connections, steadier on most "
            "routes");
  EXPECT_EQ(control.silentApplies, 1);
}

TEST_F(NetworkPage, ResetCancelKeepsEverythingConfirmResetsVpnAndTunOnly) {
  // The values differ from what a reset gives, so that a field put back can be told from one left
  // alone.
  patch([](ClashConfig& c) {
    c.tun.enable = true;
    c.tun.mtu = 1400;
    c.tun.stack = TunStack::gvisor;
    c.mixedPort = 7001;
    c.ipv6 = true;
  });
  ipv6UserChoiceSetting().set(true);
  quicModeSetting().set(QuicBlockMode::allow);
  updateVpnSettings(container, [](const VpnProps& v) {
    VpnProps next = v;
    next.ipv6 = false;
    next.allowBypass = false;
    next.accessControl.enable = true;
    return std::optional<VpnProps>(next);
  });
  EXPECT_TRUE(row("tunMode").checked);
  // A copy, not a reference: it is compared with the document after later changes.
  const Config before = container.read(holders::configHolder);

  // The answer false is the dialog's cancel, so the whole document must equal the copy.
  dialogs.answers.push_back(QVariant(false));
  page().reset();  // the title bar's action
  EXPECT_EQ(container.read(holders::configHolder), before);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0].properties.value("title").toString(), "Reset");
  EXPECT_EQ(dialogs.shown[0].properties.value("content").toString(), "Make sure to reset");

  dialogs.answers.push_back(QVariant(true));
  page().reset();  // the title bar's action
  const Config& after = container.read(holders::configHolder);
  // The whole TUN part is compared with a default one, which covers the switch, the MTU of 1400
  // and the stack together.
  EXPECT_EQ(after.patchClashConfig.tun, Tun{});
  EXPECT_FALSE(row("tunMode").checked);
  EXPECT_EQ(row("tunMtu").subtitle, "9000（default）");
  // Port and IPv6 sit in the same patch as TUN but are not part of the reset.
  EXPECT_EQ(after.patchClashConfig.mixedPort, 7001);
  EXPECT_TRUE(after.patchClashConfig.ipv6);
  EXPECT_EQ(row("ipv6").subtitle.left(2), "On");
  EXPECT_EQ(quicModeSetting().value(), QuicBlockMode::allow);
  // Both were set to false above and return to true, while access control in the same VPN settings
  // keeps its value.
  EXPECT_TRUE(after.vpnProps.ipv6);
  EXPECT_TRUE(after.vpnProps.allowBypass);
  EXPECT_TRUE(after.vpnProps.accessControl.enable);  // kept
  EXPECT_EQ(after.networkProps, before.networkProps);
}

TEST_F(NetworkPage, SystemProxyTwiceIsTheStartDocumentSavedOnceAfterTheDebounce) {
  // The app's document listener: every committed change schedules the debounced save.
  Debouncer debouncer(clock);
  int saves = 0;
  // Connects the container to the debouncer as the app would; the page itself does not save on
  // this path.
  state::Subscription saving =
      container.holder(holders::configHolder).listen([&](const Config&, const Config&) {
        scheduleSavePreferences(debouncer, [&] { ++saves; });
      });
  const Config before = container.read(holders::configHolder);
  EXPECT_TRUE(row("systemProxy").checked);
  tap("systemProxy");
  EXPECT_FALSE(row("systemProxy").checked);
  clock.advance(100ms);
  tap("systemProxy");
  // Two flips restore an equal document, yet each was a change of its own and scheduled the save
  // anew.
  EXPECT_EQ(container.read(holders::configHolder), before);
  // The second tap at 100 ms restarted the wait. This step ends 599 ms after that tap and 699 ms
  // after the first, so a wait counted from the first tap would already have saved at 600.
  clock.advance(599ms);
  EXPECT_EQ(saves, 0);
  clock.advance(1ms);
  EXPECT_EQ(saves, 1);
  // No wait from the first tap is left over to save a second time.
  clock.advance(2s);
  EXPECT_EQ(saves, 1);
}

TEST_F(NetworkPage, NetworkAndVpnUpdatesCommitOnlyARealChange) {
  int commits = 0;
  state::Subscription counting =
      container.holder(holders::configHolder).listen([&](const Config&, const Config&) {
        ++commits;
      });
  // An updater can decline in two ways: by returning no value, or by returning the value it was
  // given. Neither counts as a commit.
  updateNetworkSettings(container, [](const NetworkProps&) { return std::nullopt; });
  updateNetworkSettings(container, [](const NetworkProps& n) { return std::optional(n); });
  updateVpnSettings(container, [](const VpnProps&) { return std::nullopt; });
  EXPECT_EQ(commits, 0);
  // Two changes in a row compose.
  updateNetworkSettings(container, [](const NetworkProps& n) {
    NetworkProps next = n;
    next.bypassDomain = {"*.example"};
    return std::optional(next);
  });
  // The updater gets the settings with the bypass list already changed; copying them and setting
  // one field keeps both changes.
  updateNetworkSettings(container, [](const NetworkProps& n) {
    NetworkProps next = n;
    next.systemProxy = false;
    return std::optional(next);
  });
  EXPECT_EQ(commits, 2);
  const NetworkProps now = container.read(holders::networkSettingProvider);
  EXPECT_EQ(now.bypassDomain, std::vector<std::string>{"*.example"});
  EXPECT_FALSE(now.systemProxy);
  // The VPN settings are still the defaults, so the network updates did not spill over into them.
  EXPECT_EQ(container.read(holders::vpnSettingProvider), VpnProps{});
}

TEST_F(NetworkPage, TheTunTileAsksForTheOppositeOfWhatItShows) {
  // The tap only records a request and the recording control does not turn TUN on, so the next
  // line sets it by hand before the second tap can ask for off.
  tap("tunMode");
  patch([](ClashConfig& c) { c.tun.enable = true; });
  tap("tunMode");
  EXPECT_EQ(control.tunRequests, (std::vector<bool>{true, false}));
}

TEST_F(NetworkPage, ChoiceTilesWriteThePatchAndSniffingAsksForOneSetup) {
  // Entry 1 is "always" here; each choice dialog has its own index order, and entry 0 of the stack
  // dialog is gvisor.
  dialogs.answers.push_back(QVariant(1));
  tap("processMatch");
  EXPECT_EQ(patchNow().findProcessMode, FindProcessMode::always);
  EXPECT_EQ(row("processMatch").subtitle, "Always (higher cost)");
  dialogs.answers.push_back(QVariant(0));
  tap("stackMode");
  EXPECT_EQ(patchNow().tun.stack, TunStack::gvisor);
  EXPECT_EQ(patchNow().tun.mtu, 9000);  // the other TUN fields kept
  EXPECT_EQ(row("stackMode").subtitle, "gvisor");
  dialogs.answers.push_back(std::nullopt);
  tap("stackMode");
  EXPECT_EQ(patchNow().tun.stack, TunStack::gvisor);

  tap("lanSharing");
  EXPECT_TRUE(patchNow().allowLan);
  // Sharing on the LAN is written without asking for a setup, so the 1 counted below comes from
  // the sniffing switch alone.
  EXPECT_EQ(control.setups, 0);
  tap("domainSniffing");
  // Sniffing starts on, so a single tap turns it off.
  EXPECT_FALSE(patchNow().snifferEnable);
  EXPECT_EQ(control.setups, 1);
}

TEST_F(NetworkPage, TheResetActionGoesIntoTheEnclosingScaffold) {
  QQuickItem root;
  // A child of root: the page is given this inner item and must find the scaffold attached further
  // up.
  QQuickItem body(&root);
  // Outside a scaffold: nothing, and no failure.
  page().attachScaffold(&body, {QVariant(1)});

  ui::PageScaffoldState scaffold(QStringLiteral("Network settings"));
  scaffold.attach(&root);
  ui::AppBarSearchState search;
  // A search state is put into the bar first, to show that adding the page's action changes the
  // actions only and leaves the rest of the bar.
  scaffold.updatePageScaffoldHeader([&](const auto&) { return search; });
  page().attachScaffold(&body, {QVariant(1)});
  EXPECT_EQ(scaffold.appBarState().actions.size(), 1);
  EXPECT_TRUE(scaffold.appBarState().searchState.has_value());
  // A rebuild puts it in place again.
  scaffold.setPageActions({});
  // The actions were just emptied, so any change that rebuilds the page will do; the one action
  // must come back without a new attachScaffold call.
  tap("lanSharing");
  EXPECT_EQ(scaffold.appBarState().actions.size(), 1);
  scaffold.detach();
}

}  // namespace
}  // namespace vusk::screens::settings
