// The registration, password reset and mail-link views offscreen over their view-models on the
// stand-in panel, each without a QML warning: the registration spinner while the configuration
// loads and the form it shapes (the suffix row, the code field and its send button, the locked
// invite code), the field messages after a failed submit, both reset steps, both pages on the
// account backdrop (the reset page with the app badge), and the mail sheet's two steps with the
// address fixed in the second.

#include <gtest/gtest.h>

#include <QQmlPropertyMap>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest/QTest>

#include "account_entry_fixture.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/sign_in/mail_link_sheet.h"
#include "screens/account/sign_in/register_page.h"
#include "screens/account/sign_in/reset_password_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "support/window_still.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using panel_api::entry_test::AccountEntryTest;
using panel_api::entry_test::FakeCleanup;
using panel_api::entry_test::FakeClipboard;
using panel_api::entry_test::FakeCredentials;
using panel_api::entry_test::FakeLinks;
using panel_api::entry_test::kKnownEmail;
using panel_api::entry_test::ScriptedLogin;
using test::visualChild;

// Builds the address of a view in the module's compiled resources. The name is given without its
// extension and must match the file's case.
QUrl view(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/%1.qml").arg(QLatin1String(file)));
}

// Holds one view at a time. The view binds to a model, lives in the window and was made by the
// engine, so the order in which these four go away matters as much as the order in which they are
// set up.
class EntryViewsTest : public AccountEntryTest {
 protected:
  // The language is chosen before anything produces a text, the QML types are registered before a
  // view can import them, and the collector watches the engine before the first load, so that no
  // early warning escapes it.
  void SetUp() override {
    test::useTestLanguage("en");
    AccountEntryTest::SetUp();
    useAccountQmlTypes();
    engine = std::make_unique<QQmlEngine>();
    engine->addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(*engine);
    login = std::make_unique<ScriptedLogin>(container);
  }
  // Takes things down from the outside in: window, view, engine, models. Were the models freed
  // first, live bindings would read from null and warn. The collected warnings are checked at the
  // start, so every test also fails on a warning it caused along the way.
  void TearDown() override {
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    window.reset();
    result.object.reset();
    // No event loop runs here, so objects that were passed to deleteLater are deleted by hand
    // while their engine still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine.reset();
    models.clear();
    AccountEntryTest::TearDown();
    test::resetTestLanguage();
  }

  // Loads a view, puts it into a fresh window and returns its root. The root belongs to the
  // fixture and is valid until the next call or the end of the test, since each call replaces the
  // view before it. Returns null if the root isn't an item, which is why callers assert on it.
  QQuickItem* show(const char* file, QObject* model, QSize size = {900, 680},
                   QObject* languageMenu = nullptr) {
    QVariantMap props{{"model", QVariant::fromValue(model)}};
    // Left out of the properties when there is no menu, so the view falls back on its own default
    // instead of being handed a null.
    if (languageMenu) props.insert("languageMenu", QVariant::fromValue(languageMenu));
    result = test::loadQml(*engine, view(file), props);
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(result.object.get());
    if (!item) return nullptr;
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    // Sets the visual parent only; the load result remains the owner and deletes the item.
    item->setParentItem(window->contentItem());
    window->show();
    test::grabAtSize(*window, size);
    return item;
  }
  // Visibility in Qt Quick includes the ancestors, so an item inside a hidden row counts as not
  // shown. So does a name that isn't found: a false answer doesn't tell hidden from absent.
  bool shown(QQuickItem* root, const char* name) {
    QQuickItem* item = visualChild(root, QString::fromLatin1(name));
    return item && item->isVisible();
  }

  // The mail-link sheet's model over the stand-in panel, with the known address; the fixture
  // owns it.
  MailLinkSheetModel* mailSheet() {
    panel_api::MailLinkPageDeps d;
    d.entry = entryDeps();
    d.login = login.get();
    d.clipboard = &clipboard;
    auto* model = new MailLinkSheetModel(d, QString::fromLatin1(kKnownEmail));
    models.emplace_back(model);
    return model;
  }

  // Starts the model as well, which sets off the configuration load. Faults and guest settings
  // therefore have to be in place before this is called. The model belongs to the fixture.
  RegisterPageModel* registerPage() {
    panel_api::RegistrationPageDeps d;
    d.entry = entryDeps();
    d.captcha = &host;
    d.credentials = &credentials;
    d.cleanup = &cleanup;
    d.links = &links;
    auto* model = new RegisterPageModel(d);
    models.emplace_back(model);
    model->start();
    return model;
  }

  // The models hold plain pointers to these fakes, so the fakes are declared ahead of them and are
  // destroyed after them.
  FakeCredentials credentials;
  FakeCleanup cleanup;
  FakeLinks links;
  FakeClipboard clipboard;
  std::unique_ptr<ScriptedLogin> login;
  // The view-models outlive the views.
  std::vector<std::unique_ptr<QObject>> models;
  std::unique_ptr<QQmlEngine> engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult result;
  // Declared last and so destroyed first, ahead of the view it displays.
  std::unique_ptr<QQuickWindow> window;
};

TEST_P(EntryViewsTest, RegistrationShowsTheSpinnerThenTheFormTheConfigurationShapes) {
  // The invite code set here is what locks the field below; the guest configuration shapes the
  // rest of the form.
  applyRemoteConfig(QStringLiteral("FIXED9"));
  setGuestConfig({{"is_email_verify", 1},
                  {"is_invite_force", 1},
                  {"email_whitelist_suffix",
                   nlohmann::json::array({"vusk.test", "a-very-long-suffix.example.org"})}});
  // The configuration answers late, so the spinner is still up when the page is first looked
  // at, however slow the machine is to draw it.
  testbed::Fault late;
  late.delay = std::chrono::milliseconds(1500);
  panel.setFault("/guest/comm/config", late);
  RegisterPageModel* model = registerPage();
  QQuickItem* root = show("RegisterPage", model, {400, 820});
  ASSERT_TRUE(root);
  EXPECT_TRUE(shown(root, "registerLoading"));
  EXPECT_FALSE(shown(root, "registerForm"));
  // The limit is ten times the delay of the answer, to allow for slow machines. The wait itself
  // fails nothing, so the state is asserted right after it.
  test::waitUntil([&] { return model->configState() == QStringLiteral("loaded"); }, 15000);
  ASSERT_EQ(model->configState(), QStringLiteral("loaded"));
  test::settle(50);
  EXPECT_FALSE(shown(root, "registerLoading"));
  EXPECT_TRUE(shown(root, "registerSuffixRow"));
  // With a list of allowed suffixes the single address field gives way to a prefix field and a
  // suffix choice; the two are not shown together.
  EXPECT_FALSE(shown(root, "registerEmail"));
  EXPECT_TRUE(shown(root, "registerCode"));
  EXPECT_TRUE(shown(root, "registerSendCode"));
  QQuickItem* invite = visualChild(root, "registerInvite");
  ASSERT_TRUE(invite);
  EXPECT_FALSE(invite->isEnabled());
  EXPECT_EQ(invite->property("text").toString(), QStringLiteral("FIXED9"));
  EXPECT_EQ(visualChild(root, "registerSuffix")->property("displayText").toString(),
            QStringLiteral("vusk.test"));
  // Checks the direction from model to view: index 1 is the second suffix, and the box has to
  // follow. The typed texts below check the other direction.
  model->pickSuffix(1);
  EXPECT_EQ(visualChild(root, "registerSuffix")->property("currentIndex").toInt(), 1);

  // Typed text reaches the model; a failed validation shows the fields' messages.
  visualChild(root, "registerPrefix")->setProperty("text", QStringLiteral("bob"));
  EXPECT_EQ(model->prefix(), QStringLiteral("bob"));
  // Five characters against a minimum of eight, so the submit fails on this field and must stop
  // before any request; the count at the end confirms that the panel saw none.
  visualChild(root, "registerPassword")->setProperty("text", QStringLiteral("short"));
  visualChild(root, "registerCode")->setProperty("text", QStringLiteral("123456"));
  EXPECT_EQ(model->emailCode(), QStringLiteral("123456"));
  model->registerAccount();
  test::waitUntil([&] { return model->showErrors(); });
  EXPECT_EQ(visualChild(root, "registerPassword")->property("errorText").toString(),
            QStringLiteral("Password must be at least 8 characters"));
  EXPECT_EQ(panel.log().count("/passport/auth/register"), 0u);
}

TEST_P(EntryViewsTest, RegistrationWithoutConfigurationShowsThePlainForm) {
  panel.setFault("/guest/comm/config", testbed::Fault::connectionReset());
  // Drops a configuration that may already have been loaded, so the page has to ask again and runs
  // into the fault.
  state::invalidate(container, panel_api::guestConfigProvider);
  RegisterPageModel* model = registerPage();
  QQuickItem* root = show("RegisterPage", model);
  ASSERT_TRUE(root);
  test::waitUntil([&] { return model->configState() == QStringLiteral("failed"); });
  test::settle(50);
  // Without a configuration nothing is known to be required: one plain address field, no mail
  // code, and an invite code that can be edited and is optional.
  EXPECT_TRUE(shown(root, "registerEmail"));
  EXPECT_FALSE(shown(root, "registerSuffixRow"));
  EXPECT_FALSE(shown(root, "registerCode"));
  EXPECT_TRUE(visualChild(root, "registerInvite")->isEnabled());
  EXPECT_EQ(visualChild(root, "registerInvite")->property("label").toString(),
            QStringLiteral("Invite Code (optional)"));
}

// Follows one view through both steps and back. The fields of the other step stay in the tree but
// are hidden, so each step is checked for what it shows and for what it doesn't.
TEST_P(EntryViewsTest, ResetShowsEachStepsFields) {
  panel_api::PasswordResetPageDeps d;
  d.entry = entryDeps();
  d.captcha = &host;
  auto* model = new ResetPasswordPageModel(d);
  models.emplace_back(model);
  QQuickItem* root = show("ResetPasswordPage", model);
  ASSERT_TRUE(root);
  EXPECT_TRUE(shown(root, "resetEmail"));
  EXPECT_TRUE(shown(root, "resetSendCode"));
  EXPECT_FALSE(shown(root, "resetCode"));
  EXPECT_FALSE(shown(root, "resetResend"));
  visualChild(root, "resetEmail")->setProperty("text", QString::fromLatin1(kKnownEmail));
  drive(model->submitNow(), true);
  test::settle(50);
  ASSERT_EQ(model->step(), QStringLiteral("resetPassword"));
  EXPECT_FALSE(shown(root, "resetEmail"));
  EXPECT_FALSE(shown(root, "resetSubtitle"));
  for (const char* name : {"resetSentTo", "resetCode", "resetNewPassword", "resetConfirm",
                           "resetSubmit", "resetResend"})
    EXPECT_TRUE(shown(root, name)) << name;
  EXPECT_EQ(visualChild(root, "resetTitle")->property("text").toString(),
            QStringLiteral("Set New Password"));
  // Half a code is typed only to see it disappear: going back for a new mail clears the field, so
  // digits from the old mail can't be sent with the next one.
  visualChild(root, "resetCode")->setProperty("text", QStringLiteral("12"));
  model->resend();
  test::settle(50);
  EXPECT_TRUE(shown(root, "resetEmail"));
  EXPECT_TRUE(visualChild(root, "resetCode")->property("text").toString().isEmpty());
}

// Given the sign-in page's language menu, both pages show its button in their bars; without
// it, none.
TEST_P(EntryViewsTest, BothPagesShowTheLanguageButtonWhenGivenTheMenu) {
  // Stands in for the sign-in page's menu model. A property map offers its entries to QML as named
  // properties, which is all the button needs.
  QQmlPropertyMap menu;
  menu.insert(QStringLiteral("tooltip"), QStringLiteral("Switch Language"));
  menu.insert(QStringLiteral("items"),
              QVariantList{QVariantMap{{"code", "en"}, {"name", "English"}, {"flag", "🌐"},
                                       {"selected", true}}});
  panel_api::PasswordResetPageDeps d;
  d.entry = entryDeps();
  d.captcha = &host;
  // Goes from no menu to a menu, and each pass builds new models and views, so nothing carries
  // over from one case to the next.
  for (bool given : {false, true}) {
    SCOPED_TRACE(given);
    QQuickItem* reg = show("RegisterPage", registerPage(), {400, 820}, given ? &menu : nullptr);
    ASSERT_TRUE(reg);
    EXPECT_EQ(shown(reg, "languageMenuButton"), given);
    auto* reset = new ResetPasswordPageModel(d);
    models.emplace_back(reset);
    QQuickItem* root = show("ResetPasswordPage", reset, {400, 820}, given ? &menu : nullptr);
    ASSERT_TRUE(root);
    EXPECT_EQ(shown(root, "languageMenuButton"), given);
  }
}

// Both pages sit on the account backdrop (its glows lie behind the form), and the reset page
// shows the 62 px app badge over its title.
TEST_P(EntryViewsTest, BothPagesSitOnTheBackdropAndTheResetPageShowsTheBadge) {
  panel_api::PasswordResetPageDeps d;
  d.entry = entryDeps();
  d.captcha = &host;
  struct Case {
    const char* view;
    const char* form;
    // Also selects the model: the page with the badge is the reset page, the other one is the
    // registration.
    bool badge;
  };
  for (const Case& c : {Case{"RegisterPage", "registerForm", false},
                        Case{"ResetPasswordPage", "resetTitle", true}}) {
    SCOPED_TRACE(c.view);
    QObject* model = nullptr;
    if (c.badge) {
      model = new ResetPasswordPageModel(d);
      models.emplace_back(model);
    } else {
      model = registerPage();
    }
    QQuickItem* root = show(c.view, model, {900, 680});
    ASSERT_TRUE(root);
    // The registration form appears only once its configuration has answered, so the checks wait
    // for it. The reset title is there from the start.
    test::waitUntil([&] { return shown(root, c.form); });
    // The backdrop's gradient with its glows, or its plain fill under a skin.
    ASSERT_TRUE(visualChild(root, "backdropGradient") && visualChild(root, "backdropFill"));
    // Unequal means exactly one of the two is visible, whichever the present look calls for. The
    // glows are only required to exist, because they may be hidden along with the gradient.
    EXPECT_NE(shown(root, "backdropGradient"), shown(root, "backdropFill"));
    for (const char* glow : {"backdropGlowTop", "backdropGlowBottom"})
      EXPECT_TRUE(visualChild(root, glow)) << glow;
    QQuickItem* badge = visualChild(root, "appLogoBadge");
    // The registration page passes whether it has no badge at all or a hidden one.
    EXPECT_EQ(badge != nullptr && badge->isVisible(), c.badge);
    if (c.badge && badge) {
      EXPECT_DOUBLE_EQ(badge->width(), 62);
      EXPECT_DOUBLE_EQ(badge->height(), 62);
      const QQuickItem* title = visualChild(root, "resetTitle");
      // The two items may have different parents, so their positions are compared in scene
      // coordinates, where the smaller y is the higher place.
      EXPECT_LT(badge->mapToScene({0, 0}).y(), title->mapToScene({0, 0}).y())
          << "the badge is over the title";
    }
  }
}

TEST_P(EntryViewsTest, TheMailSheetFixesTheAddressInItsLinkStep) {
  MailLinkSheetModel* model = mailSheet();
  QQuickItem* root = show("MailLinkSheet", model, {400, 820});
  ASSERT_TRUE(root);
  // The sheet has to fit the narrow window instead of keeping a wider preferred size.
  EXPECT_LE(root->width(), 400);
  EXPECT_EQ(visualChild(root, "mailLinkEmail")->property("text").toString(),
            QString::fromLatin1(kKnownEmail));
  EXPECT_TRUE(shown(root, "mailLinkSend"));
  EXPECT_FALSE(shown(root, "mailLinkField"));
  drive(model->sendNow(), true);
  test::settle(50);
  ASSERT_TRUE(model->linkStep());
  // From here on the address is fixed, so it stays the one the mail was sent to. Changing it takes
  // the back button, which this step shows.
  EXPECT_FALSE(visualChild(root, "mailLinkEmail")->isEnabled());
  EXPECT_FALSE(shown(root, "mailLinkSend"));
  EXPECT_TRUE(shown(root, "mailLinkField"));
  EXPECT_TRUE(shown(root, "mailLinkSubmit"));
  EXPECT_TRUE(shown(root, "mailLinkBack"));
  visualChild(root, "mailLinkInput")->setProperty("text", QStringLiteral("pasted"));
  EXPECT_EQ(model->link(), QStringLiteral("pasted"));
}

// The sheet lets itself go by its close button and by a drag down its header far enough; a
// short drag springs back and leaves it open.
TEST_P(EntryViewsTest, TheMailSheetClosesByItsButtonAndByADragDown) {
  const struct {
    const char* how;
    int drag;  // pixels dragged down the header; 0: the close button
    bool closes;
  } cases[] = {{"close button", 0, true}, {"long drag", 140, true}, {"short drag", 30, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    MailLinkSheetModel* model = mailSheet();
    QQuickItem* root = show("MailLinkSheet", model, {500, 820});
    ASSERT_TRUE(root);
    // Attached before the gesture, since a spy counts only the signals sent after it was made.
    QSignalSpy closed(model, &MailLinkSheetModel::closeRequested);
    // Turns an item's middle into scene coordinates. The view sits at the origin of the window's
    // content, so these are also the window coordinates that the mouse functions expect.
    auto centreOf = [](QQuickItem* item) {
      return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    };
    if (c.drag == 0) {
      QQuickItem* button = visualChild(root, "mailLinkClose");
      ASSERT_TRUE(button && button->isVisible());
      QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centreOf(button));
    } else {
      const QPoint from = centreOf(visualChild(root, "mailLinkTitle"));
      QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, from);
      // Moves in ten steps, since a drag is recognised from the moves between press and release. A
      // drag of 140 goes 14 pixels at a time, one of 30 goes 3. The tenth step already reaches the
      // full distance, so the release adds no jump.
      for (int i = 1; i <= 10; ++i)
        QTest::mouseMove(window.get(), from + QPoint(0, c.drag * i / 10), 10);
      QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier,
                          from + QPoint(0, c.drag), 10);
    }
    // At rest: a close the gesture led to, or a spring back, has run its course.
    ASSERT_EQ(test::awaitStill(*window), "");
    // Exactly one request for a close: a second signal from the same gesture would fail here too.
    EXPECT_EQ(closed.count(), c.closes ? 1 : 0);
    // Holds for the long drag as well. The model only asks to be closed and nothing here acts on
    // it, so the sheet has to return to its place by itself.
    EXPECT_DOUBLE_EQ(root->property("pulled").toReal(), 0) << "the sheet is back in place";
  }
}

// The tests are parameterised because their base fixture is; they run for this one flavour.
// Without this line GoogleTest would have no values to run them with.
INSTANTIATE_TEST_SUITE_P(XBoard, EntryViewsTest, ::testing::Values(testbed::Flavour::XBoard));

}  // namespace
}  // namespace vusk::screens::account
