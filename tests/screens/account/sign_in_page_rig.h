/*
 * Builds the page's model over stubs that record each call they get, so a test sets the stubs,
 * calls build(), drives the model and reads the records. The scripted login and the model share
 * one container, so account state that a script publishes is there for the model too. Facts set
 * before build() are the page's starting state, and later changes go through the sources' set(),
 * which runs the watchers. Connectivity verdicts wait at gates, which lets a test place an answer
 * before or after another step.
 */
#pragma once

// The sign-in page's view-model over stand-ins of what the shell gives it: the start-up facts,
// the host the links lead to, a scripted sign-in on the real account notifier, the remembered
// credentials and a probe that answers when told.

#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "screens/account/sign_in/sign_in_page.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace vusk::screens::account::test_rig {

// The root navigator: records the dialogs and dismisses each.
class RecordingNavigator : public RootNavigator {
 public:
  // Returning nullopt is a dialog closed without a result, so a caller awaiting it goes on at
  // once.
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    co_return std::nullopt;
  }
  std::vector<DialogContent> shown;
};

class StubSources : public SignInPageSources {
 public:
  SignInPageFacts facts() override { return current; }
  state::Subscription watch(std::function<void()> changed) override {
    const int id = ++next;
    watchers[id] = std::move(changed);
    // Unsubscribing erases by id and leaves the other watchers in place. The callback holds this,
    // so it must not run once the stub is gone.
    return state::Subscription([this, id] { watchers.erase(id); });
  }
  void set(SignInPageFacts f) {
    current = std::move(f);
    // A watcher may subscribe or unsubscribe while it runs, and erasing the entry being visited
    // would break a loop over the map itself. The facts are stored first, so a watcher that asks
    // for them gets the new ones.
    auto copy = watchers;
    for (auto& [id, fn] : copy) fn();
  }
  // Assigning this directly notifies nobody, which suits the state before build().
  SignInPageFacts current;
  std::map<int, std::function<void()>> watchers;
  int next = 0;
};

class StubHost : public SignInPageHost {
 public:
  QCoro::Task<void> pushRegistrationPage() override {
    pushed << QStringLiteral("register");
    co_return;
  }
  QCoro::Task<void> pushPasswordResetPage() override {
    pushed << QStringLiteral("reset");
    co_return;
  }
  void openMailLoginSheet(QString email) override { mailSheets << email; }
  void openCustomerService() override { ++supportOpened; }
  void scheduleInitializationAfterFrame() override { ++startsScheduled; }
  QCoro::Task<void> retryInitialization() override {
    ++retries;
    // Runs inside the model's retry call, so a test can change the facts at the moment a restart
    // would.
    if (onRetry) onRetry();
    co_return;
  }
  QStringList pushed;
  QStringList mailSheets;
  int supportOpened = 0;
  int startsScheduled = 0;
  int retries = 0;
  std::function<void()> onRetry;
};

class ScriptedLogin : public panel_api::LoginFlowEntry {
 public:
  using Script = std::function<bool(panel_api::AccountNotifier&)>;
  explicit ScriptedLogin(state::Container& c) : container(c) {}
  QCoro::Task<bool> loginFlow(QString email, QString password, std::optional<QString>) override {
    calls.push_back({email, password});
    // Without a script the login succeeds and publishes no account state.
    co_return script ? script(*container.read(panel_api::accountProvider).notifier) : true;
  }
  state::Container& container;
  Script script;
  std::vector<std::pair<QString, QString>> calls;
};

class StubCredentials : public panel_api::CredentialMemory {
 public:
  QCoro::Task<panel_api::StoreResult<bool>> saveCredentials(QString email, QString password,
                                                            bool remember) override {
    saved.push_back({email, password, remember});
    co_return panel_api::StoreResult<bool>(panel_api::StoreSuccess<bool>{true});
  }
  QCoro::Task<panel_api::RememberedCredentials> loadRememberedCredentials() override {
    ++loads;
    // A copy: the stored value stays for the next load.
    panel_api::RememberedCredentials copy = remembered;
    co_return copy;
  }
  std::vector<panel_api::RememberedCredentials> saved;
  panel_api::RememberedCredentials remembered;
  int loads = 0;
};

// Answers each probe when its gate opens, with the verdict given to answer().
class GatedProbe : public panel_api::ConnectivityProbe {
 public:
  struct Pending {
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    NetVerdict verdict = NetVerdict::serverUnreachable;
  };
  QCoro::Task<NetVerdict> probeConnectivity() override {
    // Shared with the list, so the suspended coroutine keeps its entry valid while further probes
    // make the vector grow.
    auto p = std::make_shared<Pending>();
    pending.push_back(p);
    co_await Gate::wait(p->gate);
    co_return p->verdict;
  }
  void answer(std::size_t n, NetVerdict v) {
    // The verdict goes in before the gate opens, because the waiting probe may resume inside
    // open() and read it there. An index with no probe throws from at().
    pending.at(n)->verdict = v;
    pending.at(n)->gate->open();
  }
  void openAll() {
    // Probes that got no answer() finish with the default, serverUnreachable.
    for (auto& p : pending) p->gate->open();
  }
  std::vector<std::shared_ptr<Pending>> pending;
};

class SignInRig : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    container.overrideValue<std::shared_ptr<panel_api::AccountStorage>>(
        panel_api::storageProvider, std::make_shared<panel_api::SharedPrefsStorage>(
                                        SharedPreferences::load(tempPath("prefs.json"))));
    container.overrideValue(board::profileImportProvider, board::ProfileImportHandle{});
    navigator.mount(&root);
  }
  void TearDown() override {
    // The model goes first, so the probes still waiting finish with no page left to take their
    // verdicts. Opening the gates lets those coroutines run to their end.
    model.reset();
    probe.openAll();
  }
  // The new model is constructed before the assignment destroys the old one, so both exist for a
  // moment. A reference from an earlier build() dangles afterwards.
  SignInPageModel& build() {
    SignInPageModelDeps d;
    d.clock = &clock;
    d.container = &container;
    d.login = &login;
    d.credentials = &credentials;
    d.probe = &probe;
    d.sources = &sources;
    d.host = &host;
    d.navigator = &navigator;
    model = std::make_unique<SignInPageModel>(d);
    return *model;
  }

  // Members are destroyed in reverse order: the model, declared last, goes before everything its
  // deps point to, and login goes before the container it refers to.
  VirtualClock clock;
  state::Container container;
  ScriptedLogin login{container};
  StubCredentials credentials;
  GatedProbe probe;
  StubSources sources;
  StubHost host;
  RecordingNavigator root;
  GlobalNavigator navigator;
  vusk::test::ToastCapture toasts;
  std::unique_ptr<SignInPageModel> model;
};

}  // namespace vusk::screens::account::test_rig
