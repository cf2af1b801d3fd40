// The network page's TUN section with the helper service's removal flow: the removal tile sits
// after the TUN switch and shows only once the helper service has answered.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <fstream>

#include "../../helper_client/fake_helper.h"
#include "foundation/shared_preferences.h"
#include "helper_client/helper_client.h"
#include "helper_client/helper_installer.h"
#include "helper_client/tun_helper_flow.h"
#include "screens/settings/network/network_page.h"
#include "screens/settings/network/tun_removal_tile.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "support/settings_control.h"

namespace vusk::screens::settings {
namespace {

using namespace std::chrono_literals;

// No elevation is asked for in these tests.
struct NoElevation final : HelperInstallBackend {
  // A fixed identity, so nothing here depends on the account that runs the tests.
  std::optional<QString> currentUserSid() override { return QStringLiteral("S-1-5-21-1-2-3-4"); }
  QStringList findConflictingHelperServices(uint16_t, const QString&) override { return {}; }
  // Returns a fixed result at once and starts no process, as do the direct run and the removal
  // below.
  platform::ElevationResult runInstallPlan(const HelperInstallPlan&) override { return {5}; }
  platform::ElevationResult runHelperDirect(const std::filesystem::path&,
                                            const QStringList&) override {
    return {5};
  }
  platform::ElevationResult runRemovalPlan(const HelperRemovalPlan&) override { return {5}; }
};

using IdleControl = test::RecordingSettingsControl;

// Members are declared in order of dependence. C++ destroys them in reverse, so the page goes
// before the flow, the flow before the installer and the installer before the client it refers to.
class NetworkRemoval : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    test::useTestLanguage("en");
    // Process-wide state is reset before the preferences are loaded, so values left by an earlier
    // test do not carry into this one.
    globalAppState() = GlobalAppState{};
    SharedPreferences::forgetInstances();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
    loc = test::testHelperLocations(tempPath(), QStringLiteral("vusknetpageHelperService"));
    // The directory has to exist first, because std::ofstream does not create missing directories.
    std::filesystem::create_directories(loc.clientDirectory);
    std::ofstream(loc.helperExecutablePath()) << "helper";
    // The scripted server below answers /ping with the same 64 characters. Change the two
    // together, or the second half of the test no longer matches.
    client = std::make_unique<HelperClient>(loc, clock, QString(64, u'd'));
    installer = std::make_unique<HelperInstaller>(*client, backend, clock);
    TunFlowHooks h;
    h.text = [](const QString& key) { return tunFlowDefaultText(key); };
    flow = std::make_unique<TunHelperFlow>(*client, *installer, clock, h);
  }
  // The page goes first because it holds raw pointers to the flow and the client. Deferred
  // deletions then run while those objects and the temporary directory still exist.
  void TearDown() override {
    page.reset();
    server.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
    TempDirFixture::TearDown();
  }
  void openPage() {
    // The getter for the core's HTTP client yields null: this test runs without a core.
    NetworkPageParts parts{container, *prefs, clock, control, [] { return nullptr; }, {}, {}};
    parts.tunFlow = flow.get();
    parts.helper = client.get();
    page = std::make_unique<NetworkSettingsPageModel>(std::move(parts));
  }
  // Null when the row is missing or its view model is of another type. The pointer belongs to the
  // current page, so fetch it again after a page is reopened.
  TunRemovalTile* removalTile() {
    const NetworkRow* r = page->row(QStringLiteral("tunRemoval"));
    return r ? qobject_cast<TunRemovalTile*>(r->viewModel) : nullptr;
  }
  // Runs until the tile has had its answer from the helper service (virtual time moves only
  // while no pipe exchange is in flight).
  void waitForAnswer() {
    ASSERT_TRUE(removalTile());
    QElapsedTimer real;
    real.start();
    // The 20 second limit is real time, since a pipe exchange takes real time however the virtual
    // clock stands.
    while (!removalTile()->answered() && real.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      // Holding virtual time still during an exchange keeps timeouts on this clock from expiring
      // while the real pipe is still working.
      if (PipeHttpClient::requestsInFlight() == 0) clock.advance(50ms);
    }
    ASSERT_TRUE(removalTile()->answered());
  }

  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
  IdleControl control;
  HelperLocations loc;
  NoElevation backend;
  std::unique_ptr<HelperClient> client;
  std::unique_ptr<HelperInstaller> installer;
  std::unique_ptr<TunHelperFlow> flow;
  std::unique_ptr<test::ScriptedPipeServer> server;
  std::unique_ptr<NetworkSettingsPageModel> page;
};

// Index 1 is the TUN section, so the page must have built at least two sections.
std::vector<QString> tunKeys(const NetworkSettingsPageModel& page) {
  std::vector<QString> keys;
  for (const NetworkRow& r : page.builtSections()[1].rows) keys.push_back(r.key);
  return keys;
}

TEST_F(NetworkRemoval, TheTileFollowsTheTunSwitchAndShowsOnlyWhileTheHelperAnswers) {
  openPage();
  // The row is in the built list before any answer has come; visibility is the tile's own state.
  EXPECT_EQ(tunKeys(*page), (std::vector<QString>{"tunMode", "tunRemoval"}));
  waitForAnswer();
  // No server has been started yet, so the tile counts as answered but stays hidden.
  EXPECT_FALSE(removalTile()->shown());

  page.reset();
  server = std::make_unique<test::ScriptedPipeServer>(
      loc.pipePath.toStdString(), [](const test::SeenRequest& r) {
        if (r.target == "/ping") return test::textReply(200, std::string(64, 'd'));
        if (r.target == "/version") return test::textReply(200, "14");
        return test::textReply(200, "ok");
      });
  // Checked before the page opens, so a pipe that failed to start is not mistaken for a tile that
  // failed to show.
  ASSERT_TRUE(server->ok());
  openPage();
  waitForAnswer();
  EXPECT_TRUE(removalTile()->shown());
}

}  // namespace
}  // namespace vusk::screens::settings
