// The user centre page offscreen at both window sizes, light and dark, without a QML warning:
// an active plan with the check-in chip in its plan row, an expired plan with the red renew
// button and the detail line, and no plan name (the chip in the e-mail row), with and without a
// panel configuration.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "models/exceptions.h"
#include "panel/board_sdk.h"
#include "panel/account_holders.h"
#include "panel/board_config.h"
#include "panel_api/account/account_notifier.h"
#include "panel_api/invite/invite_notifier.h"
#include "panel_api/user_centre/check_in.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/mine/mine_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using test::visualChild;

// The page state comes in as a required property, so the window cannot be created unless load()
// passes an object under the name page. The size here is only the starting one; tests that care
// about the layout resize the window afterwards.
const QByteArray kMineScene = R"(import QtQuick
import QtQuick.Window
import Vusk.Screens.Account
Window {
  id: win
  required property QtObject page
  width: 900
  height: 680
  visible: true
  MinePage { anchors.fill: parent; model: win.page; startsRefresh: false }
})";

// Navigation goes nowhere, so a page can be built without the rest of the app. Only the two
// reminder getters carry data: a test fills the fields before load(), and the object behind the
// raw pointer stays owned by that test.
struct NoActions final : MinePageActions {
  void openOrderHistory() override {}
  // The callback is dropped without being called, so a top-up opened through this stub never
  // reports an outcome.
  void openTopUp(std::function<void(std::optional<bool>)>) override {}
  void openTrafficDetails() override {}
  void openTickets() override {}
  void openInvite() override {}
  void openDocs() override {}
  void openGiftCard() override {}
  void openNetworkDiagnostics() override {}
  bool isSupportAvailable() const override { return true; }
  void openSupport() override {}
  void openToolSettings() override {}
  void openChangePassword() override {}
  void openSignedInDevices() override {}
  void confirmLogout() override {}
  void openPlanPurchase(const DomainPlan&) override {}
  void routeTo(const QString&) override {}
  QObject* emailReminderCard() override { return reminder; }
  QUrl emailReminderCardView() const override { return reminderView; }
  QObject* reminder = nullptr;
  QUrl reminderView;
};

// No panel: the SDK never becomes ready and the account refresh does nothing.
struct NoSdk final : panel_api::SdkReadiness {
  // The co_return after the throw is never reached, but it makes the function a coroutine: the
  // exception is stored in the returned task and rethrown where that task is awaited. Without it
  // the throw would leave the call itself.
  QCoro::Task<void> ensureSdkReady(board::SdkReadyLogTexts) override {
    throw SdkNotReadyException();
    co_return;
  }
  QCoro::Task<void> waitForSdkReady() override {
    throw SdkNotReadyException();
    co_return;
  }
};
struct NoRefresh final : panel_api::AccountRefresher {
  QCoro::Task<void> refreshAccountData(panel_api::RefreshFlags) override { co_return; }
};

// Builds a subscription with 37 of 100 GiB used. A null name leaves planName unset, which is the
// case that moves the check-in chip to the e-mail row. The LL suffix keeps the products in 64
// bits, as 100 GiB is 107374182400 bytes and would overflow an int.
DomainSubscription plan(const char* name, const QDateTime& expiry) {
  DomainSubscription s;
  s.email = "ab@x.com";
  s.uuid = "u";
  s.planId = 1;
  if (name) s.planName = std::string(name);
  s.transferLimit = 100LL * 1024 * 1024 * 1024;
  s.downloadedBytes = 37LL * 1024 * 1024 * 1024;
  s.expiredAt = expiry;
  // The reset date follows from the expiry: a plan ending 40 days from now resets in 40 - 10 = 30
  // days, the number the detail line is checked for. An expiry three days ago puts the reset 13
  // days back.
  s.nextResetAt = expiry.addDays(-10);
  return s;
}

// Members are destroyed in reverse order, so page goes before the config, actions, container and
// clock that it was given, and the loaded window goes before its engine. Keep that order when
// adding a member.
class MineQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Watching starts before a scene is loaded, so warnings raised while the page is being created
    // count too.
    warnings.watch(engine);
    // A fixed noon makes the day counts independent of the day and hour of the run. Expiry dates
    // in the tests are computed from this clock.
    clock.setNow(QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC));
    // No panel behind the page: the held values are all it sees.
    container.overrideValue(panel_api::userCentreDepsProvider,
                            panel_api::UserCentreDeps{
                                .sdk = &sdk, .refresher = &refresher, .prefs = &prefs, .clock = &clock});
    container.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
    panel_api::InviteHandle invite;
    invite.state.invite = DomainInvite{};
    // The invite has to be filled in above before its stats can be reached. 1234.5 is the
    // commission that the invite tile shortens to 1.2k.
    invite.state.invite->stats.availableCommission = 1234.5;
    container.overrideValue(panel_api::inviteProvider, invite);
  }
  // The window goes first because its bindings read the page state. Deferred deletions are then
  // flushed so that warnings raised during destruction are still collected before the check. The
  // settings restored afterwards are process-wide and would otherwise leak into the next test.
  void TearDown() override {
    result.object.reset();
    page.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    // The process-wide pointer came from config.get(), so it has to be cleared before the config
    // member is destroyed.
    board::setProcessBoardConfig(nullptr);
    ui::setDarkActive(false);
    ui::ThemeSingleton::refreshAll();
    test::resetTestLanguage();
  }
  // Call this before the page is built. A page that already exists is told of a changed
  // configuration through rebuild(), as CheckInHintByStatus does.
  void useConfig(bool checkIn) {
    config = std::make_unique<board::BoardConfig>(nullptr, clock, QStringLiteral("xboard"),
                                                  QStringLiteral("/api/v1"));
    board::setProcessBoardConfig(config.get());
    // One panel of type xboard with a single address, and the check-in switch as the only feature.
    // No top-up switch is given, which is why the active plan test expects the top-up tile to be
    // hidden.
    config->applyRemoteConfigJson(
        board::Json{{"panelType", "xboard"},
                    {"panels", {{"xboard", board::Json::array({{{"url", "https://p.example"}, {"description", "a"}}})}}},
                    {"features", {{"checkin_enabled", checkIn}}}},
        QStringLiteral("test"));
  }
  // Before a second call in one test, reset result.object and then page. Assigning page here
  // destroys the old state, and a window still open would be bound to it.
  QQuickWindow* load() {
    page = std::make_unique<MinePageState>(
        MinePageInputs{.container = container, .clock = clock, .actions = actions});
    result = test::loadQmlText(engine, kMineScene,
                               {{"page", QVariant::fromValue<QObject*>(page.get())}});
    // EXPECT is used because gtest's ASSERT macros only work in functions returning void. A failed
    // load therefore comes back as a null window, which callers must assert on before using it.
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    return qobject_cast<QQuickWindow*>(result.object.get());
  }
  // A missing item gives an empty string, the same as an item with no text, so compare with a
  // non-empty text to prove that the item exists.
  QString textOf(QQuickItem* root, const char* name) {
    QQuickItem* item = visualChild(root, QString::fromLatin1(name));
    return item ? item->property("text").toString() : QString();
  }
  // isVisible() is the effective visibility, so an item inside a hidden parent counts as not
  // shown. A missing item also gives false, whether the page never created it or the name is
  // misspelt.
  bool shown(QQuickItem* root, const char* name) {
    QQuickItem* item = visualChild(root, QString::fromLatin1(name));
    return item && item->isVisible();
  }

  test::QmlWarningCollector warnings;
  VirtualClock clock;
  NoSdk sdk;
  NoRefresh refresher;
  PreferencesStore prefs{std::shared_ptr<SharedPreferences>()};
  state::Container container;
  QQmlEngine engine;
  test::QmlLoadResult result;
  NoActions actions;
  std::unique_ptr<board::BoardConfig> config;
  std::unique_ptr<MinePageState> page;
};

TEST_F(MineQmlTest, ActivePlanWithTheCheckInChipInThePlanRow) {
  useConfig(true);
  container.holder(board::domainSubscriptionProvider).set(plan("Pro", clock.now().addDays(40)));
  // Each theme gets a fresh page and window, so creation as well as layout is checked for warnings
  // in light and dark.
  for (bool dark : {false, true}) {
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    QQuickWindow* window = load();
    ASSERT_TRUE(window);
    ASSERT_TRUE(page->checkInEntry());
    // With no panel to report a status, the test sets it directly. The chip exists only because
    // useConfig(true) switched check-in on.
    page->checkInEntry()->setStatus({.enabled = true, .checkedToday = false, .streak = 1});
    QQuickItem* root = window->contentItem();
    for (const QSize size : test::kWindowSizes) {
      window->resize(size);
      test::settle(100);
      EXPECT_EQ(textOf(root, "mineEmail"), QStringLiteral("a***@x.com"));
      EXPECT_EQ(textOf(root, "minePlanName"), QStringLiteral("Pro"));
      EXPECT_TRUE(shown(root, "mineCheckInPlanRow"));
      EXPECT_FALSE(shown(root, "mineCheckInEmailRow"));
      EXPECT_EQ(textOf(root, "checkInLabel"), QStringLiteral("Daily Check-in"));
      EXPECT_TRUE(shown(root, "mineStatusBadge"));
      EXPECT_EQ(textOf(root, "mineDetailLine"), QStringLiteral("Traffic resets in 30 day(s)"));
      EXPECT_TRUE(shown(root, "mineTile_topUp") == false) << "exact xboard without the switch";
      EXPECT_TRUE(shown(root, "mineTile_reset"));
      // The lookup starts at the invite tile so that the value text found is the one inside that
      // tile.
      EXPECT_EQ(textOf(visualChild(root, "mineTile_invite"), "mineTileValue"),
                QStringLiteral("Commission:¥1.2k"));
    }
    // The eye shows the e-mail in full.
    page->toggleEmail();
    test::settle(20);
    EXPECT_EQ(textOf(root, "mineEmail"), QStringLiteral("ab@x.com"));
    // Window before state, as in TearDown, so that the next turn's load() starts with neither.
    result.object.reset();
    page.reset();
  }
}

// useConfig() is not called, so the process-wide configuration stays null; the missing tiles and
// chip below are checked in that state.
TEST_F(MineQmlTest, ExpiredPlanAndNoConfiguration) {
  container.holder(board::domainSubscriptionProvider).set(plan("Pro", clock.now().addDays(-3)));
  QQuickWindow* window = load();
  ASSERT_TRUE(window);
  QQuickItem* root = window->contentItem();
  for (const QSize size : test::kWindowSizes) {
    window->resize(size);
    test::settle(100);
    EXPECT_TRUE(page->expired());
    // Only the start is compared, leaving the date's format out of this test.
    EXPECT_TRUE(textOf(root, "mineDetailLine").startsWith(QStringLiteral("Plan expired on ")));
    // The renew button takes the red of the expired line (the skin's remapped red).
    EXPECT_EQ(visualChild(root, "mineRenew")->property("color").value<QColor>(),
              visualChild(root, "mineDetailLine")->property("color").value<QColor>());
    EXPECT_FALSE(shown(root, "mineTile_topUp"));
    EXPECT_FALSE(shown(root, "mineTile_reset"));
    EXPECT_FALSE(shown(root, "mineTile_devices"));
    EXPECT_TRUE(shown(root, "mineTile_giftCard"));
    EXPECT_FALSE(shown(root, "mineCheckInPlanRow")) << "no configuration: no chip";
  }
}

TEST_F(MineQmlTest, NoPlanNamePutsTheChipInTheEmailRow) {
  useConfig(true);
  container.holder(board::domainSubscriptionProvider).set(plan(nullptr, clock.now().addDays(5)));
  QQuickWindow* window = load();
  ASSERT_TRUE(window);
  page->checkInEntry()->setStatus({.enabled = true, .checkedToday = true, .streak = 4});
  QQuickItem* root = window->contentItem();
  test::settle(100);
  EXPECT_TRUE(shown(root, "mineCheckInEmailRow"));
  EXPECT_FALSE(shown(root, "minePlanName"));
  EXPECT_FALSE(shown(root, "checkInLabel")) << "done today: the tick alone";
  EXPECT_EQ(page->checkInHint(), QStringLiteral("Checked in today"));
}

TEST_F(MineQmlTest, ReminderCardShowsOnlyOnAReminderPanel) {
  QObject card;
  actions.reminder = &card;
  actions.reminderView = test::writeQmlScene(R"(import QtQuick
Rectangle {
  objectName: "reminderStandIn"
  property QtObject model
  property bool dark
  implicitHeight: 80
})");
  // No configuration: no reminder section.
  QQuickWindow* window = load();
  ASSERT_TRUE(window);
  test::settle(50);
  EXPECT_FALSE(shown(window->contentItem(), "reminderStandIn"));
  result.object.reset();
  page.reset();

  // Check-in is off here, so the card's appearance is tied to having the panel configuration and
  // not to the check-in switch.
  useConfig(false);
  window = load();
  ASSERT_TRUE(window);
  test::settle(50);
  QQuickItem* shownCard = visualChild(window->contentItem(), QStringLiteral("reminderStandIn"));
  ASSERT_TRUE(shownCard);
  EXPECT_TRUE(shownCard->isVisible());
  // Compares identity: the view must receive the very object that the actions returned.
  EXPECT_EQ(shownCard->property("model").value<QObject*>(), &card);
}

TEST_F(MineQmlTest, EverySkinDrawsItsTilesAndHeadersClean) {
  useConfig(true);
  container.holder(board::domainSubscriptionProvider).set(plan("Pro", clock.now().addDays(40)));
  for (const ui::Skin* skin : ui::builtInSkins()) {
    // The skin id is process-wide, and refreshAll() has to follow it so that the page is built
    // with the new skin's values.
    ui::setBuildTimeSkinId(skin->id);
    ui::ThemeSingleton::refreshAll();
    QQuickWindow* window = load();
    ASSERT_TRUE(window);
    window->resize(QSize(400, 820));
    test::settle(50);
    const QVariantMap look = page->listLook(false);
    const QString style = look.value("style").toString();
    // The expected style and divider inset go together: ios gives system and 57, plain gives
    // neutral and 52, and other skins give none and 56. A new built-in skin falls into the last
    // group unless it is named here.
    EXPECT_EQ(style, skin->id == "ios" ? "system" : skin->id == "plain" ? "neutral" : "none")
        << skin->id;
    EXPECT_EQ(look.value("dividerLeft").toDouble(),
              style == "system" ? 57 : style == "neutral" ? 52 : 56);
    EXPECT_TRUE(shown(window->contentItem(), "mineTile_orders")) << skin->id;
    result.object.reset();
    page.reset();
  }
  // TearDown does not touch the skin, so the default is put back here for the tests that follow.
  ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
  ui::ThemeSingleton::refreshAll();
}

// Works on the state object alone, without loading a scene. The chip pointer is borrowed from the
// page and is not used again after rebuild().
TEST_F(MineQmlTest, CheckInHintByStatus) {
  useConfig(true);
  page = std::make_unique<MinePageState>(
      MinePageInputs{.container = container, .clock = clock, .actions = actions});
  panel_api::CheckInEntryModel* chip = page->checkInEntry();
  ASSERT_TRUE(chip);
  struct Case {
    panel_api::CheckInStatus status;
    const char* hint;
  };
  // The cases fix the precedence: a streak of 1 keeps the plain invitation, 5 is announced as a
  // streak, a check-in done today hides the streak, and a reason from the panel replaces it.
  const Case cases[] = {
      {{.enabled = true, .checkedToday = false, .streak = 1}, "Daily Check-in"},
      {{.enabled = true, .checkedToday = false, .streak = 5}, "5-day streak"},
      {{.enabled = true, .checkedToday = true, .streak = 5}, "Checked in today"},
      {{.enabled = true, .checkedToday = false, .streak = 5, .reason = QStringLiteral("Full")},
       "Full"},
  };
  for (const Case& c : cases) {
    chip->setStatus(c.status);
    EXPECT_EQ(page->checkInHint(), QString::fromUtf8(c.hint)) << c.hint;
  }
  // The status from the last case, the one with a reason, is still set at this point.
  EXPECT_FALSE(chip->canCheckIn()) << "a reason forbids the tap";
  // The switch off: no chip at all.
  board::setProcessBoardConfig(nullptr);
  // The page takes up the removed configuration here, after which the entry must be gone.
  page->rebuild();
  EXPECT_EQ(page->checkIn(), nullptr);
}

}  // namespace
}  // namespace vusk::screens::account
