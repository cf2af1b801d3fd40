// The devices page, the traffic details page and the user centre's sheets offscreen at both
// window sizes without a QML warning, over the stand-in panel in both flavours: the devices list
// with the unidentified-device warning (xboard) and the delay note (v2board), the traffic day
// cards, and each sheet open.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "account_session_fixture.h"
#include "panel/board_config.h"
#include "panel_api/account/credentials.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "panel_page_fakes.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/devices/devices_page.h"
#include "screens/account/devices/kick_others_dialog.h"
#include "screens/account/sheets/gift_card_sheet.h"
#include "screens/account/sheets/password_sheet.h"
#include "screens/account/sheets/reminders_sheet.h"
#include "screens/account/sheets/traffic_details_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using namespace std::chrono_literals;
using panel_api::kAccountEmail;
using testbed::Flavour;

// Gives the QML source of a window that holds one page, with the page name and size spliced in as
// text: QSize(900, 680) becomes "width: 900" and "height: 680". The name must be a type of the
// imported account module. The window's page property is required, so the window can only be
// created with a model, which load() passes as an initial property.
QByteArray scene(const char* page, QSize size) {
  return QByteArray(
             "import QtQuick\nimport QtQuick.Window\nimport Vusk.Screens.Account\n"
             "Window {\n  id: win\n  required property QtObject page\n  width: ") +
         QByteArray::number(size.width()) + "\n  height: " + QByteArray::number(size.height()) +
         "\n  visible: true\n  " + page + " { anchors.fill: parent; model: win.page }\n}";
}

// PasswordSheetModel takes a re-sign-in by reference. The sheets are only shown here and no
// password is changed, so a fixed false is enough.
class NoReSignIn final : public panel_api::PasswordReSignIn {
 public:
  QCoro::Task<bool> signInWithPassword(QString, QString) override { co_return false; }
};

class UserCentreQmlTest : public panel_api::AccountSessionTest {
 protected:
  // The base set-up runs first because the container, sdk, prefs and clock used below come from
  // it. The overridden deps hold plain pointers to what the fixture owns.
  void SetUp() override {
    AccountSessionTest::SetUp();
    test::useTestLanguage("en");
    useAccountQmlTypes();
    v2 = GetParam() == Flavour::V2Board;
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
    screenSdk = std::make_unique<panel_api::test_fakes::FixtureSdkReadiness>(sdk);
    container->overrideValue(panel_api::userCentreDepsProvider,
                             panel_api::UserCentreDeps{.sdk = screenSdk.get(),
                                                       .refresher = &refresher,
                                                       .prefs = prefs.get(),
                                                       .clock = &clock});
    boardConfig = std::make_unique<board::BoardConfig>(
        nullptr, clock, v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"),
        QStringLiteral("/api/v1"));
    // The process-wide config is a bare pointer to an object this fixture owns, so TearDown sets
    // it back to null before freeing the object.
    board::setProcessBoardConfig(boardConfig.get());
  }
  void TearDown() override {
    result.object.reset();
    // deleteLater() only takes effect once its event is delivered. Sending those events here
    // finishes the view's destruction before the next line checks the warnings, so a binding that
    // complains while the view is torn down also fails the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    board::setProcessBoardConfig(nullptr);
    boardConfig.reset();
    test::resetTestLanguage();
    AccountSessionTest::TearDown();
  }
  // Destroys the previous window before building the next. The returned window belongs to result,
  // so the pointer is good only until the next load() or unload(). It is null when the root is not
  // a window, which is why callers assert it first.
  QQuickWindow* load(const char* page, QObject& model, QSize size) {
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    result = test::loadQmlText(engine, scene(page, size),
                               {{"page", QVariant::fromValue<QObject*>(&model)}});
    // These are EXPECT and not ASSERT because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(result.object.get());
    if (window) settle();
    return window;
  }
  // The view goes before the models the test made do.
  void unload() {
    // The models are locals of the test body and are gone before TearDown runs, so its own reset
    // would come too late for a view still bound to them.
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  void settle() { vusk::test::settle(60); }
  // Walks the tree of visual children and counts every visible item with the name, so repeated
  // delegates that share an objectName each add one. An item under a hidden parent reports itself
  // as not visible and is left out.
  int countNamed(QQuickItem* item, const QString& name) {
    int n = item->objectName() == name && item->isVisible() ? 1 : 0;
    for (QQuickItem* child : item->childItems()) n += countNamed(child, name);
    return n;
  }
  int countIn(QQuickWindow* w, const char* name) {
    // No window gives -1, which matches neither an expected 0 nor an expected count, so a check
    // that something is absent can't pass on a failed load.
    return w ? countNamed(w->contentItem(), QString::fromLatin1(name)) : -1;
  }

  bool v2 = false;
  test::QmlWarningCollector warnings;
  // Members are destroyed in reverse order: result goes before the engine that made its object,
  // and the engine goes before the collector that watches it.
  QQmlEngine engine;
  test::QmlLoadResult result;
  std::unique_ptr<panel_api::test_fakes::FixtureSdkReadiness> screenSdk;
  panel_api::test_fakes::CountingRefresher refresher;
  std::unique_ptr<board::BoardConfig> boardConfig;
};

const QSize kSizes[] = {{900, 680}, {400, 820}};

// The list shows four sessions: the three issued here and one more. The flavours differ in the
// rest: only xboard shows the warning, while only v2board shows the note, the button for the other
// devices and the badge of the current one.
TEST_P(UserCentreQmlTest, DevicesPageWithItsNoticesAtBothSizes) {
  for (int i = 0; i < 3; ++i)
    panel.issueAuth(kAccountEmail, "Mozilla/5.0 (Windows NT 10.0) Chrome/120.0 Safari/537.36");
  DevicesScreenModel page(*container, clock);
  test::awaitTask(page.flows().fetchDeviceSessions(false));
  ASSERT_EQ(page.content(), "list");
  for (QSize size : kSizes) {
    QQuickWindow* w = load("DevicesPage", page, size);
    ASSERT_TRUE(w);
    EXPECT_EQ(countIn(w, "devicesOnlineCard"), 1);
    EXPECT_EQ(countIn(w, "devicesWarning"), v2 ? 0 : 1);
    EXPECT_EQ(countIn(w, "devicesNote"), v2 ? 1 : 0);
    EXPECT_EQ(countIn(w, "devicesKickOthers"), v2 ? 1 : 0);
    EXPECT_EQ(countIn(w, "devicesSession"), 4);
    EXPECT_EQ(countIn(w, "devicesThisDevice"), v2 ? 1 : 0);
  }
  // The current session's badge sits at the end of its card in a wide window and, in the
  // smallest one, under the session's texts, which keep the card's width.
  if (v2) {
    // At 380 wide the window counts as narrow and the badge must start in the left half of its
    // card; at 900 it must start at the middle or further right.
    for (QSize size : {QSize(900, 680), QSize(380, 400)}) {
      QQuickWindow* w = load("DevicesPage", page, size);
      ASSERT_TRUE(w);
      QQuickItem* badge = test::visualChild(w->contentItem(), "devicesThisDevice");
      ASSERT_TRUE(badge);
      QQuickItem* card = badge;
      // Climbs from the badge to the nearest session card. If there is none the loop ends on null
      // and the assertion below reports it.
      while (card && card->objectName() != QLatin1String("devicesSession"))
        card = card->parentItem();
      ASSERT_TRUE(card);
      // The badge's box is brought into the card's coordinates, so it can be compared with the
      // card's own width and height.
      const QRectF box = badge->mapRectToItem(card, QRectF(0, 0, badge->width(), badge->height()));
      const bool narrow = size.width() < 400;
      EXPECT_EQ(box.left() < card->width() / 2, narrow) << size.width();
      EXPECT_LE(box.bottom(), card->height()) << size.width();
    }
  }
  unload();
}

TEST_P(UserCentreQmlTest, TrafficDetailsCardsAndTheEmptyState) {
  TrafficDetailsPageModel empty(*container);
  QQuickWindow* w = load("TrafficDetailsPage", empty, kSizes[0]);
  ASSERT_TRUE(w);
  EXPECT_EQ(countIn(w, "trafficEmpty"), 1) << "not loaded: the empty state";

  // The two records are 100000 seconds apart, longer than a day, so they fall on different dates
  // in whatever time zone the test runs, and two cards are expected. The first leaves the rate
  // out.
  panel.setTrafficLog(
      kAccountEmail,
      Json::array({{{"record_at", 1775000000}, {"u", 1536}, {"d", 1 << 30}},
                   {{"record_at", 1774900000}, {"u", 10}, {"d", 20}, {"server_rate", 1.5}}}));
  TrafficDetailsPageModel page(*container);
  page.refresh();
  QElapsedTimer real;
  real.start();
  // Real time only bounds the wait at five seconds. The page's own timing follows the virtual
  // clock, which moves 20 ms on each pass.
  while ((page.loading() || page.content() != "list") && real.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.advance(20ms);
  }
  ASSERT_EQ(page.content(), "list");
  for (QSize size : kSizes) {
    w = load("TrafficDetailsPage", page, size);
    ASSERT_TRUE(w);
    EXPECT_EQ(countIn(w, "trafficDayCard"), 2);
  }
  unload();
  // The refresh's pulse runs out on the case's clock before the case ends.
  for (int i = 0; i < 100 && page.loading(); ++i) QCoreApplication::processEvents();
  // Fifty steps of 20 ms move the clock on by one second, with events processed after each step so
  // that whatever it wakes runs before the next.
  for (int i = 0; i < 50; ++i) {
    clock.advance(20ms);
    QCoreApplication::processEvents();
  }
}

TEST_P(UserCentreQmlTest, EachSheetOpenAtBothSizes) {
  // The credentials and the re-sign-in are declared before the password model that is built on
  // them, so they are destroyed after it.
  panel_api::SavedCredentials credentials(container->read(panel_api::userStoreProvider), creds);
  NoReSignIn reSignIn;
  GiftCardSheetModel gift(*container);
  gift.setCode(QStringLiteral("GIFT-2026"));
  RemindersSheetModel reminders(*container);
  PasswordSheetModel password(*container, reSignIn, credentials);
  KickOthersDialogModel kickOthers(
      {{"title", "Sign out all other devices"},
       {"content", "Every device except this one will be signed out."},
       {"checkbox", "Also reset the subscription so their nodes stop working immediately"},
       {"actions",
        QVariantList{QVariantMap{{"label", "Cancel"}, {"result", false}},
                     QVariantMap{{"label", "Sign out all other devices"}, {"result", true}}}}});
  kickOthers.setChecked(true);
  for (QSize size : kSizes) {
    QQuickWindow* dialog = load("KickOthersDialog", kickOthers, size);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(countIn(dialog, "kickOthersOption"), 1);
    // The confirm label reads on the danger fill, a light tone under the dark skins.
    QQuickItem* confirm = test::visualChild(dialog->contentItem(), "kickOthersConfirm");
    ASSERT_TRUE(confirm);
    const auto* label = confirm->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(label);
    // Checks the contrast ratio between label and fill, not a fixed colour, so the check holds
    // whichever skin is active.
    EXPECT_GE(
        ui::contrastRatio(label->property("color").value<QColor>().rgba(), ui::skinDangerColor()),
        4.5);
    // This load destroys the dialog's window, so dialog, confirm and label must not be used from
    // here on.
    QQuickWindow* w = load("GiftCardSheet", gift, size);
    ASSERT_TRUE(w);
    EXPECT_EQ(countIn(w, "giftCardRedeem"), 1);
    w = load("ReminderCard", reminders, size);
    ASSERT_TRUE(w);
    EXPECT_EQ(countIn(w, "reminderExpiry"), 1);
    EXPECT_EQ(countIn(w, "reminderTraffic"), 1);
    w = load("PasswordSheet", password, size);
    ASSERT_TRUE(w);
    EXPECT_EQ(countIn(w, "passwordConfirm"), 1);
  }
  unload();
}

// Runs each test above once per flavour. The flavour's text becomes part of the test name, so it
// must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Flavours, UserCentreQmlTest,
                         ::testing::Values(Flavour::XBoard, Flavour::V2Board),
                         [](const auto& info) {
                           return std::string(testbed::toString(info.param));
                         });

}  // namespace
}  // namespace vusk::screens::account
