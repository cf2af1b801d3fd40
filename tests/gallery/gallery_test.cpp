// The screenshot gallery in process: its command line, its registry, the fixture's stand-in
// peers, and runs that must fail (a QML warning, a flat picture, a failing or endless
// preparation) or repeat themselves exactly.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "core/app_controller.h"
#include "core/core_session.h"
#include "core/delay_tests.h"
#include "core/external_core_handler.h"
#include "foundation/clock.h"
#include "gallery_client.h"
#include "gallery_fixture.h"
#include "gallery_options.h"
#include "gallery_run.h"
#include "pages/all.h"
#include "panel/board_sdk.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_notifier.h"
#include "shell/composition/app_composition.h"
#include "state/app_holders.h"
#include "subscription/profile_files.h"
#include "support/await.h"
#include "ui_kit/theme/skin.h"

namespace vusk::gallery {
namespace {

using namespace std::chrono_literals;

GalleryOptions optionsFor(const QString& out, QStringList extra = {}) {
  GalleryOptions o = parseGalleryOptions(QStringList{"--out", out, "--skin", "classic"} + extra);
  return o;
}

// A QML file of the test's own, as a page URL.
QUrl writePage(const QTemporaryDir& dir, const QString& name, const QByteArray& qml) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(qml);
  return QUrl::fromLocalFile(path);
}

const QByteArray kCard = R"(import QtQuick
Item {
  Rectangle { anchors.centerIn: parent; width: 120; height: 80; color: "#2563EB" }
})";

// A wall clock whose time jumps a second on every reading: a preparation that waits outlives
// the limit within a few turns of the event loop.
class JumpingClock final : public Clock {
 public:
  QDateTime now() const override { return inner_.now(); }
  Millis monotonic() const override {
    t_ += 1s;
    return t_;
  }
  TimerId schedule(Millis d, std::function<void()> fn) override {
    return inner_.schedule(d, std::move(fn));
  }
  void cancel(TimerId id) override { inner_.cancel(id); }

 private:
  mutable Millis t_{0};
  VirtualClock inner_;
};

class GalleryRunTest : public ::testing::Test {
 protected:
  void SetUp() override { chooseSceneBackend(false); }
  QTemporaryDir out;
  QTemporaryDir pages;
  // These runs' signed-in states use a client of their own, or none.
  GalleryFixture fixture{FixtureOptions{.ownClient = false}};
};

TEST(GalleryOptions, ParsesEveryOptionAndNamesWhatIsWrong) {
  const GalleryOptions d = parseGalleryOptions({});
  EXPECT_EQ(d.lang, "en");
  EXPECT_EQ(d.skins, QStringList{"shield"});
  ASSERT_EQ(d.sizes.size(), 2u);
  EXPECT_EQ(d.sizes[0], QSize(900, 680));
  EXPECT_EQ(d.sizes[1], QSize(400, 820));
  EXPECT_FALSE(d.dark);
  EXPECT_FALSE(d.rhi);

  const GalleryOptions o = parseGalleryOptions(
      {"--out", "/tmp/x", "--lang", "zh_CN", "--skin", "all", "--theme", "dark", "--size",
       "640x480,320x200", "--page", "update*", "--state", "half", "--backend", "rhi", "--list"});
  EXPECT_EQ(o.out, "/tmp/x");
  EXPECT_EQ(o.lang, "zh_CN");
  EXPECT_EQ(o.skins.size(), 7);
  EXPECT_TRUE(o.skins.contains("classic") && o.skins.contains("shield"));
  EXPECT_TRUE(o.dark);
  ASSERT_EQ(o.sizes.size(), 2u);
  EXPECT_EQ(o.sizes[1], QSize(320, 200));
  EXPECT_EQ(o.pageGlob, "update*");
  EXPECT_EQ(o.stateGlob, "half");
  EXPECT_TRUE(o.rhi);
  EXPECT_TRUE(o.list);
  EXPECT_EQ(parseGalleryOptions({"--skin", "orb,classic"}).skins, (QStringList{"orb", "classic"}));
  const GalleryOptions stale = parseGalleryOptions({"--stale", "runs", "--allow", "a.txt"});
  EXPECT_EQ(stale.staleRuns, "runs");
  EXPECT_EQ(stale.allowFiles, QStringList{"a.txt"});

  struct Bad {
    QStringList args;
    const char* named;
  };
  const Bad bad[] = {
      {{"--lang", "de"}, "--lang: 'de'"},
      {{"--skin", "neon"}, "--skin: 'neon'"},
      {{"--skin", "orb,neon"}, "--skin: 'neon'"},
      {{"--theme", "grey"}, "--theme: 'grey'"},
      {{"--size", "900"}, "--size: '900'"},
      {{"--size", "0x10"}, "--size: '0x10'"},
      {{"--size", "900x680,"}, "--size: ''"},
      {{"--size", "9000x10"}, "larger than 8192"},
      {{"--backend", "vulkan"}, "--backend: 'vulkan'"},
      {{"--out"}, "--out needs a value"},
      {{"--frobnicate", "1"}, "unknown option '--frobnicate'"},
      {{"loose"}, "unexpected argument 'loose'"},
      {{"--allow", "list.txt"}, "--allow needs --check or --stale"},
      {{"--stale", "runs"}, "--stale needs --allow"},
      {{"--stale", "runs", "--allow", "list.txt", "--check"}, "--stale renders nothing"},
  };
  for (const Bad& b : bad) {
    try {
      parseGalleryOptions(b.args);
      ADD_FAILURE() << "accepted " << b.args.join(' ').toStdString();
    } catch (const OptionsError& e) {
      EXPECT_NE(std::string(e.what()).find(b.named), std::string::npos) << e.what();
    }
  }
}

TEST(GalleryRegistry, RefusesBadPagesAndMatchesGlobs) {
  GalleryRegistry r;
  r.add({.id = "a", .url = QUrl("qrc:/x.qml"), .states = {plainState()}});
  EXPECT_THROW(r.add({.id = "a", .url = QUrl("qrc:/y.qml"), .states = {plainState()}}),
               std::invalid_argument);
  EXPECT_THROW(r.add({.id = "", .states = {plainState()}}), std::invalid_argument);
  EXPECT_THROW(r.add({.id = "b"}), std::invalid_argument);
  EXPECT_THROW(r.add({.id = "c", .states = {plainState("s"), plainState("s")}}),
               std::invalid_argument);
  EXPECT_EQ(r.pages().size(), 1u);

  EXPECT_TRUE(globMatches("update*", "update-forced"));
  EXPECT_TRUE(globMatches("*", "load-failed"));
  EXPECT_TRUE(globMatches("h?lf", "half"));
  EXPECT_FALSE(globMatches("update", "update-forced"));
  EXPECT_FALSE(globMatches("[a-c]*", "update"));
  EXPECT_TRUE(globMatches("home,sign-in*", "sign-in-layout"));
  EXPECT_TRUE(globMatches("home,sign-in*", "home"));
  EXPECT_FALSE(globMatches("home,sign-in*", "home-shell"));
}

// A glob that matches nothing would leave the run smaller without a word: each one is named.
TEST(GallerySelection, NamesEachPageOrStateGlobThatMatchesNothing) {
  GalleryRegistry r;
  r.add({.id = "home", .url = QUrl("qrc:/h.qml"), .states = {plainState("connected")}});
  r.add({.id = "sign-in", .url = QUrl("qrc:/s.qml"), .states = {plainState("form")}});
  const struct {
    QStringList args;
    QStringList wrong;
  } cases[] = {
      {{}, {}},
      {{"--page", "home,sign-*", "--state", "form,conn*"}, {}},
      {{"--page", "no-such-page"}, {"--page: 'no-such-page' matches no page"}},
      {{"--page", "no-such-page,home"}, {"--page: 'no-such-page' matches no page"}},
      {{"--page", "home,"}, {"--page: '' matches no page"}},
      // A state of a page left out does not count.
      {{"--page", "home", "--state", "form"},
       {"--state: 'form' matches no state of the pages chosen"}},
      {{"--page", "home", "--state", "gone,form"},
       {"--state: 'gone' matches no state of the pages chosen",
        "--state: 'form' matches no state of the pages chosen"}},
      // No page chosen: no state can be judged.
      {{"--page", "gone", "--state", "gone"}, {"--page: 'gone' matches no page"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(unmatchedSelection(r, parseGalleryOptions(c.args)), c.wrong)
        << c.args.join(' ').toStdString();
}

TEST(GalleryList, NamesEveryRegisteredPageAndState) {
  GalleryRegistry r;
  registerAllPages(r);
  const QStringList all = listPages(r, parseGalleryOptions({}));
  for (const char* page :
       {"load-failed", "compact-tab", "pop-in", "token-expired", "guard-block", "update",
        "update-forced", "update-progress", "update-failed", "toast", "dialog", "title-bar",
        "scaffold", "side-sheet", "settings-rows", "list-editor", "commission-records"})
    EXPECT_TRUE(all.contains(QLatin1String(page))) << page << "\n" << all.join('\n').toStdString();
  for (const char* state :
       {"hovered", "half", "info", "error", "confirm", "text-input-error", "normal", "maximised",
        "plain", "searching", "selecting", "open", "system-icons", "icon-font", "values", "rows"})
    EXPECT_TRUE(all.contains(QStringLiteral("  @%1 (needs nothing)").arg(QLatin1String(state))))
        << state;

  const QStringList some = listPages(r, parseGalleryOptions({"--page", "update-p*"}));
  EXPECT_EQ(some, (QStringList{"update-progress", "  @unknown-size (needs nothing)",
                               "  @half (needs nothing)"}));
}

TEST_F(GalleryRunTest, APageWithAQmlWarningFailsTheRunAndIsStillDrawn) {
  GalleryRegistry r;
  r.add({.id = "good", .url = writePage(pages, "Good.qml", kCard), .states = {plainState()}});
  r.add({.id = "warns",
         .url = writePage(pages, "Warns.qml", R"(import QtQuick
Item {
  Rectangle { anchors.centerIn: parent; width: 100; height: 100; color: "red"
              opacity: parent.missing.value }
})"),
         .states = {plainState()}});
  JumpingClock wall;
  const GalleryReport report =
      runGallery(r, optionsFor(out.path(), {"--size", "300x200"}), fixture, wall);
  ASSERT_EQ(report.shots.size(), 2u);
  EXPECT_TRUE(report.shots[0].problems.isEmpty())
      << report.shots[0].problems.join('\n').toStdString();
  ASSERT_FALSE(report.shots[1].problems.isEmpty());
  EXPECT_TRUE(report.shots[1].problems.join('\n').contains("Warns.qml"))
      << report.shots[1].problems.join('\n').toStdString();
  EXPECT_EQ(report.exitStatus(), 1);
  EXPECT_TRUE(
      QFile::exists(QDir(out.path()).filePath("en/classic-light/300x200/warns@default.png")));

  // The index says which shot failed and why.
  QFile index(QDir(out.path()).filePath("index.json"));
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QJsonObject doc = QJsonDocument::fromJson(index.readAll()).object();
  EXPECT_EQ(doc["failures"].toInt(), 1);
  const QJsonArray shots = doc["shots"].toArray();
  ASSERT_EQ(shots.size(), 2);
  EXPECT_EQ(shots[0]["file"].toString(), "en/classic-light/300x200/good@default.png");
  EXPECT_TRUE(shots[0]["ok"].toBool());
  EXPECT_FALSE(shots[1]["ok"].toBool());
  EXPECT_FALSE(shots[1]["problems"].toArray().isEmpty());
}

TEST_F(GalleryRunTest, AFlatPictureAMissingPageAndFailingPreparationsFail) {
  GalleryRegistry r;
  r.add({.id = "flat",
         .url = writePage(pages, "Flat.qml", "import QtQuick\nItem {}\n"),
         .states = {plainState()}});
  r.add({.id = "missing",
         .url = QUrl::fromLocalFile(pages.filePath("Nope.qml")),
         .states = {plainState()}});
  GalleryState throws{.name = "throws", .prepare = [](ShotContext&) -> QCoro::Task<void> {
                        throw std::runtime_error("no demo data");
                        co_return;
                      }};
  GalleryState endless{.name = "endless", .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                         co_await c.clock.delay(std::chrono::hours(1));
                       }};
  GalleryState signedIn{.name = "signed-in", .needs = Needs::signedIn};
  r.add({.id = "card",
         .url = writePage(pages, "Card.qml", kCard),
         .states = {throws, endless, signedIn}});
  JumpingClock wall;
  const GalleryReport report =
      runGallery(r, optionsFor(out.path(), {"--size", "200x100"}), fixture, wall);
  ASSERT_EQ(report.shots.size(), 5u);
  auto problems = [&](int i) { return report.shots[i].problems.join('\n'); };
  EXPECT_TRUE(problems(0).contains("one flat colour")) << problems(0).toStdString();
  EXPECT_FALSE(problems(1).isEmpty());
  EXPECT_TRUE(problems(2).contains("preparation failed: no demo data"))
      << problems(2).toStdString();
  EXPECT_TRUE(problems(3).contains("preparation took more than 20 s")) << problems(3).toStdString();
  EXPECT_TRUE(problems(4).contains("no client")) << problems(4).toStdString();
  EXPECT_EQ(report.failures(), 5);
  EXPECT_EQ(report.exitStatus(), 1);
}

// The rows' icon-style states draw under other skins; the shot's own skin is back afterwards,
// so the pages after them look as they do alone.
TEST_F(GalleryRunTest, TheRowsIconStylesLeaveTheShotsSkinAsItWas) {
  GalleryRegistry r;
  registerAllPages(r);
  SystemClock wall;
  const GalleryReport report = runGallery(
      r, optionsFor(out.path(), {"--page", "settings-rows", "--size", "400x820"}), fixture, wall);
  ASSERT_EQ(report.shots.size(), 3u);
  EXPECT_EQ(report.exitStatus(), 0);
  EXPECT_EQ(ui::buildTimeSkinId(), "classic");
  QFile own(QDir(out.path()).filePath(report.shots[0].file));
  QFile system(QDir(out.path()).filePath(report.shots[1].file));
  ASSERT_TRUE(own.open(QIODevice::ReadOnly) && system.open(QIODevice::ReadOnly));
  EXPECT_NE(own.readAll(), system.readAll()) << "the system icon style draws its own rows";
}

TEST_F(GalleryRunTest, TwoRunsOfEveryPageGiveTheSamePictures) {
  GalleryRegistry r;
  registerAllPages(r);
  // The signed-in states are reached without a client of the gallery's own: the pages then
  // draw from what they hold themselves, the same on every run.
  struct NoClient final : GalleryClient {
    QCoro::Task<void> signIn(const QString&, const QString&) override { co_return; }
    QCoro::Task<void> connect() override { co_return; }
  } none;
  fixture.setClient(&none);
  QTemporaryDir second;
  SystemClock wall;
  const GalleryReport a = runGallery(r, optionsFor(out.path()), fixture, wall);
  const GalleryReport b = runGallery(r, optionsFor(second.path()), fixture, wall);
  EXPECT_EQ(a.exitStatus(), 0);
  ASSERT_EQ(a.shots.size(), b.shots.size());
  int compared = 0;
  for (const ShotResult& s : a.shots) {
    EXPECT_TRUE(s.problems.isEmpty()) << s.page.toStdString() << "@" << s.state.toStdString()
                                      << ": " << s.problems.join('\n').toStdString();
    QFile one(QDir(out.path()).filePath(s.file)), two(QDir(second.path()).filePath(s.file));
    ASSERT_TRUE(one.open(QIODevice::ReadOnly) && two.open(QIODevice::ReadOnly))
        << s.file.toStdString();
    const GalleryPage* page = r.find(s.page);
    if (!page || !page->webContent) {
      EXPECT_TRUE(one.readAll() == two.readAll()) << s.file.toStdString();
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

// The layout check over a page of its own: what is out of reach, cut, faint or outside the
// window is found once each, with the item named; what a scroller hides or a sheet covers, a
// text allowed to elide, a text drawn whole by clipped copies and readable text are not.
TEST_F(GalleryRunTest, TheCheckFindsUnreachableCutFaintAndOffScreenItems) {
  GalleryRegistry r;
  // An icon is a graphic: a grey one that a small text could not pass still reads (3:1).
  writePage(pages, "KitIcon.qml", "import QtQuick\nText { font.family: \"forkawesome\" }");
  r.add({.id = "faults",
         .url = writePage(pages, "Faults.qml", R"(import QtQuick
import QtQuick.Controls
Rectangle {
  color: "white"
  Button { objectName: "reachable"; x: 10; y: 10; width: 80; height: 30; text: "Fine" }
  Button { objectName: "below"; x: 10; y: 230; width: 80; height: 30; text: "Below" }
  Button { objectName: "covered"; x: 100; y: 10; width: 80; height: 30; text: "Covered" }
  MouseArea { x: 120; y: 0; width: 40; height: 60; onClicked: {} }
  Text { objectName: "elided"; x: 10; y: 50; width: 40; elide: Text.ElideRight
         text: "A text far longer than its box" }
  Text { objectName: "mayElide"; x: 10; y: 70; width: 40; elide: Text.ElideRight
         property bool mayElide: true; text: "Another text longer than its box" }
  Item { x: 10; y: 90; width: 30; height: 12; clip: true
    Text { objectName: "clipped"; text: "Clipped words"; font.pixelSize: 14 } }
  Item { x: 10; y: 150; width: 100; height: 18
    Item { property bool cutCopy: true; width: 20; height: 18; clip: true
      Text { objectName: "copyLeft"; text: "Whole in two"; font.pixelSize: 14 } }
    Item { property bool cutCopy: true; x: 20; width: 80; height: 18; clip: true
      Text { objectName: "copyRight"; x: -20; text: "Whole in two"; font.pixelSize: 14 } } }
  Text { objectName: "faint"; x: 10; y: 110; text: "Faint"; color: "#bbbbbb"; font.pixelSize: 14 }
  Text { objectName: "faintBold"; x: 60; y: 104; text: "Bold"; color: "#aaaaaa"
         font.pixelSize: 20; font.bold: true }
  KitIcon { objectName: "greyIcon"; x: 150; y: 110; text: "Icon"; color: "#888888"
            font.pixelSize: 14 }
  Text { objectName: "readable"; x: 10; y: 130; text: "Readable"; color: "#333333"
         font.pixelSize: 14 }
  Flickable { objectName: "scroller"; x: 200; y: 0; width: 100; height: 100; clip: true
    contentHeight: 600
    Button { objectName: "scrolledAway"; y: 400; width: 80; height: 30; text: "Later" } }
  Rectangle { objectName: "dialogCard"; x: 150; y: 150; width: 140; height: 100; color: "#eeeeee"
    Button { objectName: "dialogAction"; x: 10; y: 60; width: 80; height: 30; text: "OK" } }
  Button { objectName: "underSheet"; x: 10; y: 160; width: 60; height: 30; text: "Hidden" }
  Rectangle { objectName: "pickerSheet"; x: 0; y: 150; width: 100; height: 50; color: "#dddddd"
    MouseArea { anchors.fill: parent } }
})"),
         .states = {plainState()}});
  JumpingClock wall;
  const GalleryReport report =
      runGallery(r, optionsFor(out.path(), {"--size", "300x200", "--check"}), fixture, wall);
  ASSERT_EQ(report.shots.size(), 1u);
  ASSERT_TRUE(report.shots[0].problems.isEmpty())
      << report.shots[0].problems.join('\n').toStdString();
  QStringList found;
  for (const Finding& f : report.shots[0].findings)
    found << f.kind + u' ' + f.item.section(u'>', -1).section(u' ', 0, 0);
  found.sort();
  // The two buttons' labels outside the window are cut by its edge as well, and the stray click
  // area over part of a button overlaps it.
  EXPECT_EQ(
      found.join('\n').toStdString(),
      QStringList({"actions Button#dialogAction", "contrast Text#faint", "contrast Text#faintBold",
                   "cut MnemonicLabel#label", "cut MnemonicLabel#label", "cut Text#clipped",
                   "cut Text#elided", "overlap Button#covered", "reach Button#below",
                   "reach Button#covered", "reach Button#dialogAction"})
          .join('\n')
          .toStdString());
  for (const Finding& f : report.shots[0].findings) {
    if (f.item.contains("#faintBold")) {
      EXPECT_TRUE(f.detail.endsWith("needs 3.0:1")) << f.detail.toStdString();
    }
    if (f.item.contains("#faint ")) {
      EXPECT_TRUE(f.detail.endsWith("needs 4.5:1")) << f.detail.toStdString();
    }
    if (f.item.contains("#covered")) {
      EXPECT_TRUE(f.detail.contains("MouseArea")) << f.detail.toStdString();
    }
  }

  // findings.txt has one line a finding; an allow-list that names some of them (by pattern or
  // in full) leaves the others new, and a malformed line is a fault of its own.
  QFile lines(QDir(out.path()).filePath("findings.txt"));
  ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
  const QStringList written = QString::fromUtf8(lines.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(written.size(), 11);
  const QString coveredKey = [&] {
    for (const QString& l : written)
      if (l.startsWith("reach\t") && l.contains("#covered")) return l.section('\t', 0, 6);
    return QString();
  }();
  ASSERT_TRUE(coveredKey.startsWith("reach\tfaults@default\ten\t300x200\tclassic\tlight\t"))
      << coveredKey.toStdString();
  const QString allowPath = pages.filePath("allow.txt");
  QFile allowFile(allowPath);
  ASSERT_TRUE(allowFile.open(QIODevice::WriteOnly));
  allowFile.write(("# reviewed\n\ncontrast\tfaults@*\t*\t*\t*\t*\t*Text#faint*\tgrey on purpose\n" +
                   coveredKey +
                   "\tthe catcher is the point\nreach\tonly three fields\n"
                   "cut\tfaults@*\t*\t*\t*\t*\t*Text#gone\tno page shows it any more\n")
                      .toUtf8());
  allowFile.close();
  QTemporaryDir again;
  const GalleryReport judged = runGallery(
      r, optionsFor(again.path(), {"--size", "300x200", "--check", "--allow", allowPath}), fixture,
      wall);
  EXPECT_TRUE(judged.judged);
  EXPECT_EQ(judged.newFindings.size(), 8) << judged.newFindings.join('\n').toStdString();
  for (const QString& n : judged.newFindings) {
    EXPECT_FALSE(n.contains("#faint")) << n.toStdString();
    EXPECT_FALSE(n.startsWith("reach") && n.contains("#covered")) << n.toStdString();
  }
  ASSERT_EQ(judged.allowErrors.size(), 1);
  EXPECT_TRUE(judged.allowErrors[0].endsWith("allow.txt:5: fewer than seven tab-separated fields"))
      << judged.allowErrors[0].toStdString();
  EXPECT_EQ(judged.exitStatus(), 1);

  // The run records the lines it used; the line that named nothing is stale, named by its place.
  QFile used(QDir(again.path()).filePath(kAllowUsedFile));
  ASSERT_TRUE(used.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(used.readAll()), allowPath + ":3\n" + allowPath + ":4\n");
  const StaleLines stale = staleAllowLines({allowPath}, again.path());
  EXPECT_EQ(stale.runs, 1);
  EXPECT_EQ(stale.lines.join('\n').toStdString(),
            (allowPath + ":6: cut\tfaults@*\t*\t*\t*\t*\t*Text#gone\tno page shows it any more")
                .toStdString());
}

// A whole check is many runs, each over a part of the pages: a line is stale only when none of
// them used it; a folder without a run's record judges nothing, and a list that cannot be read
// is named.
TEST(GalleryStale, ALineIsStaleWhenNoRunUnderTheFolderUsedIt) {
  QTemporaryDir dir;
  const QString list = dir.filePath("open.txt");
  auto write = [](const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  write(list,
        "# open\n"
        "cut\ta@x\ten\t*\t*\t*\tText\n"
        "cut\tb@x\ten\t*\t*\t*\tText\n"
        "cut\tc@x\ten\t*\t*\t*\tText\n");
  const QString runs = dir.filePath("runs");
  write(runs + "/en-light-part-1/" + kAllowUsedFile, (list + ":2\n").toUtf8());
  write(runs + "/ja-dark-skins-3/" + kAllowUsedFile, (list + ":4\n" + list + ":2\n").toUtf8());
  const StaleLines stale = staleAllowLines({list}, runs);
  EXPECT_TRUE(stale.errors.isEmpty()) << stale.errors.join('\n').toStdString();
  EXPECT_EQ(stale.runs, 2);
  EXPECT_EQ(stale.lines.join('\n').toStdString(),
            (list + ":3: cut\tb@x\ten\t*\t*\t*\tText").toStdString());

  const StaleLines none = staleAllowLines({list}, dir.filePath("nothing-here"));
  EXPECT_TRUE(none.lines.isEmpty());
  ASSERT_EQ(none.errors.size(), 1);
  EXPECT_TRUE(none.errors[0].contains("no checked run")) << none.errors[0].toStdString();
  const StaleLines unread = staleAllowLines({list, dir.filePath("missing.txt")}, runs);
  EXPECT_EQ(unread.lines, stale.lines);
  EXPECT_EQ(unread.errors.join('\n').toStdString(),
            (dir.filePath("missing.txt") + ": cannot be read").toStdString());
}

// The check's blind spots, one page each: what each finds (kind and item name, sorted), where
// the earlier rules found nothing.
TEST_F(GalleryRunTest, TheCheckJudgesLayersTakersDrawnSizesGraphicsAndFaces) {
  writePage(pages, "PayOverlay.qml", "import QtQuick\nItem { anchors.fill: parent }");
  const struct {
    const char* page;
    const char* qml;
    QStringList found;
  } cases[] = {
      // A transparent click area over the whole page is no layer: it is a finding, and the
      // faint text under it is still judged.
      {"taker",
       R"(Rectangle { color: "white"
         Text { objectName: "underTaker"; x: 10; y: 10; text: "Faint words"; color: "#cccccc"
                font.pixelSize: 14 }
         MouseArea { objectName: "pageTaker"; anchors.fill: parent } })",
       {"contrast Text#underTaker", "taker MouseArea#pageTaker"}},
      // A declared scrim is a layer: what it covers is meant to be out of reach.
      {"scrim",
       R"(Rectangle { color: "white"
         Button { x: 10; y: 10; width: 80; height: 30 }
         Rectangle { property bool scrim: true; anchors.fill: parent; color: "#80000000"
                     MouseArea { anchors.fill: parent } } })",
       {}},
      // A stray click area over part of a button, one beside its centre, and a small handler
      // inside it take presses the button should have.
      {"stray",
       R"(Rectangle { color: "white"
         Button { objectName: "besideStray"; x: 10; y: 10; width: 100; height: 30 }
         MouseArea { x: 80; y: 10; width: 40; height: 30 }
         Button { objectName: "overStray"; x: 150; y: 10; width: 100; height: 30 }
         MouseArea { x: 190; y: 15; width: 20; height: 20 }
         Button { objectName: "centreHandler"; x: 10; y: 60; width: 100; height: 30
           MouseArea { anchors.centerIn: parent; width: 20; height: 20 } } })",
       {"overlap Button#besideStray", "reach Button#besideStray", "reach Button#centreHandler",
        "reach Button#overStray"}},
      // Bold text is large from 18.66 px only; a text fitted to its box is judged at the size
      // it is drawn at, and under 10 px it is too small to read.
      {"sizes",
       R"(Rectangle { color: "white"
         Text { objectName: "smallBold"; x: 10; y: 10; text: "Bold"; color: "#949494"
                font.pixelSize: 14; font.weight: Font.DemiBold }
         Text { objectName: "shrunkHeading"; x: 10; y: 40; width: 110; height: 40
                text: "Shrunk heading text"; color: "#8a8a8a"; font.pixelSize: 28
                fontSizeMode: Text.HorizontalFit; minimumPixelSize: 11 }
         Text { objectName: "tiny"; x: 10; y: 100; width: 40; text: "Very long words here"
                color: "black"; font.pixelSize: 16; fontSizeMode: Text.HorizontalFit
                minimumPixelSize: 6 } })",
       {"contrast Text#shrunkHeading", "contrast Text#smallBold", "size Text#tiny"}},
      // A label an opaque panel lies over is not seen, whatever its colour.
      {"panel",
       R"(Rectangle { color: "white"
         Text { objectName: "underPanel"; x: 10; y: 10; text: "Hidden label"; color: "black"
                font.pixelSize: 14 }
         Rectangle { x: 0; y: 0; width: 200; height: 60; color: "#eeeeee" } })",
       {"contrast Text#underPanel"}},
      // A text scrolled mostly out of a list's view shows a sliver that may hold no glyph: its
      // colours are judged where it scrolls in. One in view is judged here.
      {"sliver",
       R"(Rectangle { color: "white"
         Flickable { x: 10; y: 10; width: 200; height: 100; contentHeight: 300; clip: true
           Text { objectName: "inView"; y: 10; text: "Faint words"; color: "#cccccc"
                  font.pixelSize: 14 }
           Text { objectName: "sliverOut"; y: 96; text: "Faint words"; color: "#cccccc"
                  font.pixelSize: 14 } } })",
       {"contrast Text#inView"}},
      // A black spinner on dark blue cannot be seen.
      {"spinner",
       R"(Rectangle { color: "#1a237e"
         BusyIndicator { objectName: "darkSpinner"; x: 10; y: 10; running: true
                         palette.dark: "black" } })",
       {"contrast BusyIndicator#darkSpinner"}},
      // Latin from one face and Chinese from another in one word.
      {"face",
       R"(Rectangle { color: "white"
         Text { objectName: "twoFaces"; x: 10; y: 10; text: "Speed 速度"; color: "black"
                font.family: "DejaVu Sans"; font.pixelSize: 14 } })",
       {"face Text#twoFaces"}},
      // Sibling controls whose boxes meet: a field grown out of its slot over the one below. A
      // clear button inside its field, a catcher under a row's button, a floating button over
      // the rows of a list and a layer over the page lie over what they cover on purpose.
      {"overlap",
       R"(Rectangle { color: "white"
         Column { x: 10; y: 10; spacing: 4
           Item { objectName: "grownField"; width: 120; height: 30
             Rectangle { width: 120; height: 44; color: "#dddddd"
                         MouseArea { anchors.fill: parent } } }
           Button { objectName: "fieldBelow"; width: 120; height: 30 } }
         TextField { x: 150; y: 10; width: 120; height: 30 }
         Button { x: 250; y: 14; width: 18; height: 22 }
         Item { x: 150; y: 60; width: 120; height: 40
           MouseArea { anchors.fill: parent }
           Button { x: 80; y: 5; width: 30; height: 30 } }
         ListView { x: 150; y: 110; width: 140; height: 60; model: 2; clip: true
           delegate: Button { width: 140; height: 24 } }
         Button { x: 262; y: 150; width: 26; height: 26 }
         Button { x: 10; y: 150; width: 100; height: 30 }
         Rectangle { property bool scrim: true; x: 0; y: 140; width: 300; height: 60
                     color: "#80000000"; MouseArea { anchors.fill: parent } } })",
       {"overlap Item#grownField"}},
      // A scrolled body as it first shows: the end of one that nearly fits above its pinned
      // action is cut (a total that could be pinned beside it); one that nearly fits at the
      // window's edge, and a body of many rows, are cut at their fold as a list is.
      {"edge",
       R"(Rectangle { color: "white"
         Flickable { x: 0; y: 0; width: 140; height: 100; contentHeight: 120; clip: true
           Text { y: 4; text: "Whole"; font.pixelSize: 14 }
           Text { objectName: "totalDue"; y: 90; text: "Total due"; font.pixelSize: 14 }
           Text { y: 104; text: "Below"; font.pixelSize: 14 } }
         Button { x: 0; y: 104; width: 140; height: 28; text: "Confirm" }
         Flickable { x: 150; y: 0; width: 140; height: 100; contentHeight: 600; clip: true
           Text { objectName: "atTheFold"; y: 90; text: "Row"; font.pixelSize: 14 } }
         Flickable { x: 150; y: 100; width: 140; height: 100; contentHeight: 110; clip: true
           Text { objectName: "atTheEdge"; y: 90; text: "Last line"; font.pixelSize: 14 } }
         ListView { x: 0; y: 140; width: 140; height: 60; model: 10; clip: true
           delegate: Text { height: 40; text: "Row " + index; font.pixelSize: 14 } } })",
       {"edge Text#totalDue"}},
      // A layer whose scrolled body has under half its height shows one line of its text: the
      // first text not shown whole is named, once. One that shows three lines of it reads.
      {"starved",
       R"(Rectangle { color: "white"
         Rectangle { objectName: "dialogCard"; x: 10; y: 10; width: 135; height: 180
                     color: "#eeeeee"
           Text { x: 10; y: 10; text: "A title"; font.pixelSize: 20 }
           Flickable { x: 10; y: 130; width: 120; height: 22; contentHeight: 200; clip: true
             Text { objectName: "starvedBody"; width: 115; wrapMode: Text.Wrap
                    font.pixelSize: 14; text: "A body the card gives a line" }
             Text { y: 60; text: "More"; font.pixelSize: 14 } } }
         Rectangle { objectName: "dialogCard"; x: 155; y: 10; width: 135; height: 180
                     color: "#eeeeee"
           Flickable { x: 10; y: 100; width: 120; height: 58; contentHeight: 200; clip: true
             Text { objectName: "threeLines"; width: 115; wrapMode: Text.Wrap
                    font.pixelSize: 14
                    text: "A body of five lines or so, three of which the card shows" } } } })",
       {"edge Text#starvedBody"}},
      // An overlay's buttons (a click area drawn as one too), its scrolled body's as well, are
      // in the window as it opens; a list's rows may scroll into sight, and a catcher over the
      // whole layer is no button.
      {"layers",
       R"(Rectangle { color: "white"
         PayOverlay {
           MouseArea { anchors.fill: parent }
           Flickable { x: 10; y: 10; width: 120; height: 150; contentHeight: 400; clip: true
             Button { objectName: "belowFold"; y: 300; width: 80; height: 30 }
             Rectangle { y: 340; width: 80; height: 30
               MouseArea { objectName: "areaBelowFold"; anchors.fill: parent } } }
           ListView { x: 150; y: 10; width: 120; height: 150; model: 20; clip: true
             delegate: Button { width: 80; height: 30 } } } })",
       {"actions Button#belowFold", "actions MouseArea#areaBelowFold"}},
  };
  GalleryRegistry r;
  for (const auto& c : cases)
    r.add({.id = c.page,
           .url = writePage(pages, QString::fromLatin1(c.page) + ".qml",
                            QByteArray("import QtQuick\nimport QtQuick.Controls\n") + c.qml),
           .states = {plainState()}});
  JumpingClock wall;
  const GalleryReport report =
      runGallery(r, optionsFor(out.path(), {"--size", "300x200", "--check"}), fixture, wall);
  ASSERT_EQ(report.shots.size(), std::size(cases));
  for (const auto& c : cases) {
    const auto shot = std::find_if(report.shots.begin(), report.shots.end(),
                                   [&](const ShotResult& s) { return s.page == c.page; });
    ASSERT_NE(shot, report.shots.end()) << c.page;
    EXPECT_TRUE(shot->problems.isEmpty())
        << c.page << ": " << shot->problems.join('\n').toStdString();
    QStringList found;
    for (const Finding& f : shot->findings)
      found << f.kind + u' ' + f.item.section(u'>', -1).section(u' ', 0, 0);
    found.sort();
    QStringList details;
    for (const Finding& f : shot->findings) details << f.kind + ": " + f.item + ": " + f.detail;
    EXPECT_EQ(found.join('\n').toStdString(), c.found.join('\n').toStdString())
        << c.page << "\n"
        << details.join('\n').toStdString();
  }
}

// The register page's fields stand apart in every language and at both sizes: a password hint
// that takes a second line grows its field and the column makes room for it, and one that
// keeps to one line leaves its field at the height of the others.
TEST_F(GalleryRunTest, TheRegisterPagesFieldsStandApartInEveryLanguage) {
  GalleryRegistry r;
  registerAllPages(r);
  JumpingClock wall;
  for (const char* lang : {"zh_CN", "ja", "ru", "en"}) {
    QTemporaryDir dir;
    const GalleryReport report =
        runGallery(r,
                   parseGalleryOptions({"--out", dir.path(), "--lang", lang, "--page", "register",
                                        "--state", "without-configuration,field-errors", "--size",
                                        "900x680,380x400", "--check"}),
                   fixture, wall);
    ASSERT_EQ(report.shots.size(), 4u) << lang;
    for (const ShotResult& s : report.shots) {
      EXPECT_TRUE(s.problems.isEmpty()) << lang << " " << s.problems.join('\n').toStdString();
      for (const Finding& f : s.findings)
        EXPECT_NE(f.kind.toStdString(), "overlap")
            << lang << " " << s.state.toStdString() << " " << s.size.width() << ": "
            << f.item.toStdString() << ": " << f.detail.toStdString();
    }
  }
}

TEST(GalleryCheck, ContrastRatioFollowsTheRelativeLuminance) {
  EXPECT_NEAR(contrastRatio(qRgb(0, 0, 0), qRgb(255, 255, 255)), 21.0, 1e-6);
  EXPECT_NEAR(contrastRatio(qRgb(255, 255, 255), qRgb(255, 255, 255)), 1.0, 1e-6);
  // #767676 on white is the lightest grey that still reaches 4.5:1.
  EXPECT_GT(contrastRatio(qRgb(0x76, 0x76, 0x76), qRgb(255, 255, 255)), 4.5);
  EXPECT_LT(contrastRatio(qRgb(0x77, 0x77, 0x77), qRgb(255, 255, 255)), 4.5);
}

// The signed-in states' peers: the panel with the demo account and the storage whose document
// points at it, reachable at the addresses handed to the client.
class RecordingClient final : public GalleryClient {
 public:
  QCoro::Task<void> signIn(const QString& email, const QString& password) override {
    calls << QStringLiteral("signIn %1 %2").arg(email, password);
    co_return;
  }
  QCoro::Task<void> connect() override {
    calls << QStringLiteral("connect");
    co_return;
  }
  QStringList calls;
};

QByteArray fetch(const QString& url) {
  QNetworkAccessManager manager;
  QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  const QByteArray body = reply->readAll();
  reply->deleteLater();
  return body;
}

TEST_F(GalleryRunTest, SignedInStatesStartThePeersAndSignInOnce) {
  const QByteArray platformBefore = qgetenv("VUSK_PLATFORM_ROOT");
  EXPECT_EQ(qEnvironmentVariable("VUSK_PLATFORM_ROOT"), fixture.platformRoot());
  EXPECT_FALSE(fixture.peersRunning());
  RecordingClient client;
  fixture.setClient(&client);
  GalleryRegistry r;
  r.add({.id = "card",
         .url = writePage(pages, "Card.qml", kCard),
         .states = {plainState("plain"),
                    {.name = "signed-in", .needs = Needs::signedIn},
                    {.name = "connected", .needs = Needs::connected}}});
  JumpingClock wall;
  const GalleryReport report =
      runGallery(r, optionsFor(out.path(), {"--size", "200x100"}), fixture, wall);
  EXPECT_EQ(report.exitStatus(), 0);
  EXPECT_EQ(client.calls, (QStringList{"signIn demo@vusk.test vusk-demo-pass", "connect"}));
  ASSERT_TRUE(fixture.peersRunning());

  const QStringList sources = qEnvironmentVariable("VUSK_REMOTE_CONFIG_URLS").split(',');
  ASSERT_EQ(sources.size(), 2);
  const QJsonObject doc = QJsonDocument::fromJson(fetch(sources[0])).object();
  EXPECT_TRUE(QJsonDocument(doc).toJson().contains(QByteArray::fromStdString(fixture.panelUrl())))
      << QJsonDocument(doc).toJson().toStdString();
  EXPECT_FALSE(fetch(sources[1]).isEmpty());
  EXPECT_FALSE(platformBefore.isEmpty());
}

// The fixture's own client: the client's composition over the stand-in panel, object storage
// and core. One test walks it through the states, each of which brings up a client of its own.
TEST(GalleryOwnClient, SignedInHoldsATokenAndAProfileAndConnectedRunsTheCoreWithTrafficAfresh) {
  GalleryFixture fixture;
  // What each state's preparation sees of the client through its shot.
  QStringList seen;
  auto look = [&seen](const char* name) {
    return [out = &seen, name](ShotContext& ctx) -> QCoro::Task<void> {
      CompositionClient* client = ctx.fixture.ownClient();
      if (client == nullptr) {
        *out << QStringLiteral("%1: no client").arg(name);
        co_return;
      }
      const bool authenticated =
          client->container().read(panel_api::accountProvider).state.isAuthenticated;
      const bool connected = client->composition().graph().session().connected();
      const bool traffic = client->container().read(holders::trafficsProvider).size() > 0;
      *out << QStringLiteral("%1: authenticated=%2 connected=%3 traffic=%4")
                  .arg(name)
                  .arg(authenticated)
                  .arg(connected)
                  .arg(traffic);
    };
  };
  QTemporaryDir out, pages;
  GalleryRegistry r;
  r.add(
      {.id = "card",
       .url = writePage(pages, "Card.qml", kCard),
       .states = {{.name = "plain", .prepare = look("plain")},
                  {.name = "signed-in", .needs = Needs::signedIn, .prepare = look("signed-in")},
                  {.name = "connected", .needs = Needs::connected, .prepare = look("connected")}}});
  chooseSceneBackend(false);
  SystemClock wall;
  const GalleryReport report =
      runGallery(r, optionsFor(out.path(), {"--size", "200x100"}), fixture, wall);
  for (const ShotResult& shot : report.shots)
    EXPECT_TRUE(shot.problems.isEmpty())
        << shot.state.toStdString() << ": " << shot.problems.join('\n').toStdString();
  EXPECT_EQ(report.exitStatus(), 0);
  EXPECT_EQ(seen,
            (QStringList{"plain: no client", "signed-in: authenticated=1 connected=0 traffic=0",
                         "connected: authenticated=1 connected=1 traffic=1"}));

  CompositionClient* client = fixture.ownClient();
  ASSERT_NE(client, nullptr);
  state::Container& c = client->container();
  const panel_api::AccountState account = c.read(panel_api::accountProvider).state;
  EXPECT_TRUE(account.isAuthenticated);
  ASSERT_TRUE(account.user.has_value());
  EXPECT_EQ(account.user->email, kDemoEmail);
  EXPECT_TRUE(account.subscription.has_value());
  ASSERT_TRUE(board::boardSdk().isInitialized());
  const std::optional<QString> token =
      test::awaitTask(board::boardSdk().tokenManager()->getToken());
  EXPECT_FALSE(token.value_or(QString()).isEmpty());
  // The subscription's import left the current profile, with its file.
  const std::optional<std::string> current = c.read(holders::currentProfileIdProvider);
  ASSERT_TRUE(current.has_value());
  const std::vector<Profile> profiles = c.read(holders::profilesProvider);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].id, *current);
  shell::AppComposition& app = client->composition();
  ProfileFileStore& files = app.profileFiles();
  EXPECT_TRUE(files.readProfileFileText(files.profileFileFor(profiles[0])).contains("proxies"));
  EXPECT_TRUE(app.graph().session().connected());
  EXPECT_TRUE(app.graph().handler().runState().coreRunning);
  // On a port of its own, and this machine's proxy settings untouched.
  const auto port = static_cast<quint16>(c.read(holders::configHolder).patchClashConfig.mixedPort);
  EXPECT_NE(port, 7890);
  QTcpSocket socket;
  socket.connectToHost(QHostAddress::LocalHost, port);
  EXPECT_TRUE(socket.waitForConnected(5000)) << "the core listens on " << port;
  EXPECT_FALSE(c.read(holders::configHolder).networkProps.systemProxy);

  // What a state did to the client goes with it: the node it chose and the delays it measured.
  const std::vector<Group> groups = c.read(holders::groupsProvider);
  const auto selector = std::find_if(groups.begin(), groups.end(), [](const Group& g) {
    return g.type == GroupType::Selector && g.all.size() > 1 && g.name != "GLOBAL";
  });
  ASSERT_NE(selector, groups.end());
  const std::string other = selector->all.back().name;
  app.controller().selectNodeInGroup(selector->name, other, selector->type);
  const std::string url = c.read(holders::appSettingProvider).testUrl;
  setDelayBatchInMap(c, {Delay{other, url, 123}});
  ASSERT_EQ(c.read(holders::selectedMapProvider).at(selector->name), other);

  // Asked again, a state gets a client of its own, just signed in and connected; the last
  // one's core went with it.
  test::awaitTask(fixture.ensure(Needs::connected), 40s);
  CompositionClient* next = fixture.ownClient();
  ASSERT_NE(next, nullptr);
  state::Container& n = next->container();
  EXPECT_TRUE(next->composition().graph().session().connected());
  EXPECT_GT(n.read(holders::trafficsProvider).size(), 0u);
  const TextMap<std::string> chosen = n.read(holders::selectedMapProvider);
  const auto picked = chosen.find(selector->name);
  EXPECT_TRUE(picked == chosen.end() || picked->second != other) << "the node chosen before";
  const auto delays = n.read(holders::delayDataSourceProvider);
  const auto underUrl = delays.find(url);
  EXPECT_TRUE(underUrl == delays.end() || !underUrl->second.contains(other))
      << "the delays measured before";
  const auto nextPort =
      static_cast<quint16>(n.read(holders::configHolder).patchClashConfig.mixedPort);
  if (nextPort != port) {
    QTcpSocket old;
    old.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(old.waitForConnected(2000)) << "the last client's core still listens";
  }
  // A state that needs nothing finds no client.
  test::awaitTask(fixture.ensure(Needs::nothing), 40s);
  EXPECT_EQ(fixture.ownClient(), nullptr);

  fixture.shutDown();
  EXPECT_EQ(fixture.ownClient(), nullptr);
  EXPECT_FALSE(fixture.peersRunning());
}

}  // namespace
}  // namespace vusk::gallery
