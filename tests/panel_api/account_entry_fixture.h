#pragma once

// The account pages before sign-in against the stand-in panel (in either flavour): the process
// panel SDK initialised at the stand-in, the account notifier over a real preferences file, a
// remote configuration with an allowed panel domain and a website link, and fakes of what the
// screens provide (the page, the captcha dialog, the navigator, the clipboard, the outside
// browser) and of the neighbours built elsewhere (remembered credentials, the sign-in, the
// clean-up after an expired session). The account code waits on a virtual clock; the SDK's own
// requests run on the system clock.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "entry_fakes.h"
#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "foundation/toasts.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel_api/account/account_entry.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_session_seams.h"
#include "panel_api/account/captcha.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/issue_capture.h"
#include "support/log_capture.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api::entry_test {

using test_fakes::FakeNavigator;
using test_fakes::FakeProbe;

inline constexpr const char* kKnownEmail = "ada@example.com";
inline constexpr const char* kKnownPassword = "secret-pass-1";
inline constexpr const char* kPanelDomain = "https://panel.vusk.test";
inline constexpr const char* kWebsite = "https://www.vusk.test";

// The captcha dialog: records what it was opened with; `onOpen` may report or dismiss at once,
// else the dialog stays open until closed or dismissed.
class FakeCaptchaHost : public CaptchaHost {
 public:
  struct Opened {
    CaptchaChallenge challenge;
    QString origin;
  };
  QCoro::Task<void> showCaptchaDialog(CaptchaChallenge challenge, QString origin,
                                      std::function<void(CaptchaResult)> report) override {
    opened.push_back({challenge, origin});
    report_ = report;
    gate_ = std::make_shared<Gate>();
    open = true;
    auto gate = gate_;
    if (onOpen) onOpen(*this);
    co_await Gate::wait(gate);
    open = false;
  }
  void closeCaptchaDialog() override {
    ++closes;
    if (gate_) gate_->open();
  }
  // What the page sends across the bridge (also after the dialog closed).
  void report(CaptchaResult r) {
    if (report_) report_(std::move(r));
  }
  // The user taps outside the dialog.
  void dismiss() {
    if (gate_) gate_->open();
  }

  std::function<void(FakeCaptchaHost&)> onOpen;
  std::vector<Opened> opened;
  int closes = 0;
  bool open = false;

 private:
  std::function<void(CaptchaResult)> report_;
  std::shared_ptr<Gate> gate_;
};

class FakePage : public AccountEntryPage {
 public:
  bool isShown() const override { return shown; }
  bool validateForm() override {
    ++validations;
    return valid;
  }
  void rebuild() override { ++rebuilds; }
  void closePage() override {
    ++closes;
    shown = false;
  }
  bool shown = true;
  bool valid = true;
  int validations = 0;
  int rebuilds = 0;
  int closes = 0;
};

class FakeCredentials : public CredentialMemory {
 public:
  QCoro::Task<StoreResult<bool>> saveCredentials(QString email, QString password,
                                                 bool remember) override {
    saved.push_back({email, password, remember});
    co_return StoreResult<bool>(StoreSuccess<bool>{true});
  }
  QCoro::Task<RememberedCredentials> loadRememberedCredentials() override {
    co_return saved.empty() ? RememberedCredentials{} : saved.back();
  }
  std::vector<RememberedCredentials> saved;
};

class FakeCleanup : public AccountSwitchCleanup {
 public:
  QCoro::Task<void> handleAccountSwitchCleanup(QString email) override {
    emails << email;
    co_return;
  }
  QStringList emails;
};

class FakeLinks : public ExternalLinkOpener {
 public:
  bool openExternalLink(QString url) override {
    opened << url;
    return true;
  }
  QStringList opened;
};

class FakeClipboard : public ClipboardText {
 public:
  std::optional<QString> clipboardText() override {
    ++reads;
    if (fail) throw std::runtime_error("clipboard busy");
    return text;
  }
  std::optional<QString> text;
  bool fail = false;
  int reads = 0;
};

// The sign-in as the mail-link page reaches it: records the call and runs the scripted outcome
// on the account notifier.
class ScriptedLogin : public LoginFlowEntry {
 public:
  struct Call {
    QString email;
    QString password;
    std::optional<QString> mailToken;
  };
  explicit ScriptedLogin(state::Container& c) : container(c) {}
  QCoro::Task<bool> loginFlow(QString email, QString password,
                              std::optional<QString> mailToken) override {
    calls.push_back({email, password, mailToken});
    co_return script ? script(*container.read(accountProvider).notifier) : true;
  }
  state::Container& container;
  std::function<bool(AccountNotifier&)> script;
  std::vector<Call> calls;
};

inline QString q(const std::string& s) { return QString::fromStdString(s); }

class AccountEntryTest : public test::TempDirFixture,
                         public ::testing::WithParamInterface<testbed::Flavour> {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    panel.setFlavour(GetParam());
    listener = panel.addHttp("a", "127.0.0.1");
    panel.addUser({.email = kKnownEmail, .password = kKnownPassword});
    shared = SharedPreferences::load(tempPath("prefs.json"));
    prefs = std::make_unique<PreferencesStore>(shared);
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &creds, .prefs = prefs.get()};
    test::awaitTask(board::boardSdk().initializeBoardSdk(
        q(listener.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {}, panelType(), deps));
    services = std::make_unique<PanelServices>(board::boardSdk(), systemClock());
    provider = std::make_unique<board::BoardSdkProvider>(board::SdkProviderDeps{});
    config = std::make_unique<board::BoardConfig>(nullptr, clock, panelType(),
                                                  QStringLiteral("/api/v1"));
    applyRemoteConfig(QString());

    container.overrideValue<std::shared_ptr<AccountStorage>>(
        storageProvider, std::make_shared<SharedPrefsStorage>(shared));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    PanelServices* s = services.get();
    container.holder(boardSdkProvider)
        .set(PanelSdkHandle{[s]() -> QCoro::Task<PanelServices*> { co_return s; }, 1});
    navigator.mount(&root);
  }

  void TearDown() override {
    navigator.unmount(&root);
    board::boardSdk().releaseBoardSdkResources(false);
    services.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    panel.stop();
  }

  QString panelType() const {
    return GetParam() == testbed::Flavour::V2Board ? QStringLiteral("v2board")
                                                   : QStringLiteral("xboard");
  }

  // The remote configuration: one panel address by name, the website link and the fixed invite
  // code (none when empty).
  void applyRemoteConfig(const QString& fixedInviteCode) {
    const std::string type = panelType().toStdString();
    board::Json contact{{"website", kWebsite}};
    if (!fixedInviteCode.isEmpty()) contact["fixed_invite_code"] = fixedInviteCode.toStdString();
    config->applyRemoteConfigJson(
        board::Json{
            {"panelType", type},
            {"panels",
             {{type, board::Json::array({{{"url", kPanelDomain}, {"description", "main"}}})}}},
            {"contact", contact}},
        QStringLiteral("live"));
  }

  // The panel's public configuration, fetched afresh on the next read.
  void setGuestConfig(const nlohmann::json& data) {
    panel.setGuestConfig(data);
    state::invalidate(container, guestConfigProvider);
  }
  // Loads the public configuration into its holder now.
  void loadGuestConfig() { test::awaitTask(state::readAsync(container, guestConfigProvider)); }

  AccountEntryDeps entryDeps() {
    AccountEntryDeps d;
    d.clock = &clock;
    d.container = &container;
    d.provider = provider.get();
    d.probe = &probe;
    d.board = config.get();
    d.navigator = &navigator;
    return d;
  }

  // Runs the event loop until the task ends. While the captcha dialog is open virtual time moves
  // by one second per turn; otherwise, with `moveTime`, ten times as fast as real time (so that
  // the step's 8 s wait and the page's 1 s close pass quickly while loopback answers still
  // arrive long before them), else not at all.
  template <class T>
  T drive(QCoro::Task<T> task, bool moveTime = false) {
    QElapsedTimer real;
    real.start();
    Millis moved{0};  // virtual time moved along with real time so far
    return test::detail::finish<T>(std::move(task), std::chrono::seconds(30), [&] {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
      if (host.open) {
        clock.advance(Millis(1000));
      } else if (moveTime) {
        const Millis due{real.elapsed() * 10};
        if (due > moved) clock.advance(due - moved);
        moved = due;
      }
      return true;
    });
  }

  // Runs the event loop (really waiting, the clock standing) until `done` holds or 5 s passed.
  template <class F>
  bool waitFor(F done) {
    vusk::test::waitUntil(done, 5000);
    return done();
  }

  AccountNotifier& notifier() { return *container.read(accountProvider).notifier; }
  const AccountState& account() { return container.read(accountProvider).state; }

  // The requests of a path, with their bodies parsed.
  std::vector<nlohmann::json> bodies(const std::string& path) {
    std::vector<nlohmann::json> out;
    for (const auto& r : panel.log().forPath(path))
      out.push_back(nlohmann::json::parse(r.body, nullptr, false));
    return out;
  }

  testbed::PanelServer panel;
  testbed::ListenerInfo listener;
  VirtualClock clock;
  std::shared_ptr<SharedPreferences> shared;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore creds;
  std::unique_ptr<PanelServices> services;
  std::unique_ptr<board::BoardSdkProvider> provider;
  std::unique_ptr<board::BoardConfig> config;
  state::Container container;
  FakeCaptchaHost host;
  FakePage page;
  FakeProbe probe;
  FakeNavigator root;
  GlobalNavigator navigator;
  test::ToastCapture toasts;
  test::IssueCapture issues{clock};
};

}  // namespace vusk::panel_api::entry_test
