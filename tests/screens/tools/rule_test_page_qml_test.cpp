// The rule test page loads offscreen without a QML warning over its model and shows what the
// model says: the intro, the bad-input error under the field, and the rows of an answer.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>

#include "screens/tools/rules/rule_test_page.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"

Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

namespace vusk::screens::tools {
namespace {

using test::visualChild;

const QUrl kPage(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/RuleTestPage.qml"));

TEST(RuleTestPageQml, TheIntroTheInputErrorAndTheNotRunningNoteShow) {
  test::useTestLanguage("en");
  RuleTestPageModel model([] { return static_cast<ControllerClient*>(nullptr); });
  QQmlEngine engine;
  auto r = test::loadQml(engine, kPage,
                         {{"model", QVariant::fromValue<QObject*>(&model)},
                          {"width", 400},
                          {"height", 600}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  QQuickItem* centred = visualChild(root, "ruleTestCentred");
  ASSERT_TRUE(centred);
  EXPECT_TRUE(centred->property("text").toString().startsWith("Enter a domain"));
  EXPECT_FALSE(visualChild(root, "ruleTestFieldError")->isVisible());

  test::awaitTask(model.runTestTask(QStringLiteral("300.1.1.1")));
  EXPECT_TRUE(visualChild(root, "ruleTestFieldError")->isVisible());
  EXPECT_EQ(visualChild(root, "ruleTestField")->property("text").toString(),
            QStringLiteral("300.1.1.1"));
  // No core runs: the note says so, and the error under the field is gone.
  test::awaitTask(model.runTestTask(QStringLiteral("example.com")));
  EXPECT_FALSE(visualChild(root, "ruleTestFieldError")->isVisible());
  EXPECT_EQ(centred->property("text").toString(),
            QStringLiteral("The core is not running; connect and try again"));
  EXPECT_TRUE(visualChild(root, "ruleTestButton")->property("enabled").toBool());
  r.object.reset();
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::tools
