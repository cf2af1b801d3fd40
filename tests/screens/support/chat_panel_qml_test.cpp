// The support chat panel loads offscreen without a QML warning over its view-model: the title
// and close button, the ring while nothing is prepared, and the error view with its text and
// Retry after the 20 s watchdog.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>

#include "foundation/clock.h"
#include "screens/support/chat/customer_service.h"
#include "screens/support/chat/support_chat_page.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::support {
namespace {

using test::visualChild;

// Takes one panel from waiting to timed out and back to waiting after a retry, with the real
// view-model behind it. The model gets an empty SupportChatPage, so no load can finish, and a
// VirtualClock, so twenty seconds pass in a single step. The scene reads the model through its
// "model" property, and the test looks items up by name.
TEST(ChatPanelQml, LoadingThenTheTimeOutErrorWithRetry) {
  test::useTestLanguage("en");
  ChatWebViewHolder::instance().resetForTest();
  VirtualClock clock;
  SupportChatPageModel::Deps deps;
  deps.clock = &clock;
  SupportChatPageModel model(SupportChatPage{}, deps);
  model.start();
  QQmlEngine engine;
  auto r = test::loadQml(engine, supportChatPanelView(),
                         {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  EXPECT_EQ(root->width(), 420);
  EXPECT_EQ(visualChild(root, "supportChatTitle")->property("text").toString(),
            QStringLiteral("Online Support"));
  EXPECT_TRUE(visualChild(root, "supportChatClose")->isVisible());
  EXPECT_TRUE(visualChild(root, "supportChatSpinner")->isVisible());
  EXPECT_FALSE(visualChild(root, "supportChatError")->isVisible());

  // The items are checked straight after the advance, so the model's change has to reach the
  // bindings without an event loop turning in between.
  clock.advance(Millis(20000));
  EXPECT_FALSE(visualChild(root, "supportChatSpinner")->isVisible());
  EXPECT_TRUE(visualChild(root, "supportChatError")->isVisible());
  EXPECT_TRUE(visualChild(root, "supportChatErrorText")
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("WebView failed to load\nWebView loading timed out")));
  EXPECT_TRUE(visualChild(root, "supportChatRetry")->isVisible());
  // Called on the model and not by a click, so this shows the view following the state, not the
  // button's wiring.
  model.retry();
  EXPECT_TRUE(visualChild(root, "supportChatSpinner")->isVisible());
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  // The scene goes while the model it points to is alive, and before the language changes back
  // under its texts.
  r.object.reset();
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::support
