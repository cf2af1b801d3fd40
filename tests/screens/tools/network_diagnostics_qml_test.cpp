// The network diagnostics views load offscreen without a QML warning: the section label, the
// result card (times only from 1 ms, an empty list an empty card) and the page, whose sections
// appear as the run fills them.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>

#include "screens/tools/diagnostics/connection_self_check.h"
#include "screens/tools/netdiag/network_diagnostics.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::tools {
namespace {

using test::visualChild;

const QUrl kCard(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/DiagnosticsResultCard.qml"));
const QUrl kLabel(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/DiagnosticsSectionLabel.qml"));
const QUrl kPage(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/NetworkDiagnosticsPage.qml"));

TEST(DiagnosticsResultCardQml, RowsInOrderWithTimesFromOneMillisecond) {
  QQmlEngine engine;
  // The last figure in each entry is the time: 0, 0 and 1 ms, so only the third row may show one.
  // The 8000ms in the second entry is part of its detail text and does not count as a time.
  const QVariantList results = diagResultList({
      {QStringLiteral("A"), true, QStringLiteral("93.184.216.34"), 0},
      {QStringLiteral("www.gstatic.com"), false, QStringLiteral("8000ms — timeout"), 0},
      {QStringLiteral("cp.cloudflare.com"), true, QStringLiteral("HTTP 204"), 1},
  });
  auto r = test::loadQml(engine, kCard, {{"results", results}, {"width", 360}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  QStringList titles;
  for (int i = 0; i < 3; ++i) {
    // The row names carry their index from 0, so collecting the titles in this loop also checks
    // the order.
    QQuickItem* row = visualChild(root, "diagnosticsResultRow" + QString::number(i));
    ASSERT_TRUE(row) << i;
    titles << visualChild(row, "diagnosticsResultTitle")->property("text").toString();
    QQuickItem* time = visualChild(row, "diagnosticsResultTime");
    // The time item exists in each row and is only hidden, so the lookup must succeed even where
    // nothing is shown.
    EXPECT_EQ(time->isVisible(), i == 2) << i;
    if (i == 2) {
      EXPECT_EQ(time->property("text").toString(), QStringLiteral("1ms"));
    }
    // A failed check's mark is red, a passed one green, both reading as a graphic on the card.
    const QColor mark =
        visualChild(row, "diagnosticsResultMark")->property("color").value<QColor>();
    const QColor stock = i == 1 ? QColor(0xF4, 0x43, 0x36) : QColor(0x4C, 0xAF, 0x50);
    // Only the hue is compared, so a skin may make the mark lighter or darker to keep its
    // contrast. The hue runs from 0 to 1, so 0.02 is about 7 degrees; the red lies near 4 degrees
    // and the green near 122, too far apart to be confused.
    EXPECT_NEAR(mark.hslHueF(), stock.hslHueF(), 0.02) << i;
    EXPECT_GE(ui::contrastRatio(mark.rgba(), ui::skinCardColor()), 3.0) << i;
  }
  EXPECT_EQ(titles, (QStringList{"A", "www.gstatic.com", "cp.cloudflare.com"}));
  EXPECT_GT(root->implicitHeight(), 0);
  r.object.reset();

  // An empty list must leave no row and no height, so that the card takes up no room.
  auto empty = test::loadQml(engine, kCard, {{"results", QVariantList{}}, {"width", 360}});
  ASSERT_TRUE(empty.object) << empty.problems.join('\n').toStdString();
  EXPECT_TRUE(empty.problems.isEmpty()) << empty.problems.join('\n').toStdString();
  auto* emptyRoot = qobject_cast<QQuickItem*>(empty.object.get());
  EXPECT_FALSE(visualChild(emptyRoot, "diagnosticsResultRow0"));
  EXPECT_EQ(emptyRoot->implicitHeight(), 0);
}

TEST(DiagnosticsSectionLabelQml, LoadsWithItsText) {
  QQmlEngine engine;
  auto r = test::loadQml(engine, kLabel, {{"label", QStringLiteral("DNS Resolution")}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  EXPECT_EQ(r.object->property("text").toString(), QStringLiteral("DNS Resolution"));
}

// One fixed answer for every name.
class OneAnswer final : public HostResolver {
 public:
  // This is a coroutine, so the exception for names starting with vusknx is raised when the caller
  // awaits the task, not at the call. Taking the host by value keeps it valid for as long as the
  // coroutine lives.
  QCoro::Task<QList<QHostAddress>> lookup(QString host) override {
    if (host.startsWith(QStringLiteral("vusknx"))) throw std::runtime_error("no such name");
    // A loopback address as the answer for a public name is what makes the page add its note about
    // suspected pollution, checked below.
    co_return QList<QHostAddress>{QHostAddress(QStringLiteral("127.0.0.1"))};
  }
};

// Checks the page twice around one run: first with its sections hidden and nothing to copy, then
// with the sections the run has filled.
TEST(NetworkDiagnosticsPageQml, SectionsAppearAsTheRunFillsThem) {
  test::useTestLanguage("en");
  VirtualClock clock;
  OneAnswer resolver;
  NetDiagSources sources;
  // The sources hold plain pointers, so the clock and the resolver are declared before the model
  // and outlive it.
  sources.clock = &clock;
  sources.resolver = &resolver;
  // No HTTPS addresses: the run ends after its DNS rows.
  sources.targets.httpsUrls.clear();
  // Empty callbacks keep the test away from a real clipboard and real notices.
  sources.copyText = [](const QString&) {};
  sources.notify = [](const QString&) {};
  NetworkDiagnosticsPage model(sources);
  QQmlEngine engine;
  auto r = test::loadQml(
      engine, kPage,
      {{"model", QVariant::fromValue<QObject*>(&model)}, {"width", 400}, {"height", 700}});
  ASSERT_TRUE(r.object) << r.problems.join('\n').toStdString();
  EXPECT_TRUE(r.problems.isEmpty()) << r.problems.join('\n').toStdString();
  auto* root = qobject_cast<QQuickItem*>(r.object.get());
  // The domain is filled in before any run, without the test setting it.
  EXPECT_EQ(visualChild(root, "netDiagDomain")->property("text").toString(),
            QStringLiteral("www.google.com"));
  EXPECT_FALSE(visualChild(root, "netDiagVpn")->isVisible());
  EXPECT_FALSE(visualChild(root, "netDiagDns")->isVisible());
  // Copying is off as long as there are no results, and is checked again after the run.
  EXPECT_FALSE(visualChild(root, "netDiagCopy")->property("enabled").toBool());
  EXPECT_TRUE(visualChild(root, "netDiagHelp")->isVisible());

  // Returns only when the whole run is over, so the checks below need no waiting.
  test::awaitTask(model.runTask());
  EXPECT_TRUE(visualChild(root, "netDiagVpn")->isVisible());
  EXPECT_EQ(visualChild(root, "netDiagVpnText")->property("text").toString(),
            QStringLiteral("Not connected"));
  EXPECT_TRUE(visualChild(root, "netDiagDns")->isVisible());
  // Both sections depend on the HTTPS addresses, which were cleared above, so they stay hidden
  // even after a complete run.
  EXPECT_FALSE(visualChild(root, "netDiagDirect")->isVisible());
  EXPECT_FALSE(visualChild(root, "netDiagProxied")->isVisible());
  // The names inside a result card are the same wherever the card is used, so the search for the
  // detail text starts from the DNS card.
  QQuickItem* dnsCard = visualChild(root, "netDiagDnsCard");
  ASSERT_TRUE(dnsCard);
  // Only the start is compared: the address, then the note. The rest of the wording may change
  // without breaking the test.
  EXPECT_TRUE(visualChild(dnsCard, "diagnosticsResultDetail")
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("127.0.0.1 [suspected pollution")));
  EXPECT_TRUE(visualChild(root, "netDiagCopy")->property("enabled").toBool());
  // The page is taken down before the language is reset, so it is no longer there to react to the
  // change.
  r.object.reset();
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::tools
