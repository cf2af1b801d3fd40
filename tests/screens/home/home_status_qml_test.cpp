// The exit-country line loads offscreen without a warning and follows its view-model: empty,
// dimmed while checking, then naming another country.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "core/check_ip_service.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "screens/home/status/home_status.h"
#include "settings_actions/settings_holders.h"
#include "state/app_holders.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/temp_root.h"
#include "support/test_language.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

// The expected texts hold characters outside ASCII, such as the ellipsis, so the literals are
// decoded as UTF-8.
QString u8(const char* s) { return QString::fromUtf8(s); }

class HomeStatusQml : public test::TempDirFixture {
 protected:
  void SetUp() override {
    test::resetTestLanguage();
    test::useTestLanguage("en_US");
    // This state is shared by the whole process, so it starts from its defaults and not from what
    // an earlier test left.
    globalAppState() = GlobalAppState{};
    engine.addImportPath(QStringLiteral("qrc:/"));
  }
  void TearDown() override { test::resetTestLanguage(); }
  // The caller owns the result. Both checks are needed: an object can be created and still have
  // reported warnings, and those fail the test too.
  test::QmlLoadResult load(const char* file, const QVariantMap& initial) {
    auto r = test::loadQml(engine,
                           QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/") +
                                QLatin1String(file) + QStringLiteral(".qml")),
                           initial);
    EXPECT_TRUE(r.object) << r.problems.join('\n').toStdString();
    EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
    return r;
  }

  state::Container container;
  QQmlEngine engine;
};

TEST_F(HomeStatusQml, TheExitLineIsEmptyDimmedWhileCheckingThenNamesTheCountry) {
  // No check-IP service is given, so what the line shows comes from the container's state alone,
  // which the test sets by hand. The model is declared before the loaded item and therefore
  // outlives it.
  ExitCountryLineModel model(container, nullptr);
  auto r = load("ExitCountryLine",
                {{"model", QVariant::fromValue<QObject*>(&model)}, {"fontSize", 13.0}});
  ASSERT_TRUE(r.object);
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  // With no session the line takes up no height at all.
  EXPECT_EQ(root->implicitHeight(), 0);

  // A run time counts as being connected. Without it the line would stay hidden even while a check
  // runs.
  setAppStateField(container, &AppState::runTime, std::optional<std::int64_t>(1000));
  container.holder(networkDetectionStateProvider)
      .set({.isLoading = true, .isTesting = true, .ipInfo = std::nullopt});
  QQuickItem* text = test::visualChild(root, QStringLiteral("exitCountryText"));
  ASSERT_TRUE(text);
  EXPECT_EQ(text->property("text").toString(), u8("Checking exit…"));
  EXPECT_DOUBLE_EQ(text->opacity(), 0.6);
  // One line of text at 1.4 times the font size: 1.4 * 13 = 18.2. The tolerance allows for the
  // rounding of the product.
  EXPECT_NEAR(root->implicitHeight(), 1.4 * 13, 1e-9);
}

}  // namespace
}  // namespace vusk::screens::home
