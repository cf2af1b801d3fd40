// The first-connect hint's wrapper loads without a warning round a button, shows its bubble
// while the hint shows and hides it after a tap; and a look bound to the connect control reads
// its view state and presses through it.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>

#include "connect_rig.h"
#include "foundation/shared_preferences.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "panel/panel_startup.h"
#include "panel_api/commerce/plan_list.h"
#include "screens/home/connect/connect_control.h"
#include "screens/home/connect/first_connect_hint.h"
#include "state/app_holders.h"
#include "subscription/subscription_guard_service.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using namespace std::chrono_literals;

const QUrl kHintUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/FirstConnectHint.qml"));

// Not in a temporary root of its own: the scenes written from text share one folder for the
// whole run, made under the first test's temporary folder otherwise.
class ConnectControlQml : public ::testing::Test {
 protected:
  void SetUp() override {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    engine.addImportPath(QStringLiteral("qrc:/"));
    prefs = std::make_unique<PreferencesStore>(
        SharedPreferences::load(folder.filePath(QStringLiteral("prefs.json")).toStdString()));
  }

  QTemporaryDir folder;
  QQmlEngine engine;
  VirtualClock clock;
  state::Container container;
  std::unique_ptr<PreferencesStore> prefs;
};

TEST_F(ConnectControlQml, TheHintWrapsTheButtonAndHidesItsBubbleOnTap) {
  FirstConnectHintState hint(clock, *prefs, container);
  ASSERT_TRUE(hint.visible());
  test::expectQmlLoadsClean(kHintUrl, {{"hint", QVariant::fromValue<QObject*>(&hint)}});

  auto loaded = test::loadQml(engine, kHintUrl, {{"hint", QVariant::fromValue<QObject*>(&hint)}});
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(loaded.object.get());
  ASSERT_TRUE(root);
  // The button goes in the wrapper's slot, below the bubble.
  QQuickWindow window;
  root->setParentItem(window.contentItem());
  window.resize(300, 300);
  window.show();
  auto* button = new QQuickItem(root);
  button->setObjectName(QStringLiteral("button"));
  button->setSize(QSizeF(120, 120));
  QQmlListReference content(root, "content");
  ASSERT_TRUE(content.isValid());
  content.append(button);
  test::settle(50);

  QQuickItem* bubble = test::visualChild(root, QStringLiteral("firstConnectHintBubble"));
  ASSERT_TRUE(bubble);
  EXPECT_TRUE(bubble->isVisible());
  // Under the bubble, a triangle of the bubble's colour points down at the button.
  QQuickItem* pointer = test::visualChild(root, QStringLiteral("firstConnectHintPointer"));
  ASSERT_TRUE(pointer);
  EXPECT_TRUE(pointer->inherits("vusk::ui::PointerTrianglePainterItem"));
  EXPECT_EQ(pointer->property("color").value<QColor>(), root->property("bubbleColor").value<QColor>());
  EXPECT_GE(button->mapToItem(root, QPointF(0, 0)).y(), bubble->height())
      << "the bubble sits above the button";

  // Without the show flag the bubble keeps its space but draws nothing.
  root->setProperty("show", false);
  EXPECT_EQ(bubble->opacity(), 0.0);
  EXPECT_TRUE(bubble->isVisible());
  root->setProperty("show", true);

  hint.tap();
  EXPECT_FALSE(bubble->isVisible());
}

TEST_F(ConnectControlQml, TheBubbleDrawsAtBothWindowSizesInEveryLanguage) {
  for (const char* lang : {"en", "zh_CN", "ru", "ja"}) {
    SCOPED_TRACE(lang);
    test::useTestLanguage(lang);
    // A store of its own per language: the hint shows only once per store.
    QTemporaryDir store;
    PreferencesStore langPrefs(
        SharedPreferences::load(store.filePath(QStringLiteral("prefs.json")).toStdString()));
    FirstConnectHintState hint(clock, langPrefs, container);
    ASSERT_TRUE(hint.visible());
    const QByteArray scene = R"(import QtQuick
import QtQuick.Window
import Vusk.UiKit
import Vusk.Screens.Home
Window {
  id: w
  required property QtObject hint
  color: Theme.pageBackgroundColor
  FirstConnectHint {
    anchors.centerIn: parent
    width: 240
    hint: w.hint
    Rectangle { width: 120; height: 120; radius: 60; color: Theme.accentColor }
  }
})";
    auto loaded =
        test::loadQmlText(engine, scene, {{"hint", QVariant::fromValue<QObject*>(&hint)}});
    ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* window = qobject_cast<QQuickWindow*>(loaded.object.get());
    ASSERT_TRUE(window);
    window->show();
    for (const QSize size : test::kWindowSizes) {
      const QImage shot = test::grabAtSize(*window, size);
      test::saveViewShot(shot, QStringLiteral("first-connect-hint-") + QString::fromLatin1(lang));
      // The bubble's colour shows above the button, centred.
      const QColor above = shot.pixelColor(size.width() / 2, size.height() / 2 - 60 - 20);
      EXPECT_NE(above, shot.pixelColor(5, 5)) << "nothing drawn above the button";
    }
  }
  test::resetTestLanguage();
}

TEST_F(ConnectControlQml, ALookBindsTheViewStateAndPressesThroughIt) {
  struct Status final : panel_api::ConnectionStatusControl {
    std::vector<bool> calls;
    QCoro::Task<void> updateStatus(bool connect) override {
      calls.push_back(connect);
      co_return;
    }
  } status;
  struct NoImports final : SubscriptionImporter {
    QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
  } importer;
  Debouncer debouncer(clock);
  SubscriptionGuardService guard(clock, importer);
  ConnectControl control(ConnectServices{clock, container, debouncer, status, guard, {}});

  // A minimal look of this test's own: dimmed and deaf while disabled.
  // It names the control's type: the module registers it.
  const QByteArray look = R"(import QtQuick
import Vusk.Screens.Home
Rectangle {
  objectName: "look"
  required property ConnectControl control
  width: 100; height: 100
  opacity: control.isDisabled ? 0.55 : 1
  color: control.isStarted ? (control.isTransitioning ? "orange" : "teal") : "grey"
  function tap() { if (!control.isDisabled) control.press() }
})";
  auto loaded =
      test::loadQmlText(engine, look, {{"control", QVariant::fromValue<QObject*>(&control)}});
  ASSERT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
  QObject* item = loaded.object.get();
  ASSERT_TRUE(item);
  EXPECT_DOUBLE_EQ(item->property("opacity").toDouble(), 0.55) << "the panel is not ready";
  QMetaObject::invokeMethod(item, "tap");
  clock.advance(1s);
  EXPECT_TRUE(status.calls.empty()) << "a disabled look never presses";

  test_rig::setReadyWithProfile(container);
  EXPECT_DOUBLE_EQ(item->property("opacity").toDouble(), 1.0);
  QMetaObject::invokeMethod(item, "tap");
  EXPECT_EQ(item->property("color").value<QColor>(), QColor("orange")) << "connecting";
  clock.advance(300ms);
  EXPECT_EQ(status.calls, std::vector<bool>{true});
}

}  // namespace
}  // namespace vusk::screens::home
