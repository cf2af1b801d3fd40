// The service slots of one SDK initialisation: the flavour rule of the panel type, one object
// per getter, and no service before initialisation.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <vector>

#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk::panel_api {
namespace {

// Drives PanelServices over a real BoardSdk that is initialised against a local test panel. The
// fixture opens a listener, keeps preferences in a file under the temporary root and credentials
// in memory, and init() brings its SDK up with a chosen panel type. Two tests alternate init() and
// a release of that SDK while one PanelServices object is asked for services in between. The last
// test reads through BoardSdkProvider and uses the SDK of board::boardSdk(), so it cleans that one
// up itself; TearDown looks at the fixture's member only.
class PanelServicesTest : public vusk::test::TempDirFixture {
 protected:
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    listener = panel.addHttp("a", "127.0.0.1");
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
  }
  void TearDown() override {
    // The guard covers tests that released the SDK themselves and the one that never initialises
    // this member.
    if (sdk.isInitialized()) sdk.releaseBoardSdkResources(false);
    vusk::test::TempDirFixture::TearDown();
  }
  // Blocks until the initialisation has ended, so a service can be asked for on the next line.
  // Only the panel type differs between calls.
  void init(const QString& type) {
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &store, .prefs = prefs.get()};
    vusk::test::awaitTask(sdk.initializeBoardSdk(QString::fromStdString(listener.baseUrl()) + u'/',
                                                 QStringLiteral("/api/v1"), {}, {}, {}, type,
                                                 deps));
  }

  testbed::PanelServer panel;
  testbed::ListenerInfo listener;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore store;
  // Declared last and so destroyed first: init() hands it raw pointers to store and prefs above.
  board::BoardSdk sdk;
};

TEST_F(PanelServicesTest, FlavourOfThePanelTypeAndOneObjectPerGetter) {
  PanelServices services(sdk, systemClock());
  // The failed call must leave the object usable, as the loop below goes on with it.
  EXPECT_THROW(services.userService(), board::BoardSdkException);
  // Two names give v2board; a name that is not known falls back to xboard and is no error.
  const std::pair<QString, panel::Flavour> cases[] = {
      {QStringLiteral("xv2b"), panel::Flavour::v2board},
      {QStringLiteral("v2board"), panel::Flavour::v2board},
      {QStringLiteral("xboard"), panel::Flavour::xboard},
      {QStringLiteral("something-else"), panel::Flavour::xboard},
  };
  for (const auto& [type, flavour] : cases) {
    init(type);
    EXPECT_EQ(services.userService().flavour(), flavour) << type.toStdString();
    EXPECT_EQ(services.accountApi().flavour(), flavour);
    EXPECT_EQ(services.commerceApi().isV2board(), flavour == panel::Flavour::v2board);
    EXPECT_EQ(services.commerceApi().isV2board(), flavour == panel::Flavour::v2board);
    // Each getter twice: one object.
    const std::vector<std::function<const void*()>> getters = {
        [&] { return static_cast<const void*>(&services.authService()); },
        [&] { return static_cast<const void*>(&services.userService()); },
        [&] { return static_cast<const void*>(&services.subscriptionService()); },
        [&] { return static_cast<const void*>(&services.configService()); },
        [&] { return static_cast<const void*>(&services.planService()); },
        [&] { return static_cast<const void*>(&services.orderService()); },
        [&] { return static_cast<const void*>(&services.paymentMethodService()); },
        [&] { return static_cast<const void*>(&services.inviteService()); },
        [&] { return static_cast<const void*>(&services.noticeService()); },
        [&] { return static_cast<const void*>(&services.ticketService()); },
        [&] { return static_cast<const void*>(&services.commerceApi()); },
    };
    // The casts to const void* let getters of unlike return types share one list. Addresses are
    // compared, so two equal but separate objects would fail.
    for (const auto& get : getters) EXPECT_EQ(get(), get());
    sdk.releaseBoardSdkResources(false);
    services.release();
  }
}

TEST_F(PanelServicesTest, ANewInitialisationGetsNewServicesOfItsType) {
  PanelServices services(sdk, systemClock());
  init(QStringLiteral("xboard"));
  EXPECT_FALSE(services.commerceApi().isV2board());
  sdk.releaseBoardSdkResources(false);
  // The slots were not released, yet the getter must throw: the state of the SDK decides.
  EXPECT_THROW(services.planService(), board::BoardSdkException);
  init(QStringLiteral("v2board"));  // without an explicit release of the slots
  // commerceApi() was already handed out for xboard, so an object kept from the first
  // initialisation would answer false here.
  EXPECT_TRUE(services.commerceApi().isV2board());
  EXPECT_EQ(services.userService().flavour(), panel::Flavour::v2board);
}

// The SDK read of a composition that went while the SDK was getting ready ends in a state
// error once it resumes, instead of reaching into the gone container.
TEST_F(PanelServicesTest, AnSdkReadWhoseContainerWentEndsInAStateError) {
  board::BoardConfig config(nullptr, systemClock(), QStringLiteral("xboard"),
                            QStringLiteral("/api/v1"));
  auto gate = std::make_shared<Gate>();
  board::SdkProviderDeps d;
  d.sdk = board::BoardSdkDeps{&systemClock(), &store, prefs.get(), nullptr};
  d.board = [&config] { return &config; };
  d.selectedDomain = [this] { return QString::fromStdString(listener.baseUrl()); };
  // The build waits here until the test lets it go on.
  d.resolveHttpConfig = [gate]() -> QCoro::Task<board::HttpConfig> {
    co_await Gate::wait(gate);
    co_return board::HttpConfig{};
  };
  board::BoardSdkProvider provider(d);
  PanelServices services(board::boardSdk(), systemClock());
  auto container = std::make_unique<state::Container>();
  bindBoardSdkProvider(*container, provider, services);
  const StartedPtr<PanelServices*> read =
      startTask<PanelServices*>(container->read(boardSdkProvider).read());
  // The read has to be waiting at the gate now; had it ended already, the lines below would prove
  // nothing.
  ASSERT_FALSE(read->done);
  // The order matters: the container goes while the read is suspended, and only then does the gate
  // let it resume.
  container.reset();
  gate->open();
  // Gives up after ten seconds, so a read that never ends fails the next assertion instead of
  // hanging.
  vusk::test::waitUntil([&] { return read->done; }, 10'000);
  ASSERT_TRUE(read->done);
  ASSERT_TRUE(read->error);
  try {
    std::rethrow_exception(read->error);
  } catch (const board::StateError& e) {
    // The text is checked too, so a StateError with another cause does not pass.
    EXPECT_NE(QString::fromUtf8(e.what()).indexOf(QStringLiteral("container is gone")), -1)
        << e.what();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "another failure: " << e.what();
  }
  services.release();
  // The build may have initialised this SDK before the read failed, hence the check.
  if (board::boardSdk().isInitialized()) board::boardSdk().releaseBoardSdkResources(false);
}

}  // namespace
}  // namespace vusk::panel_api
