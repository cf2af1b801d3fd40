// The network settings' list and choice tiles through the real settings actions: the overseas
// DNS choice and its custom prompt, the fake-ip exclusions (applicability, the 200-entry limit,
// the stored list), the bypass domains with their confirmed reset, the node line picker, card
// and chip (on the stand-in core, a switch while connected closes the core's connections) and
// the TUN component removal tile against a helper on the pipe and the emulated service manager.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>

#include "../../helper_client/fake_helper.h"
#include "core_config/dns_rewrites.h"
#include "foundation/gate.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "foundation/toasts.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_installer.h"
#include "helper_client/tun_helper_flow.h"
#include "panel/board_config.h"
#include "screens/settings/network/bypass_domain_tile.h"
#include "screens/settings/network/dns_upstream_tile.h"
#include "screens/settings/network/fake_ip_exclude_tile.h"
#include "screens/settings/network/node_line_entry.h"
#include "screens/settings/network/node_line_picker.h"
#include "screens/settings/network/tun_removal_tile.h"
#include "settings_actions/settings_actions.h"
#include "stand_in_fixture.h"
#include "state/app_holders.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/settings_control.h"
#include "support/test_language.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;

// The root navigator as a scripted user: each dialog gets the next answer. An answer may act on
// the dialog's model and keep the dialog open until the model asks to close.
class ScriptedNavigator final : public RootNavigator {
 public:
  // One step of the script. No value means the user dismissed the dialog. act runs while the
  // dialog is open and can read its content or drive its model. holdUntilClosed matters just for a
  // node line picker; with other content pushDialog answers at once even when it is set.
  struct Answer {
    std::optional<QVariant> value;
    std::function<void(const DialogContent&)> act;
    bool holdUntilClosed = false;
  };
  // Mounted in the global navigator for its whole life, so prompts raised deep inside the settings
  // actions come here without being handed a navigator.
  ScriptedNavigator() { GlobalNavigator::instance().mount(this); }
  ~ScriptedNavigator() override { GlobalNavigator::instance().unmount(this); }

  // Records the content, takes the next answer, runs its act, waits if asked to, then returns the
  // value. With the script used up the answer is a default one, so an unexpected dialog counts as
  // dismissed instead of hanging the test; the size of shown gives it away.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    Answer answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    auto* picker = qobject_cast<NodeLinePickerModel*>(
        content.properties.value(QStringLiteral("model")).value<QObject*>());
    std::shared_ptr<Gate> gate;
    if (answer.holdUntilClosed && picker) {
      // Open until the model asks to close, as the root navigator keeps it.
      gate = std::make_shared<Gate>();
      // Both signals are connected before act runs, because act may dismiss the picker at once, as
      // the card test does; connected later, the signal would be lost and the wait would not end.
      // The shared pointer keeps the gate alive for the connections even after this coroutine has
      // returned.
      QObject::connect(picker, &NodeLinePickerModel::closeRequested, [gate] { gate->open(); });
      QObject::connect(picker, &QObject::destroyed, [gate] { gate->open(); });
    }
    if (answer.act) answer.act(content);
    if (gate) co_await Gate::wait(gate);
    co_return answer.value;
  }
  // The text a content's validator gives for `text` (empty: accepted).
  static QString check(const DialogContent& content, const QString& text) {
    auto* v = qobject_cast<TextValidatorObject*>(
        content.properties.value(QStringLiteral("validator")).value<QObject*>());
    // Kept apart from the empty text, which means accepted: a dialog built without a validator
    // must not pass as one that accepts everything.
    return v ? v->validate(text) : QStringLiteral("<no validator>");
  }

  // A reference into shown is good only until the next dialog is recorded, since the vector may
  // move its elements.
  std::vector<DialogContent> shown;
  std::deque<Answer> answers;
};

// Runs the real actions on temporary preferences with a recording controller. Prompts go to the
// scripted navigator, and counters on the controller tell how often a change was applied.
class ListsRig : public test::StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    test::useTestLanguage("en");
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    useLocalDnsSetting().set(false);
    dnsUpstreamModeSetting().set(DnsUpstreamMode::auto_);
    dnsUpstreamCustomSetting().set(QString());
    fakeIpExcludeSetting().set({});
    hooks.promptCustomDnsUpstream = [](QString current) {
      return promptCustomDnsUpstream(std::move(current));
    };
    hooks.nodeLines = [this] { return offered; };
  }
  // Deferred deletes are sent while the actions still exist, and the actions go before the base
  // fixture takes down the client that their controller source reads.
  void TearDown() override {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    actions_.reset();
    test::resetTestLanguage();
    StandInFixture::TearDown();
  }
  // Built on first use, so a test can start a core or change the hooks beforehand; later calls
  // return the same object.
  SettingsActions& actions() {
    if (!actions_)
      actions_ = std::make_unique<SettingsActions>(container, *prefs, clock, controller,
                                                   coreSource(), hooks);
    return *actions_;
  }
  // Looks at client_ each time it is called, so a core started after the actions were built is
  // still reached.
  ControllerSource coreSource() {
    return [this]() -> ControllerClient* { return client_.get(); };
  }
  std::optional<QString> stored(const char* key) {
    return test::awaitTask(prefs->prefsGetString(QString::fromLatin1(key)));
  }
  // The option list answers with the index of the chosen row, not with its text.
  static ScriptedNavigator::Answer pickIndex(int i) { return {QVariant(i), {}, false}; }
  static ScriptedNavigator::Answer enter(QString text) { return {QVariant(text), {}, false}; }
  static ScriptedNavigator::Answer dismiss() { return {}; }
  // Types each text into the open dialog and notes what its check says, then answers `value`.
  ScriptedNavigator::Answer checking(QStringList texts, std::optional<QVariant> value = {}) {
    return {value,
            [this, texts](const DialogContent& c) {
              QStringList said;
              for (const QString& t : texts) said << ScriptedNavigator::check(c, t);
              checks.push_back(said);
            },
            false};
  }
  // One list for each checked dialog, one string for each text; an empty string stands for
  // accepted.
  std::vector<QStringList> checks;

  using Controller = test::RecordingSettingsControl;

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  Controller controller;
  SettingsActionHooks hooks;
  std::vector<NodeLine> offered;
  std::unique_ptr<SettingsActions> actions_;
  ScriptedNavigator navigator;
  test::ToastCapture toasts;
};

// ---- overseas DNS ----

TEST_F(ListsRig, DnsSubtitleNamesTheModeWhatItDoesAndTheLocalDnsPrecedence) {
  const QString via =
      "Only for overseas domains, queried through the proxy; domestic resolution unchanged";
  // The custom address appears only in custom mode: the Quad9 row has one stored and does not show
  // it. Auto leaves the DNS to the subscription and so has no word about the proxy. Local DNS adds
  // its precedence as a second line instead of replacing the mode.
  struct Case {
    DnsUpstreamMode mode;
    QString custom;
    bool local;
    QString expected;
  } cases[] = {
      {DnsUpstreamMode::auto_, "", false, "Auto (recommended) · Use the subscription's own DNS"},
      {DnsUpstreamMode::google, "", false, "Google · " + via},
      {DnsUpstreamMode::quad9, "https://x/dns-query", false, "Quad9 · " + via},
      {DnsUpstreamMode::custom, "tls://1.1.1.1", false, "Custom · tls://1.1.1.1 · " + via},
      {DnsUpstreamMode::cloudflare, "", true,
       "Cloudflare · " + via + "\n\"Use local DNS\" is on and takes precedence"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dnsUpstreamSubtitle(c.mode, c.custom, c.local), c.expected)
        << c.expected.toStdString();
}

TEST_F(ListsRig, DnsChoiceStoresReappliesAndSkipsWhatIsAlreadySet) {
  DnsUpstreamTile tile(actions());
  QSignalSpy changed(&tile, &DnsUpstreamTile::changed);

  // The rows are Auto 0, Cloudflare 1, Google 2, Quad9 3 and Custom 4, in the order checked below.
  navigator.answers = {pickIndex(2)};  // Google
  test::awaitTask(tile.choose());
  ASSERT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(navigator.shown[0].properties.value("title").toString(), "Overseas DNS");
  EXPECT_EQ(navigator.shown[0].properties.value("options").toStringList(),
            (QStringList{"Auto (recommended)", "Cloudflare", "Google", "Quad9", "Custom"}));
  EXPECT_EQ(navigator.shown[0].properties.value("currentIndex").toInt(), 0);
  EXPECT_EQ(dnsUpstreamModeSetting().value(), DnsUpstreamMode::google);
  EXPECT_EQ(stored(prefkey::kDnsUpstream), "google");
  // Storing the choice applies it once. The count is carried through the whole test: a later step
  // that must change nothing is checked by the count staying where it was.
  EXPECT_EQ(controller.silentApplies, 1);
  EXPECT_GE(changed.count(), 1);
  EXPECT_TRUE(tile.subtitle().startsWith("Google · "));

  // The mode already set: nothing, no re-apply. A dismissed choice: nothing either.
  navigator.answers = {pickIndex(2), dismiss()};
  test::awaitTask(tile.choose());
  test::awaitTask(tile.choose());
  EXPECT_EQ(controller.silentApplies, 1);

  // Custom: the prompt checks while typing; a dismissed prompt changes nothing.
  navigator.answers = {pickIndex(4), checking({"not a resolver", "", "tls://9.9.9.9"})};
  // One call takes two answers: row 4 from the option list, then the prompt's. The second has no
  // value, so Custom was picked but not completed, and the mode stays Google.
  test::awaitTask(tile.choose());
  const DialogContent& prompt = navigator.shown.back();
  EXPECT_EQ(prompt.kind, "textInput");
  EXPECT_EQ(prompt.properties.value("title").toString(), "Custom");
  EXPECT_EQ(prompt.properties.value("value").toString(), "");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_TRUE(checks[0][0].startsWith("Enter an IP address"));
  EXPECT_TRUE(checks[0][1].startsWith("Enter an IP address"));
  EXPECT_EQ(checks[0][2], "");
  EXPECT_EQ(dnsUpstreamModeSetting().value(), DnsUpstreamMode::google);

  const QString typed = "https://dns.example.net/dns-query";
  const QString normalised = QString::fromStdString(*normalizeDnsServerUrl(typed.toStdString()));
  navigator.answers = {pickIndex(4), enter(typed)};
  test::awaitTask(tile.choose());
  EXPECT_EQ(dnsUpstreamModeSetting().value(), DnsUpstreamMode::custom);
  EXPECT_EQ(dnsUpstreamCustomSetting().value(), normalised);
  EXPECT_EQ(stored(prefkey::kDnsUpstreamCustom), normalised);
  EXPECT_EQ(controller.silentApplies, 2);

  // The same address again: nothing. Away to Google and back: the prompt has the last address.
  navigator.answers = {pickIndex(4), enter(typed), pickIndex(2), pickIndex(4), dismiss()};
  // Five answers serve three calls. The first takes Custom and the same address: the count stays
  // 2. The second takes Google: 3, with the custom address kept. The third takes Custom, whose
  // prompt opens with that address, and is dismissed.
  test::awaitTask(tile.choose());
  EXPECT_EQ(controller.silentApplies, 2);
  test::awaitTask(tile.choose());
  EXPECT_EQ(controller.silentApplies, 3);
  EXPECT_EQ(dnsUpstreamCustomSetting().value(), normalised);
  test::awaitTask(tile.choose());
  EXPECT_EQ(navigator.shown.back().properties.value("value").toString(), normalised);
}

// ---- fake-ip exclusions ----

TEST_F(ListsRig, FakeIpExclusionsApplyOnlyToFakeIpWithTheBlacklistFilter) {
  // No DNS section at all is unknown. An explicit enable of false wins even over fake-ip, while a
  // missing enable does not count as off. A missing enhanced-mode is not fake-ip. The mode is
  // compared without regard to case or surrounding spaces, so " Fake-IP " is a yes. A missing or
  // empty filter mode counts as the blacklist; whitelist and rule give otherFilterMode.
  struct Case {
    std::optional<Json> dns;
    FakeIpExcludeApplies expected;
  } cases[] = {
      {std::nullopt, FakeIpExcludeApplies::unknown},
      {Json{{"enable", false}, {"enhanced-mode", "fake-ip"}}, FakeIpExcludeApplies::notFakeIp},
      {Json{{"enable", true}}, FakeIpExcludeApplies::notFakeIp},
      {Json{{"enhanced-mode", "redir-host"}}, FakeIpExcludeApplies::notFakeIp},
      {Json{{"enhanced-mode", " Fake-IP "}}, FakeIpExcludeApplies::yes},
      {Json{{"enhanced-mode", "fake-ip"}, {"fake-ip-filter-mode", ""}}, FakeIpExcludeApplies::yes},
      {Json{{"enhanced-mode", "fake-ip"}, {"fake-ip-filter-mode", "BlackList"}},
       FakeIpExcludeApplies::yes},
      {Json{{"enhanced-mode", "fake-ip"}, {"fake-ip-filter-mode", "whitelist"}},
       FakeIpExcludeApplies::otherFilterMode},
      {Json{{"enable", true}, {"enhanced-mode", "fake-ip"}, {"fake-ip-filter-mode", "rule"}},
       FakeIpExcludeApplies::otherFilterMode},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fakeIpExcludeApplies(c.dns), c.expected) << (c.dns ? c.dns->dump() : "none");

  // The subtitle: unknown reads like yes (count or description).
  EXPECT_EQ(fakeIpExcludeSubtitle(FakeIpExcludeApplies::unknown, 3), "3 added");
  EXPECT_TRUE(fakeIpExcludeSubtitle(FakeIpExcludeApplies::yes, 0).startsWith("If an app"));
  EXPECT_EQ(fakeIpExcludeSubtitle(FakeIpExcludeApplies::notFakeIp, 3),
            "The current subscription does not use fake-ip; nothing to set");
  EXPECT_EQ(fakeIpExcludeSubtitle(FakeIpExcludeApplies::otherFilterMode, 0),
            "The current subscription uses whitelist / rule mode; this setting has no effect");
}

TEST_F(ListsRig, TheTwoHundredAndFirstExclusionIsRefusedAnEntryOfAFullListMayBeEdited) {
  QStringList full;
  // Entries d0 to d199: exactly the limit.
  for (int i = 0; i < 200; ++i) full << QStringLiteral("d%1.example.com").arg(i);
  EXPECT_EQ(validateFakeIpExcludeEntry("new.example.com", full), "At most 200 entries");
  // Text that is already in the full list passes, since saving it would add no 201st entry.
  EXPECT_EQ(validateFakeIpExcludeEntry("d7.example.com", full), std::nullopt);
  // The malformed text gets the message about its form even though the list is full: that
  // complaint comes before the limit.
  EXPECT_EQ(validateFakeIpExcludeEntry("not a domain", full), "Not a valid domain pattern");
  // Without the first entry there are 199, so the new one becomes the 200th and fits.
  EXPECT_EQ(validateFakeIpExcludeEntry("new.example.com", full.mid(1)), std::nullopt);

  // Through the editor: its dialog checks against the stored list.
  fakeIpExcludeSetting().set(full);
  FakeIpExcludeEditor page(actions());
  auto* editor = page.editor();
  // Neither answer carries a value, so both dialogs are dismissed and the list still has 200
  // entries when the second is checked.
  navigator.answers = {checking({"new.example.com"}), checking({"d3.example.com"})};
  test::awaitTask(editor->editItem(std::nullopt));
  test::awaitTask(editor->editItem(QStringLiteral("d3.example.com")));
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0], QStringList{"At most 200 entries"});
  EXPECT_EQ(checks[1], QStringList{""});
}

TEST_F(ListsRig, AnEditedExclusionListIsNormalisedStoredAndReapplied) {
  FakeIpExcludeTile tile(actions(), Json{{"enhanced-mode", "fake-ip"}});
  EXPECT_TRUE(tile.subtitle().startsWith("If an app"));
  QSignalSpy changed(&tile, &FakeIpExcludeTile::changed);
  std::unique_ptr<FakeIpExcludeEditor> page(tile.openEditor());
  auto* editor = page->editor();
  // The first entry is typed with capitals to see it lowered: Example.COM is stored as
  // example.com. The leading +. of the second is kept.
  navigator.answers = {enter("Example.COM"), enter("+.games.example")};
  test::awaitTask(editor->editItem(std::nullopt));
  test::awaitTask(editor->editItem(std::nullopt));
  EXPECT_EQ(fakeIpExcludeSetting().value(), (QStringList{"example.com", "+.games.example"}));
  EXPECT_EQ(editor->values(), fakeIpExcludeSetting().value());
  // The store holds the list as one JSON array in a string, in the order of entry.
  EXPECT_EQ(stored(prefkey::kFakeIpExclude), R"(["example.com","+.games.example"])");
  EXPECT_EQ(controller.silentApplies, 2);
  EXPECT_EQ(tile.subtitle(), "2 added");
  EXPECT_GE(changed.count(), 2);
  editor->remove(0);
  test::awaitTask([]() -> QCoro::Task<void> { co_return; }());
  EXPECT_EQ(fakeIpExcludeSetting().value(), QStringList{"+.games.example"});

  // A subscription with DNS off: the tile says the list has no use.
  FakeIpExcludeTile off(actions(), Json{{"enable", false}});
  EXPECT_EQ(off.subtitle(), "The current subscription does not use fake-ip; nothing to set");
}

// ---- bypass domains ----

TEST_F(ListsRig, BypassEditsGoToTheDocumentAndResetRestoresTheBuiltInListOnlyWhenConfirmed) {
  BypassDomainTile tile(actions(), container);
  EXPECT_EQ(tile.title(), "Bypass domain");
  EXPECT_EQ(tile.subtitle(), "Only takes effect when the system proxy is enabled");
  std::unique_ptr<BypassDomainEditor> page(tile.openEditor());
  auto* editor = page->editor();
  const std::vector<std::string> builtIn = defaultBypassDomains();
  ASSERT_EQ(builtIn.size(), 17u);
  EXPECT_EQ(editor->values().size(), 17);

  navigator.answers = {enter("*.corp.example")};
  test::awaitTask(editor->editItem(std::nullopt));
  std::vector<std::string> now = container.read(holders::networkSettingProvider).bypassDomain;
  ASSERT_EQ(now.size(), 18u);
  EXPECT_EQ(now.back(), "*.corp.example");
  EXPECT_EQ(editor->values().size(), 18);
  editor->remove(0);
  // 18 less one is 17 again, the size of the built-in list, so the next line compares the
  // contents: with the first entry gone and *.corp.example added the lists differ, and the reset
  // has something to restore.
  EXPECT_EQ(container.read(holders::networkSettingProvider).bypassDomain.size(), 17u);
  EXPECT_NE(container.read(holders::networkSettingProvider).bypassDomain, builtIn);

  // Cancelled: unchanged. Confirmed: exactly the built-in entries in their order.
  const std::vector<std::string> before =
      container.read(holders::networkSettingProvider).bypassDomain;
  navigator.answers = {{QVariant(false), {}, false}};
  test::awaitTask(page->resetList());
  EXPECT_EQ(navigator.shown.back().properties.value("title").toString(), "Reset");
  EXPECT_EQ(container.read(holders::networkSettingProvider).bypassDomain, before);
  navigator.answers = {{QVariant(true), {}, false}};
  test::awaitTask(page->resetList());
  EXPECT_EQ(container.read(holders::networkSettingProvider).bypassDomain, builtIn);
  EXPECT_EQ(editor->values().size(), 17);
}

// ---- node line ----

TEST(NodeLineMask, HidesMostOfTheEntryHost) {
  // An IPv4 host keeps its first number, an IPv6 host the part before the first colon. A name
  // keeps two characters, then the stars, then the rest from its first dot:
  // entry-tokyo.example.net gives en, ***, .example.net. Short names get the stars too, so ab is
  // not shown as complete. In x.y the two characters are "x." and the rest from the dot is ".y",
  // hence x.***.y.
  struct Case {
    std::string host;
    QString expected;
  } cases[] = {
      {"203.0.113.7", "203.***"},
      {"2001:db8::1", "2001:***"},
      {"tk.example.net", "tk***.example.net"},
      {"entry-tokyo.example.net", "en***.example.net"},
      {"localhost", "lo***"},
      {"a", "a***"},
      {"ab", "ab***"},
      {"x.y", "x.***.y"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskNodeHost(NodeLine{"n", c.host}), c.expected) << c.host;
}

TEST_F(ListsRig, NoLinesMeansNoCardOrChipAndTheyAppearWhenTheRemoteConfigurationBringsLines) {
  // Neither a configuration nor a function to ask for lines: the entry has nothing to offer and
  // stays hidden.
  NodeLineEntryModel none(actions(), nullptr);
  EXPECT_FALSE(none.shown());

  board::BoardConfig config(nullptr, clock, QStringLiteral("xboard"), QStringLiteral("/api/v1"));
  NodeLineEntryModel chip(actions(), &config);
  EXPECT_FALSE(chip.shown());
  EXPECT_EQ(chip.choiceName(), "Default route");
  QSignalSpy changed(&chip, &NodeLineEntryModel::changed);
  // A document without node_lines comes first, so it is the lines and not just the arrival of a
  // configuration that make the chip appear.
  Json document{
      {"panelType", "xboard"},
      {"panels",
       {{"xboard", Json::array({{{"url", "https://p.example"}, {"description", "main"}}})}}}};
  config.applyRemoteConfigJson(document, QStringLiteral("first"));
  // The condition is never true, so this just turns the loop for 50 ms; a wrong change that comes
  // late would be missed without it.
  test::spinUntil([] { return false; }, 50);
  EXPECT_FALSE(chip.shown());
  document["node_lines"] = Json::array({Json{{"name", "Tokyo"}, {"host", "tk.example.net"}}});
  config.applyRemoteConfigJson(document, QStringLiteral("second"));
  ASSERT_TRUE(test::spinUntil([&] { return chip.shown(); }));
  EXPECT_GE(changed.count(), 1);
  ASSERT_EQ(chip.lines().size(), 1u);
  EXPECT_EQ(chip.lines()[0].host, "tk.example.net");

  // The choice's name follows the holder.
  actions().nodeLineHolder()->take(NodeLine{"Tokyo", "tk.example.net"});
  EXPECT_EQ(chip.choiceName(), "Tokyo");
}

TEST_F(ListsRig, ThePickerMarksTheChoiceAndAPickClosesItOnceApplied) {
  offered = {NodeLine{"Tokyo", "tk.example.net"}, NodeLine{"Osaka", "203.0.113.9"}};
  test::awaitTask(actions().reconcileNodeLines(offered));  // loaded: the default route
  NodeLinePickerModel picker(actions(), offered);
  QVariantList entries = picker.entries();
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0].toMap().value("title").toString(), "Default route");
  EXPECT_TRUE(entries[0].toMap().value("selected").toBool());
  EXPECT_EQ(entries[2].toMap().value("subtitle").toString(), "203.***");
  EXPECT_FALSE(entries[1].toMap().value("selected").toBool());

  QSignalSpy closes(&picker, &NodeLinePickerModel::closeRequested);
  test::awaitTask(picker.pick(1));
  EXPECT_EQ(closes.count(), 1);
  EXPECT_EQ(controller.silentReapplies, 1);
  EXPECT_EQ(toasts.texts(), QStringList{"Switched to \"Tokyo\", re-applying nodes"});
  EXPECT_TRUE(picker.entries()[1].toMap().value("selected").toBool());
  EXPECT_EQ(decodeNodeLine(stored(kNodeLineKey))->host, "tk.example.net");

  // The same line again: closed, nothing stored or re-applied, no toast.
  test::awaitTask(picker.pick(1));
  EXPECT_EQ(closes.count(), 2);
  EXPECT_EQ(controller.silentReapplies, 1);
  EXPECT_EQ(toasts.toasts.size(), 1u);

  // A sheet that has closed meanwhile: the choice is applied without a toast or close.
  picker.markClosed();
  // From Tokyo to the default route would be a real switch, so the unchanged counts tell that the
  // pick was dropped and not merely taken for the same line.
  test::awaitTask(picker.pick(0));
  EXPECT_EQ(closes.count(), 2);
  EXPECT_EQ(controller.silentReapplies, 1);  // a closed sheet takes no choice
}

TEST_F(ListsRig, TheCardOpensThePickerOverTheOfferedLines) {
  offered = {NodeLine{"Tokyo", "tk.example.net"}};
  NodeLineEntryModel card(actions(), nullptr, [this] { return offered; });
  ASSERT_TRUE(card.shown());
  std::vector<QVariantList> seen;
  // No value, an act, and held open: the dialog ends by the model's own close request, as when the
  // user dismisses the sheet.
  navigator.answers = {{std::nullopt,
                        [&seen](const DialogContent& c) {
                          auto* m = qobject_cast<NodeLinePickerModel*>(
                              c.properties.value("model").value<QObject*>());
                          ASSERT_TRUE(m);
                          seen.push_back(m->entries());
                          m->dismiss();
                        },
                        true}};
  test::awaitTask(card.openPicker());
  ASSERT_TRUE(test::spinUntil([&] { return !seen.empty(); }));
  ASSERT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(navigator.shown[0].kind, kNodeLinePickerKind);
  // The default route and Tokyo. Closing without a pick applies nothing.
  EXPECT_EQ(seen[0].size(), 2);
  EXPECT_EQ(controller.silentReapplies, 0);
}

// A switch while connected with "close connections" on: the stand-in core drops the tunnel
// that was open through its mixed port; with it off the tunnel stays.
TEST_F(ListsRig, PickingALineWhileConnectedClosesTheCoresConnectionsOnlyWhenSetTo) {
  // The single rule sends all traffic out directly, so the tunnel reaches the local target and the
  // configured node is not needed.
  Json cfg = test::configWithNodes(1);
  cfg["rules"] = Json::array({"MATCH,DIRECT"});
  testbed::TestbedCore& core = startCore(cfg);
  ASSERT_GT(core.mixedPort(), 0);
  // It only has to listen: the connection can be completed, and the CONNECT answered, although the
  // test never takes the connection or reads from it.
  QTcpServer target;
  ASSERT_TRUE(target.listen(QHostAddress::LocalHost));
  QTcpSocket tunnel;
  tunnel.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(core.mixedPort()));
  ASSERT_TRUE(tunnel.waitForConnected(3000));
  tunnel.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n")
                   .arg(target.serverPort())
                   .toUtf8());
  ASSERT_TRUE(test::spinUntil([&] { return tunnel.bytesAvailable() > 0; }));
  EXPECT_TRUE(tunnel.readAll().contains("200"));
  // How many connections the core itself reports; an answer without the key counts as none.
  auto listed = [this] {
    const QString text = test::awaitTask(client_->fetchConnections());
    return Json::parse(text.toStdString(), nullptr, false)
        .value("connections", Json::array())
        .size();
  };
  // The tunnel must be on the core's list first, otherwise a later count of zero would say nothing
  // about the switch.
  ASSERT_TRUE(test::spinUntil([&] { return listed() == 1; }));

  controller.connected = true;
  ASSERT_TRUE(container.read(holders::appSettingProvider).closeConnections);
  offered = {NodeLine{"Tokyo", "tk.example.net"}};
  test::awaitTask(actions().reconcileNodeLines(offered));
  NodeLinePickerModel picker(actions(), offered);
  test::awaitTask(picker.pick(1));
  EXPECT_TRUE(test::spinUntil([&] { return listed() == 0; }));
  EXPECT_TRUE(test::spinUntil([&] { return tunnel.state() != QAbstractSocket::ConnectedState; }));

  // With the setting off, a switch leaves the open connections alone.
  updateAppConfig(container, [](const Config& current) {
    Config next = current;
    next.appSetting.closeConnections = false;
    return next;
  });
  QTcpSocket second;
  second.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(core.mixedPort()));
  ASSERT_TRUE(second.waitForConnected(3000));
  second.write(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n\r\n")
                   .arg(target.serverPort())
                   .toUtf8());
  ASSERT_TRUE(test::spinUntil([&] { return listed() == 1; }));
  // Back to the default route, since picking Tokyo again would be no switch. The second re-apply
  // below proves that the switch took place while the tunnel stayed.
  test::awaitTask(picker.pick(0));
  EXPECT_EQ(controller.silentReapplies, 2);
  // There is no event for a connection that is not closed, so a fixed 200 ms passes before both
  // ends are checked.
  test::spinUntil([] { return false; }, 200);
  EXPECT_EQ(listed(), 1u);
  EXPECT_EQ(second.state(), QAbstractSocket::ConnectedState);
}

// ---- TUN component removal ----

// The elevated removal as the user answers the elevation prompt: approved, the helper stops
// answering; refused, nothing runs.
class RemovalBackend final : public HelperInstallBackend {
 public:
  // Runs inside the removal, before its code is returned, so a test can look at the tile while it
  // is busy.
  std::function<void()> onRemoval;
  // Codes above 32 mean approved, as with ShellExecute: 42 runs onRemoval, 5 does not.
  int code = 42;
  int removals = 0;
  std::optional<QString> currentUserSid() override { return QStringLiteral("S-1-5-21-1-2-3-4"); }
  QStringList findConflictingHelperServices(uint16_t, const QString&) override { return {}; }
  platform::ElevationResult runInstallPlan(const HelperInstallPlan&) override { return {5}; }
  platform::ElevationResult runHelperDirect(const std::filesystem::path&,
                                            const QStringList&) override {
    return {31};
  }
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan&) override {
    ++removals;
    if (code > 32 && onRemoval) onRemoval();
    return {code};
  }
};

// Puts the real client, installer and flow on a test pipe and temporary directories. By default no
// helper is served; a test calls serveHelper before building the tile if the helper is to answer.
class RemovalRig : public test::TempDirFixture {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    loc = test::testHelperLocations(tempPath(), QStringLiteral("vusklistsHelperService"));
    std::filesystem::create_directories(loc.clientDirectory);
    std::ofstream(loc.helperExecutablePath()) << "helper";
    // The service manager is the emulated one under the test's platform root.
    client = std::make_unique<HelperClient>(loc, clock, QString(64, u'd'));
    installer = std::make_unique<HelperInstaller>(*client, backend, clock);
    TunFlowHooks h;
    h.beforeRemoval = [] {};
    h.invalidateCoreConfigCache = [] {};
    h.text = [](const QString& key) { return tunFlowDefaultText(key); };
    flow = std::make_unique<TunHelperFlow>(*client, *installer, clock, h);
    // A completed removal takes the helper's pipe away, which is how the tile learns that the
    // component is gone.
    backend.onRemoval = [this] { server.reset(); };
  }
  void TearDown() override {
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }
  // The /ping reply is the same 64 characters that the client was given in SetUp; the two belong
  // together and change together.
  void serveHelper() {
    server = std::make_unique<test::ScriptedPipeServer>(
        loc.pipePath.toStdString(), [](const test::SeenRequest& r) {
          if (r.target == "/ping") return test::textReply(200, std::string(64, 'd'));
          if (r.target == "/version") return test::textReply(200, "14");
          return test::textReply(200, "ok");
        });
    ASSERT_TRUE(server->ok());
  }
  // Waits inside the flow run on the virtual clock, so something has to move that clock on while
  // the task runs; the limit is 60 s.
  template <typename T>
  T drive(QCoro::Task<T> task) {
    return test::driveTask(std::move(task), clock, 60s);
  }
  void settle(TunRemovalTile& tile) {
    drive([](TunRemovalTile* t) -> QCoro::Task<void> { co_await t->recheck(); }(&tile));
  }

  HelperLocations loc;
  VirtualClock clock;
  RemovalBackend backend;
  std::unique_ptr<HelperClient> client;
  std::unique_ptr<HelperInstaller> installer;
  std::unique_ptr<TunHelperFlow> flow;
  std::unique_ptr<test::ScriptedPipeServer> server;
  ScriptedNavigator navigator;
  test::ToastCapture toasts;
};

TEST_F(RemovalRig, TheTileIsAbsentWhileTheHelperDoesNotAnswer) {
  TunRemovalTile tile(*flow, *client);
  settle(tile);
  EXPECT_TRUE(tile.answered());
  EXPECT_FALSE(tile.shown());
}

TEST_F(RemovalRig, CancelChangesNothingSuccessToastsAndHidesTheTile) {
  serveHelper();
  TunRemovalTile tile(*flow, *client);
  settle(tile);
  ASSERT_TRUE(tile.shown());
  EXPECT_EQ(tile.title(), "Remove TUN component");
  EXPECT_EQ(tile.subtitle(), "Remove the system component installed for TUN mode");

  navigator.answers = {{QVariant(false), {}, false}};
  drive(tile.remove());
  ASSERT_EQ(navigator.shown.size(), 1u);
  EXPECT_EQ(navigator.shown[0].properties.value("title").toString(), "Remove TUN component");
  EXPECT_FALSE(tile.busy());
  EXPECT_TRUE(tile.shown());
  EXPECT_TRUE(toasts.toasts.empty());
  EXPECT_EQ(backend.removals, 0);

  // Confirmed: busy while it runs, a second tap then does nothing; then the toast, and the
  // helper no longer answers so the tile goes.
  std::vector<bool> busyDuring;
  // Replaces the hook from SetUp, so it has to stop the server itself; otherwise the tile would
  // still find the helper afterwards.
  backend.onRemoval = [this, &tile, &busyDuring] {
    busyDuring.push_back(tile.busy());
    // Were this tap not ignored it could open another dialog, and shown would hold more than the
    // cancelled and the confirmed one.
    tile.tap();  // ignored
    server.reset();
  };
  navigator.answers = {{QVariant(true), {}, false}};
  drive(tile.remove());
  EXPECT_EQ(busyDuring, std::vector<bool>{true});
  EXPECT_EQ(backend.removals, 1);
  EXPECT_EQ(navigator.shown.size(), 2u);
  EXPECT_EQ(toasts.texts(), QStringList{"TUN component removed"});
  // busy is cleared and the tile hidden by the time remove ends, so no further settle is needed.
  EXPECT_FALSE(tile.busy());
  EXPECT_FALSE(tile.shown());
}

TEST_F(RemovalRig, RefusedElevationToastsTheFailureAndTheTileStays) {
  serveHelper();
  // 5 is not above 32, so onRemoval does not run and the server keeps answering: the component is
  // still there and the tile stays.
  backend.code = 5;
  TunRemovalTile tile(*flow, *client);
  settle(tile);
  ASSERT_TRUE(tile.shown());
  navigator.answers = {{QVariant(true), {}, false}};
  drive(tile.remove());
  EXPECT_EQ(toasts.texts(), QStringList{"Could not remove the component. Please try again later."});
  EXPECT_FALSE(tile.busy());
  EXPECT_TRUE(tile.shown());
}

}  // namespace
}  // namespace vusk::screens::settings
