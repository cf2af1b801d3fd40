// The network settings page on the controller over the stand-in core: hot-reload fields changed
// in a burst reach the running core in one patch, sniffing in one full setup.

#include <gtest/gtest.h>

#include "core/core_settings_watcher.h"
#include "foundation/shared_preferences.h"
#include "real_core_rig.h"
#include "screens/settings/network/network_page.h"
#include "support/dialog_recorder.h"
#include "support/free_port.h"
#include "support/test_language.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;

// Two counters tell the roads apart: a full setup raises both builds and hotUpdates, a patch of
// the running core raises hotUpdates alone.
class NetworkRoads : public test::RealCoreRig {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(tempPath("prefs.json").string()));
    fakes.builder.build = [this](ClashConfig clash) -> QCoro::Task<SetupParams> {
      ++builds;
      SetupParams p;
      p.config = test::standInConfig(static_cast<int>(clash.mixedPort));
      co_return p;
    };
    // Run by every patch of the running core (and by a full setup).
    fakes.tun.install = [this](bool wanted) -> QCoro::Task<bool> {
      ++hotUpdates;
      // Reports the wanted TUN state back as the real one, as if the change had succeeded.
      setAppStateField(container, &AppState::realTunEnable, wanted);
      co_return true;
    };
    startRig();
    useProfile("1700000000001");
  }
  // The page and the watcher refer to the controller and the handler, so both go before the rig
  // that supplies them is stopped.
  void TearDown() override {
    page.reset();
    // Null when a test ended before openPage.
    if (watcher) watcher->stop();
    watcher.reset();
    stopRig();
    test::resetTestLanguage();
  }

  // The watcher starts before the page exists, so it is already listening when the first row is
  // tapped.
  void openPage() {
    watcher = std::make_unique<CoreSettingsWatcher>(container, *controller, *handler,
                                                    fakes.logForwarding);
    watcher->start();
    page = std::make_unique<NetworkSettingsPageModel>(
        NetworkPageParts{container,
                         *prefs,
                         systemClock(),
                         *controller,
                         [this] { return &handler->controllerHttp(); },
                         SettingsActionHooks{},
                         {}});
  }
  // Asks the core itself over its HTTP interface, so a check sees what arrived there and not just
  // what the app has stored.
  std::optional<QJsonObject> coreConfigs() {
    return test::awaitTask(handler->controllerHttp().fetchConfigs(), 10s);
  }

  std::unique_ptr<PreferencesStore> prefs;
  test::DialogRecorder dialogs;
  std::unique_ptr<CoreSettingsWatcher> watcher;
  std::unique_ptr<NetworkSettingsPageModel> page;
  int builds = 0;
  int hotUpdates = 0;
};

TEST_F(NetworkRoads, ABurstOfHotFieldsIsOnePatchAndSniffingOneSetup) {
  test::awaitTask(controller->updateStatus(true), 40s);
  ASSERT_TRUE(session->connected());
  openPage();
  // Whatever the connect itself left pending has run.
  ASSERT_TRUE(test::waitFor(
      [&] {
        return !debouncer.hasPendingTask(FunctionTag::setupClashConfig) &&
               !debouncer.hasPendingTask(FunctionTag::updateClashConfig);
      },
      5000));
  // Connecting may itself run setups and patches, so the counts are compared with these baselines
  // rather than with zero.
  const int buildsBefore = builds, updatesBefore = hotUpdates;

  const int port = test::freePort();
  // Answers are queued before the tap that opens the dialog. The port is answered as text, the
  // process match choice as an index.
  dialogs.answers.push_back(QVariant(QString::number(port)));
  page->tapRow(QStringLiteral("proxyPort"));
  page->tapRow(QStringLiteral("lanSharing"));
  dialogs.answers.push_back(QVariant(1));  // Process Match: always
  page->tapRow(QStringLiteral("processMatch"));
  // Three fields have changed, yet nothing has been sent: the patch waits for the burst to end.
  EXPECT_EQ(hotUpdates, updatesBefore);
  ASSERT_TRUE(test::waitFor([&] { return hotUpdates > updatesBefore; }, 5000));
  test::waitFor([] { return false; }, 1000);  // nothing more comes
  // Three changes give a rise of one. The full second waited above leaves time for a second patch
  // to show up.
  EXPECT_EQ(hotUpdates, updatesBefore + 1);
  // Needed beside the count above, because a full setup would have raised hotUpdates by one as
  // well.
  EXPECT_EQ(builds, buildsBefore);
  ASSERT_TRUE(test::waitFor(
      [&] {
        // Both values are looked for in the same reply, which shows that one patch carried the
        // port and the LAN switch together.
        const auto configs = coreConfigs();
        return configs && configs->value("allow-lan").toBool() &&
               configs->value("mixed-port").toInt() == port;
      },
      5000));

  page->tapRow(QStringLiteral("domainSniffing"));
  ASSERT_TRUE(test::waitFor([&] { return builds > buildsBefore; }, 5000));
  test::waitFor([] { return false; }, 1000);
  EXPECT_EQ(builds, buildsBefore + 1);
  // The sniffing change must not leave a patch queued behind the full setup.
  EXPECT_FALSE(debouncer.hasPendingTask(FunctionTag::updateClashConfig));
}

}  // namespace
}  // namespace vusk::screens::settings
