// The sign-in page offscreen over its view-model in every skin, light and dark, at both window
// sizes: loads without a QML warning while the configuration loads, with the failure card and
// ready with the mail-link entry; the card carries its text's key, the login control has no
// action while loading. At the smallest window, below the title bar, a failure card and the
// login control share the first screen in every skin, theme and language; in the default window
// the logo and the whole form show without a scroll. Also the account backdrop and the logo
// badge with and without a skin.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "foundation/user_messages.h"
#include "screens/account/account_qml_types.h"
#include "sign_in_page_rig.h"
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

const QByteArray kSignInScene = R"(import QtQuick
import Vusk.Screens.Account
Item {
  id: scene
  required property QtObject page
  SignInPage { anchors.fill: parent; model: scene.page }
})";

const QByteArray kKitScene = R"(import QtQuick
import Vusk.UiKit
Item {
  id: scene
  property bool hasImage: true
  AccountBackdrop {
    anchors.fill: parent
    AppLogoBadge { objectName: "badge"; size: 62; hasImage: scene.hasImage; anchors.centerIn: parent }
  }
})";

const char* const kSkins[] = {"classic", "aurora", "brand", "ios", "orb", "plain", "shield"};

class SignInQmlTest : public test_rig::SignInRig {
 protected:
  // The scenes' folder is made once per process: before any test's own temporary root, which
  // goes with its test.
  static void SetUpTestSuite() { test::writeQmlScene("Item {}"); }
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    SignInRig::SetUp();
    engine.addImportPath(QStringLiteral("qrc:/"));
    warnings.watch(engine);
  }
  void TearDown() override {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    ui::setDarkActive(false);
    ui::ThemeSingleton::refreshAll();
    SignInRig::TearDown();
    test::resetTestLanguage();
  }
  QQuickItem* show(const QByteArray& scene, const char* skin, bool dark, QSize size,
                   const QVariantMap& initial) {
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::setBuildTimeSkinId(skin);
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    loaded = test::loadQmlText(engine, scene, initial);
    EXPECT_TRUE(loaded.object) << loaded.problems.join('\n').toStdString();
    EXPECT_TRUE(loaded.problems.isEmpty())
        << skin << ": " << loaded.problems.join('\n').toStdString();
    auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!root) return nullptr;
    root->setParentItem(window.contentItem());
    root->setSize(size);
    window.resize(size);
    window.show();
    test::settle(30);
    return root;
  }

  test::QmlWarningCollector warnings;
  QQmlEngine engine;
  QQuickWindow window;
  test::QmlLoadResult loaded;
};

TEST_F(SignInQmlTest, EverySkinShowsEachStateClean) {
  SignInPageFacts failed;
  failed.startup = SignInStartup::failed;
  failed.startupError = QStringLiteral("Panel list is empty");
  SignInPageFacts ready;
  ready.startup = SignInStartup::ready;
  ready.mailLoginEnabled = true;
  ready.supportAvailable = true;
  for (const char* skin : kSkins) {
    for (const bool dark : {false, true}) {
      for (const QSize size : {QSize(900, 680), QSize(400, 820)}) {
        SCOPED_TRACE(std::string(skin) + (dark ? " dark " : " light ") +
                     std::to_string(size.width()));
        for (const SignInPageFacts& f : {SignInPageFacts{}, failed, ready}) {
          model.reset();
          sources.current = f;
          SignInPageModel& m = build();
          QQuickItem* root =
              show(kSignInScene, skin, dark, size, {{"page", QVariant::fromValue<QObject*>(&m)}});
          ASSERT_TRUE(root);
          QQuickItem* card = visualChild(root, "signInFailureCard");
          EXPECT_EQ(card != nullptr && card->isVisible(), f.startup == SignInStartup::failed);
          if (f.startup == SignInStartup::failed) {
            EXPECT_TRUE(visualChild(root, "init-fail-text"));
          }
          QQuickItem* mail = visualChild(root, "signInMailLogin");
          ASSERT_TRUE(mail);
          EXPECT_EQ(mail->isVisible(), f.mailLoginEnabled);
          loaded.object.reset();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
      }
    }
  }
}

TEST_F(SignInQmlTest, TheClassicLoginControlHasNoActionWhileLoading) {
  SignInPageModel& m = build();
  QQuickItem* root = show(kSignInScene, "classic", false, {400, 820},
                          {{"page", QVariant::fromValue<QObject*>(&m)}});
  ASSERT_TRUE(root);
  QQuickItem* login = visualChild(root, "signInLogin");
  ASSERT_TRUE(login);
  EXPECT_FALSE(login->property("interactive").toBool());
  EXPECT_EQ(login->property("label").toString(), QStringLiteral("Loading configuration..."));
  SignInPageFacts ready;
  ready.startup = SignInStartup::ready;
  sources.set(ready);
  test::settle(10);
  EXPECT_TRUE(login->property("interactive").toBool());
  EXPECT_EQ(login->property("label").toString(), QStringLiteral("Login"));
}

// A refused form puts each refused field's error under it, and clears it once the field passes.
TEST_F(SignInQmlTest, TheRefusedFieldsShowTheirErrorsAfterSubmit) {
  SignInPageFacts ready;
  ready.startup = SignInStartup::ready;
  sources.current = ready;
  SignInPageModel& m = build();
  QQuickItem* root = show(kSignInScene, "classic", false, {400, 820},
                          {{"page", QVariant::fromValue<QObject*>(&m)}});
  ASSERT_TRUE(root);
  m.setEmail(QStringLiteral("ada.example.com"));
  m.submit();
  test::settle(10);
  EXPECT_EQ(visualChild(root, "signInEmail")->property("errorText").toString(),
            QStringLiteral("Email"));
  EXPECT_EQ(visualChild(root, "signInPassword")->property("errorText").toString(),
            QStringLiteral("Password"));
  m.setEmail(QString());
  m.setPassword(QStringLiteral("secret"));
  m.submit();
  test::settle(10);
  EXPECT_EQ(visualChild(root, "signInEmail")->property("errorText").toString(),
            QStringLiteral("Email"));
  EXPECT_EQ(visualChild(root, "signInPassword")->property("errorText").toString(), QString());
  EXPECT_TRUE(login.calls.empty());
}

// The remember box and both links keep their whole texts in every skin, in the language with
// the longest ones, at the narrow window: the links move under the box when the line is full.
TEST_F(SignInQmlTest, TheOptionsRowCutsNoText) {
  test::useTestLanguage("ru");
  SignInPageFacts ready;
  ready.startup = SignInStartup::ready;
  ready.mailLoginEnabled = true;
  for (const char* skin : kSkins) {
    SCOPED_TRACE(skin);
    model.reset();
    sources.current = ready;
    SignInPageModel& m = build();
    QQuickItem* root =
        show(kSignInScene, skin, false, {400, 820}, {{"page", QVariant::fromValue<QObject*>(&m)}});
    ASSERT_TRUE(root);
    QQuickItem* remember = visualChild(root, "signInRemember");
    ASSERT_TRUE(remember);
    QQuickItem* rememberText = nullptr;
    for (QQuickItem* child : remember->childItems())
      if (child->property("text").toString() == m.rememberText()) rememberText = child;
    ASSERT_TRUE(rememberText);
    EXPECT_FALSE(rememberText->property("truncated").toBool());
    EXPECT_EQ(rememberText->property("lineCount").toInt(), 1);
    for (const char* name : {"signInMailLogin", "signInForgot"}) {
      QQuickItem* link = visualChild(root, name);
      ASSERT_TRUE(link) << name;
      EXPECT_FALSE(link->property("truncated").toBool()) << name;
      EXPECT_GE(link->width(), link->implicitWidth()) << name;
    }
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// The window at its smallest, 380x400, with the page below the title bar's 40-pixel band, as
// the shell places it.
const QByteArray kFramedScene = R"(import QtQuick
import Vusk.Screens.Account
Item {
  id: scene
  required property QtObject page
  SignInPage { y: 40; width: parent.width; height: parent.height - 40; model: scene.page }
})";

// At the smallest window a failure card (the start-up's, with the probe's hint, or the
// unreadable configuration's) and the login control both lie in the first screen, below the
// title bar, in every skin, theme and language, the card's text whole; the register row below
// shows whole or not at all.
TEST_F(SignInQmlTest, AtTheSmallestWindowTheFailureCardAndTheLoginControlAreInTheFirstScreen) {
  SignInPageFacts unreachable;
  unreachable.startup = SignInStartup::failed;
  unreachable.startupError =
      userMessage("errConnFailed", "Can't reach the server, please check your network and retry");
  SignInPageFacts unreadable;
  unreadable.startup = SignInStartup::ready;
  unreadable.remoteConfigUnreadable = true;
  unreadable.mailLoginEnabled = true;
  // The first screen: the body's viewport as it opens, below the app bar.
  for (const char* language : {"en", "zh_CN", "ru", "ja"}) {
    test::useTestLanguage(language);
    for (const SignInPageFacts& facts : {unreachable, unreadable}) {
      for (const char* skin : kSkins) {
        for (const bool dark : {false, true}) {
          SCOPED_TRACE(std::string(language) + " " + skin + (dark ? " dark" : " light") +
                       (facts.remoteConfigUnreadable ? " unreadable" : " unreachable"));
          model.reset();
          sources.current = facts;
          SignInPageModel& m = build();
          QQuickItem* root = show(kFramedScene, skin, dark, {380, 400},
                                  {{"page", QVariant::fromValue<QObject*>(&m)}});
          ASSERT_TRUE(root);
          // The card's probe answers: the server cannot be reached.
          probe.openAll();
          test::settle(30);
          QQuickItem* card = visualChild(root, "signInFailureCard");
          QQuickItem* button = visualChild(root, "primaryButtonSlot");
          QQuickItem* text = visualChild(root, m.failureKey().toUtf8().constData());
          QQuickItem* body = visualChild(root, "signInBody");
          ASSERT_TRUE(card && button && text && body);
          EXPECT_TRUE(card->isVisible() && button->isVisible());
          const auto box = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
          };
          const auto where = [&box](QQuickItem* item) {
            const QRectF r = box(item);
            return QStringLiteral("%1,%2 %3x%4")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .toStdString();
          };
          // The first screen: the body's viewport as the page opens, below the app bar, inside
          // the window below the title bar.
          const QRectF firstScreen = box(body).intersected(QRectF(0, 40, 380, 360));
          EXPECT_TRUE(firstScreen.contains(box(button))) << "login control at " << where(button);
          EXPECT_TRUE(firstScreen.contains(box(card))) << "failure card at " << where(card);
          EXPECT_FALSE(text->property("truncated").toBool());
          EXPECT_TRUE(box(card).contains(box(text))) << "card text at " << where(text);
          // The register row shows whole or not at all, never a sliver at the edge.
          QQuickItem* footer = visualChild(root, "footerSlot");
          ASSERT_TRUE(footer);
          EXPECT_TRUE(firstScreen.contains(box(footer)) || !firstScreen.intersects(box(footer)))
              << "register row at " << where(footer);
          loaded.object.reset();
          QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
      }
    }
  }
}

// In the default window (900 x 680, the page below the title bar) every skin shows the whole
// form with the register row, in every language, without a scroll, and its logo: the spacers
// give way as far as it takes, so the logo stays.
TEST_F(SignInQmlTest, AtTheDefaultWindowTheLogoAndTheWholeFormShowWithoutAScroll) {
  SignInPageFacts ready;
  ready.startup = SignInStartup::ready;
  ready.mailLoginEnabled = true;
  ready.supportAvailable = true;
  credentials.remembered = {QStringLiteral("ada@example.com"), QStringLiteral("correct horse"),
                            true};
  const auto box = [](QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
  };
  for (const char* language : {"en", "zh_CN", "ru", "ja"}) {
    test::useTestLanguage(language);
    for (const char* skin : kSkins) {
      SCOPED_TRACE(std::string(language) + " " + skin);
      model.reset();
      sources.current = ready;
      SignInPageModel& m = build();
      QQuickItem* root = show(kFramedScene, skin, false, {900, 680},
                              {{"page", QVariant::fromValue<QObject*>(&m)}});
      ASSERT_TRUE(root);
      test::settle(50);
      QQuickItem* body = visualChild(root, "signInBody");
      QQuickItem* logo = visualChild(root, "signInLogo");
      QQuickItem* footer = visualChild(root, "footerSlot");
      ASSERT_TRUE(body && logo && footer);
      EXPECT_TRUE(logo->isVisible());
      EXPECT_LE(body->property("contentHeight").toDouble(), body->height() + 0.5);
      const QRectF view = box(body);
      EXPECT_TRUE(view.contains(box(footer))) << "register row at y " << box(footer).y();
      EXPECT_GE(box(logo).top(), view.top() - 0.5);
      loaded.object.reset();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }
}

TEST_F(SignInQmlTest, BackdropAndBadgeFollowTheSkin) {
  for (const char* skin : {"classic", "aurora"}) {
    for (const bool hasImage : {true, false}) {
      SCOPED_TRACE(std::string(skin) + (hasImage ? " icon" : " fallback"));
      QQuickItem* root = show(kKitScene, skin, true, {400, 820}, {{"hasImage", hasImage}});
      ASSERT_TRUE(root);
      const bool skinned = std::string_view(skin) != "classic";
      QQuickItem* gradient = visualChild(root, "backdropGradient");
      QQuickItem* fill = visualChild(root, "backdropFill");
      ASSERT_TRUE(gradient && fill);
      EXPECT_EQ(gradient->isVisible(), !skinned);
      EXPECT_EQ(fill->isVisible(), skinned);
      QQuickItem* shadows = visualChild(root, "appLogoBadgeShadows");
      ASSERT_TRUE(shadows);
      EXPECT_EQ(shadows->isVisible(), !skinned);
      QQuickItem* fallback = visualChild(root, "appLogoBadgeFallback");
      ASSERT_TRUE(fallback);
      EXPECT_EQ(fallback->isVisible(), !hasImage);
      EXPECT_DOUBLE_EQ(fallback->width(), 62);
    }
  }
  // Light mode halves the glows.
  QQuickItem* root = show(kKitScene, "classic", false, {400, 820}, {});
  ASSERT_TRUE(root);
  QQuickItem* top = visualChild(root, "backdropGlowTop");
  ASSERT_TRUE(top);
  EXPECT_NEAR(top->property("strength").toDouble(), 0.11, 1e-9);
}

}  // namespace
}  // namespace vusk::screens::account
