// The DNS query page: the record type names, the fake-ip row for each state of the running
// configuration, the page model against the stand-in core (records, a failure, a blank name,
// the conflict check once), and the DNS-tools view's models, one per showing.

#include <gtest/gtest.h>

#include <QPointer>

#include "screens/tools/dns/dns_query_page.h"
#include "stand_in_fixture.h"
#include "support/await.h"
#include "support/test_language.h"

namespace vusk::screens::tools {
namespace {

using namespace std::chrono_literals;

TEST(DnsQueryTypes, KnownNumbersHaveNamesAndOthersTheirNumber) {
  // Type 65 is HTTPS in the public registry of record types, yet TYPE65 is expected here: a number
  // the function has no name for falls back to TYPE plus the number, and 0 is treated the same
  // way.
  const std::pair<int, const char*> cases[] = {{1, "A"},   {2, "NS"},    {5, "CNAME"},
                                               {15, "MX"}, {16, "TXT"},  {28, "AAAA"},
                                               {65, "TYPE65"}, {0, "TYPE0"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(dnsRecordTypeName(n), QString(name)) << n;
}

// The expected texts are English literals, so the language is fixed for each test and reset
// afterwards; otherwise the choice would carry over to later tests in the same process.
class DnsQueryTexts : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }
};

TEST_F(DnsQueryTexts, TheFakeIpRowFollowsTheRunningConfiguration) {
  const QString range = QStringLiteral("198.18.0.1/16");
  using Conflicts = std::optional<std::map<QString, QString>>;
  // An absent range means fake-ip is not running, and dnsBlock then picks between the two texts
  // for that. Absent conflicts mean "not checked", an empty map means "checked, none found", and a
  // filled map goes from adapter name to local address.
  struct Case {
    std::optional<QString> range;
    bool dnsBlock;
    Conflicts conflicts;
    FakeIpRowText shown;
  };
  const Case cases[] = {
      {std::nullopt, true, std::nullopt, {"fake-ip not in use"}},
      {std::nullopt, false, std::nullopt, {"Available after connecting"}},
      {range, true, std::nullopt, {"…"}},
      {range, true, std::map<QString, QString>{}, {"198.18.0.1/16 · no conflict"}},
      {range,
       true,
       std::map<QString, QString>{{"eth1", "198.18.3.4"}, {"wlan0", "198.18.9.9"}},
       {"198.18.0.1/16 · conflicts with local address 198.18.3.4", true}},
      {range,
       true,
       std::map<QString, QString>{{"eth1", "fdfe:dcba:9876::5"}},
       {"fdfe:dcba:9876::1/64 · conflicts with local address fdfe:dcba:9876::5", true}},
  };
  // Every case gets the IPv6 range, but it may appear in the text only when the conflicting
  // address lies inside it; the "no conflict" text shows the IPv4 range alone.
  const QString range6 = QStringLiteral("fdfe:dcba:9876::1/64");
  for (const Case& c : cases)
    EXPECT_EQ(fakeIpRowText(c.range, c.dnsBlock, c.conflicts, range6), c.shown)
        << c.shown.text.toStdString();
}

// Adapters that could not be read, or no way to read them, never read as "no conflict".
TEST_F(DnsQueryTexts, AnUncheckedRangeIsNeverShownAsFreeOfConflicts) {
  DnsToolSources sources;
  // The core is null for all three pages below: the conflict check works from the ranges and the
  // adapters alone and must not need a client.
  sources.core = [] { return static_cast<ControllerClient*>(nullptr); };
  sources.fakeIpRange = [] { return std::optional<QString>(QStringLiteral("198.18.0.1/16")); };
  sources.fakeIpRange6 = [] { return std::optional<QString>(QStringLiteral("fdfe::1/64")); };
  sources.hasDnsBlock = [] { return true; };
  {
    // The conflicts source is still unset here, so checkConflicts has to get by without calling it
    // and leave the row at the ellipsis.
    DnsQueryPage page(sources);
    page.checkConflicts();
    EXPECT_EQ(page.fakeIpText(), QStringLiteral("…")) << "no adapter check";
    EXPECT_FALSE(page.fakeIpConflict());
  }
  // The source now exists but returns nothing, which stands for a failed read. An empty map in its
  // place would mean that the adapters were read and none clashed.
  sources.conflicts = [] { return std::optional<std::map<QString, QString>>(); };
  {
    DnsQueryPage page(sources);
    page.checkConflicts();
    EXPECT_EQ(page.fakeIpText(), QStringLiteral("…")) << "the adapters could not be read";
  }
  sources.conflicts = []() -> std::optional<std::map<QString, QString>> {
    return std::map<QString, QString>{{"eth9", "fdfe::7"}};
  };
  DnsQueryPage page(sources);
  page.checkConflicts();
  EXPECT_EQ(page.fakeIpText(), QStringLiteral("fdfe::1/64 · conflicts with local address fdfe::7"));
  EXPECT_TRUE(page.fakeIpConflict());
}

class DnsQueryPageOnCore : public test::StandInFixture {
 protected:
  void SetUp() override {
    StandInFixture::SetUp();
    test::useTestLanguage("en");
  }
  void TearDown() override {
    test::resetTestLanguage();
    StandInFixture::TearDown();
  }
};

TEST_F(DnsQueryPageOnCore, RecordsFailuresAndTheConflictCheckReachThePage) {
  startCore(test::standInConfig());
  ControllerClient* client = client_.get();
  // These locals are captured by reference in the sources, so they are declared before the page
  // and outlive it.
  bool coreRuns = true;
  int conflictReads = 0;
  QStringList opened;
  DnsToolSources sources;
  // The page asks for the client again at each query. Clearing coreRuns further down therefore
  // takes the core away from the same page without building a new one.
  sources.core = [&] { return coreRuns ? client : nullptr; };
  sources.fakeIpRange = [] { return std::optional<QString>(QStringLiteral("198.18.0.1/16")); };
  sources.hasDnsBlock = [] { return true; };
  sources.conflicts = [&] {
    ++conflictReads;
    return std::map<QString, QString>{};
  };
  sources.openLink = [&](const QString& url) { opened << url; };
  DnsQueryPage page(sources);
  EXPECT_EQ(page.fakeIpText(), QStringLiteral("…"));
  page.checkConflicts();
  // The second call must answer from the first one's result: the count of adapter reads stays at
  // 1.
  page.checkConflicts();
  EXPECT_EQ(conflictReads, 1);
  EXPECT_EQ(page.fakeIpText(), QStringLiteral("198.18.0.1/16 · no conflict"));

  // A blank name starts nothing.
  test::awaitTask(page.queryModel().runDnsQueryAction(QStringLiteral("   ")));
  EXPECT_FALSE(page.hasResult());

  test::awaitTask(page.queryModel().runDnsQueryAction(QStringLiteral("localhost")), 20s);
  ASSERT_TRUE(page.hasResult());
  EXPECT_FALSE(page.resultIsError()) << page.resultText().toStdString();
  const QVariantList records = page.records();
  // This has to stop the test when it fails, because front() on an empty list is undefined.
  ASSERT_FALSE(records.isEmpty()) << page.resultText().toStdString();
  const QVariantMap first = records.front().toMap();
  EXPECT_EQ(first.value("type").toString(), QStringLiteral("A"));
  EXPECT_FALSE(first.value("data").toString().isEmpty());
  // The TTL arrives as finished text of the form "TTL 60s". The number depends on the answer, so
  // only the two ends are compared.
  EXPECT_TRUE(first.value("ttl").toString().startsWith("TTL "));
  EXPECT_TRUE(first.value("ttl").toString().endsWith("s"));

  // No core: the failure text, no records.
  coreRuns = false;
  test::awaitTask(page.queryModel().runDnsQueryAction(QStringLiteral("example.com")));
  EXPECT_TRUE(page.resultIsError());
  // The page still held the records of the localhost query, so a failure has to clear them as well
  // as set the error text.
  EXPECT_TRUE(page.records().isEmpty());
  EXPECT_TRUE(page.resultText().startsWith("Resolution failed: ")) << page.resultText().toStdString();

  page.openLeakTest();
  EXPECT_EQ(opened, QStringList{QString::fromLatin1(kDnsLeakTestUrl)});
}

// Each showing of the DNS-tools view (the header panel's opening, a visit of the network page)
// has a model of its own that reads the running configuration anew and goes with its owner.
TEST_F(DnsQueryTexts, EachShowingHasAModelOfItsOwnThatGoesWithItsOwner) {
  int rangeReads = 0;
  std::optional<QString> range;
  DnsToolSources sources;
  sources.core = [] { return static_cast<ControllerClient*>(nullptr); };
  sources.fakeIpRange = [&] {
    ++rangeReads;
    return range;
  };
  // The DNS block follows the range, so one assignment to range switches both sources from "not
  // connected" to "connected".
  sources.hasDnsBlock = [&] { return range.has_value(); };
  DnsToolsViews views(sources);
  EXPECT_EQ(DnsToolsViews::viewUrl(),
            QUrl(QStringLiteral("qrc:/Vusk/Screens/Tools/qml/DnsToolsView.qml")));

  auto owner = std::make_unique<QObject>();
  // A QPointer turns null when its object is destroyed, which is what lets the last check see that
  // the model went with its owner.
  QPointer<QObject> first = views.newView(owner.get());
  ASSERT_TRUE(qobject_cast<DnsQueryPage*>(first.data()));
  EXPECT_EQ(first->parent(), owner.get());
  EXPECT_EQ(qobject_cast<DnsQueryPage*>(first.data())->fakeIpText(),
            QStringLiteral("Available after connecting"));
  // Gives the first model some input, so that the empty input of the second one proves the two
  // share no state.
  qobject_cast<DnsQueryPage*>(first.data())->setInput(QStringLiteral("example.com"));

  // Connected since: the next showing reads the range the core now runs with.
  range = QStringLiteral("198.18.0.1/16");
  auto second = views.make();
  EXPECT_EQ(second->fakeIpText(), QStringLiteral("…"));
  EXPECT_TRUE(second->input().isEmpty()) << "nothing of the first showing";
  // Two models, two reads: reading fakeIpText does not ask the source again, so the first model
  // keeps its text even though range has changed.
  EXPECT_EQ(rangeReads, 2);
  EXPECT_EQ(qobject_cast<DnsQueryPage*>(first.data())->fakeIpText(),
            QStringLiteral("Available after connecting"))
      << "a model reads the range once";

  // Deleting a QObject deletes its children, and the first model is a child of owner.
  owner.reset();
  EXPECT_TRUE(first.isNull());
}

}  // namespace
}  // namespace vusk::screens::tools
