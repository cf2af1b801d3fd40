// The three update dialogs: their views load offscreen without a QML warning over their models,
// the progress bar is a real one (indeterminate at -1, 46 % at 0.456), and the models say and
// do what the dialogs show.

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextOption>

#include "shell/listeners/token_expired_dialog.h"
#include "support/qml_load.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"
#include "update_fixture.h"

namespace vusk::update::test {
namespace {

using vusk::test::awaitTask;

// The views come from the resources built into the program, so the tests need no QML files on
// disk.
QUrl viewUrl(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/") + QLatin1String(file));
}

// Searches the whole object tree by objectName and gives null when nothing matches. The names used
// in these tests are therefore a contract with the QML files: renaming an objectName there breaks
// the lookup here.
QObject* child(QObject* root, const char* name) {
  return root->findChild<QObject*>(QLatin1String(name));
}

class UpdateDialogs : public UpdateRoadFixture {
 protected:
  // Loads a view with the given model as its "model" property and reports any QML problem as a
  // failure. The checks are non-fatal because a function that returns a value cannot use ASSERT;
  // callers assert on the result instead. The view does not own the model, so the model has to
  // outlive it.
  std::unique_ptr<QObject> load(const char* file, QObject* model) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto r = vusk::test::loadQml(engine, viewUrl(file),
                                 {{QStringLiteral("model"), QVariant::fromValue(model)}});
    EXPECT_TRUE(r.object) << file;
    EXPECT_TRUE(r.problems.isEmpty()) << file << ": " << r.problems.join("\n").toStdString();
    // The move is needed: a member of a local is not moved implicitly on return, and a unique_ptr
    // cannot be copied.
    return std::move(r.object);
  }

  // A state with an update to 2.1.0 and a link; the tests vary just the three arguments. A null
  // digest or null notes stand for a configuration without them.
  UpdateCheckState stateWith(bool forced, const QString& sha256, const QString& notes) {
    UpdateCheckState s;
    s.hasUpdate = true;
    s.latestVersion = QStringLiteral("2.1.0");
    s.updateUrl = QStringLiteral("https://dl.example/setup.exe");
    s.sha256 = sha256;
    s.releaseNotes = notes;
    s.forceUpdate = forced;
    return s;
  }

  // As a fixture member the engine outlives the views, which are locals of the test bodies. QML
  // objects must not outlast their engine.
  QQmlEngine engine;
};

TEST_F(UpdateDialogs, TheUpdateDialogLoadsInBothFormsAndShowsItsFields) {
  for (const bool forced : {false, true}) {
    // The forced pass also has empty notes, so the two passes cover both the given notes and the
    // fallback text.
    auto model = makeUpdateDialog(
        container,
        stateWith(forced, QStringLiteral("ABCDEF0123456789ffff"), forced ? "" : "Notes"));
    auto view = load("UpdateDialog.qml", model.get());
    ASSERT_TRUE(view);
    EXPECT_EQ(child(view.get(), "title")->property("text").toString(),
              forced ? QStringLiteral("Important Update") : QStringLiteral("New version found"));
    EXPECT_EQ(child(view.get(), "later")->property("visible").toBool(), !forced);
    EXPECT_EQ(
        child(view.get(), "releaseNotes")->property("text").toString(),
        forced ? QStringLiteral("No release notes for this version.") : QStringLiteral("Notes"));
    // The 20-character digest is cut to its first 12, ABCDEF012345, with its letter case kept.
    EXPECT_EQ(child(view.get(), "digest")->property("text").toString(),
              QStringLiteral("SHA-256: ABCDEF012345…"));
  }
  auto shortDigest = makeUpdateDialog(container, stateWith(false, QStringLiteral("abc"), "n"));
  EXPECT_EQ(shortDigest->digestLine(), QStringLiteral("SHA-256: abc…"));
  EXPECT_EQ(shortDigest->versionText(), QStringLiteral("v2.1.0"));
  // Without a digest the whole line is empty, not a label with nothing after it.
  EXPECT_TRUE(
      makeUpdateDialog(container, stateWith(false, QString(), "n"))->digestLine().isEmpty());
}

// The dialog's layout: blue header and "Handle later" for an optional update, red and without
// it for a forced one; the checksum row shows 12 characters and "…" (all of a shorter digest)
// and is absent without a digest; long notes scroll inside at most 160; the version reads "v"
// and the version (or "v" alone).
TEST_F(UpdateDialogs, TheDialogLaysOutItsHeaderNotesChecksumAndActions) {
  const QString digest64 =
      QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
  struct Case {
    bool forced;
    QString sha;
    QString digestLine;
    QColor headerFrom;
  };
  const Case cases[] = {
      {false, digest64, QStringLiteral("SHA-256: 9f86d081884c…"), QColor("#2F6AE6")},
      {true, QStringLiteral("0123456789"), QStringLiteral("SHA-256: 0123456789…"),
       QColor("#C6372E")},
      {false, QString(), QString(), QColor("#2F6AE6")},
  };
  QString longNotes;
  // Thirty lines are far more than the notes area can show, so its height limit and its scrolling
  // are both put to use.
  for (int i = 0; i < 30; ++i) longNotes += QStringLiteral("• A change worth a line\n");
  for (const Case& c : cases) {
    auto model = makeUpdateDialog(container, stateWith(c.forced, c.sha, longNotes));
    auto view = load("UpdateDialog.qml", model.get());
    ASSERT_TRUE(view);
    EXPECT_LE(view->property("width").toDouble(), 380);
    EXPECT_EQ(view->property("startColor").value<QColor>(), c.headerFrom);
    // The white bold label reads 4.5:1 along the whole gradient.
    for (const char* stop : {"startColor", "endColor"})
      EXPECT_GE(ui::contrastRatio(0xFFFFFFFF, view->property(stop).value<QColor>().rgba()), 4.5)
          << stop;
    EXPECT_EQ(child(view.get(), "headerGradient")->property("end").toPointF(), QPointF(1, 1));
    EXPECT_EQ(child(view.get(), "later")->property("visible").toBool(), !c.forced);
    EXPECT_EQ(child(view.get(), "digestRow")->property("visible").toBool(), !c.sha.isEmpty());
    EXPECT_EQ(child(view.get(), "digest")->property("text").toString(), c.digestLine);
    EXPECT_EQ(child(view.get(), "version")->property("text").toString(), QStringLiteral("v2.1.0"));
    QObject* notes = child(view.get(), "notesArea");
    // The text needs more room than the limit, so the area must be exactly 160 high, neither less
    // nor grown with its content.
    EXPECT_DOUBLE_EQ(notes->property("height").toDouble(), 160);
    EXPECT_TRUE(notes->property("interactive").toBool()) << "long notes scroll";
  }
  // In the shortest window the dialog keeps 24 clear of the top and bottom: the header keeps
  // only the title's band and the notes scroll in what is left, three lines of them in sight
  // before they do; the buttons stay whole.
  auto model = makeUpdateDialog(container, stateWith(false, digest64, longNotes));
  auto view = load("UpdateDialog.qml", model.get());
  ASSERT_TRUE(view);
  QQuickWindow window;
  // A small window forces the compact form, which the views above, loaded without a window, did
  // not need.
  window.resize(380, 400);
  auto* dialogItem = qobject_cast<QQuickItem*>(view.get());
  dialogItem->setParentItem(window.contentItem());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Exposure alone does not mean the layout has settled; the short wait lets pending events and
  // bindings run before sizes are read.
  QTest::qWait(20);
  EXPECT_TRUE(view->property("compact").toBool());
  // 24 at the top and 24 at the bottom leave 400 - 48 = 352. The half pixel here and below absorbs
  // rounding in the layout.
  EXPECT_LE(dialogItem->height(), 400 - 48 + 0.5);
  EXPECT_DOUBLE_EQ(dialogItem->width(), 380 - 56);
  for (const char* name : {"updateNow", "later"}) {
    auto* item = qobject_cast<QQuickItem*>(child(view.get(), name));
    // An item's own position is relative to its direct parent, so the box is mapped into the
    // dialog before it is compared with the dialog's height.
    const QRectF box = item->mapRectToItem(dialogItem, QRectF(0, 0, item->width(), item->height()));
    EXPECT_LE(box.bottom(), dialogItem->height() + 0.5) << name;
  }
  EXPECT_TRUE(child(view.get(), "notesArea")->property("interactive").toBool());
  QObject* notesText = child(view.get(), "releaseNotes");
  // The line height is measured from the laid-out text, so the check holds for whatever font the
  // machine has. The floor of 1 avoids dividing by zero when there are no lines.
  const double line = notesText->property("contentHeight").toDouble() /
                      std::max(1, notesText->property("lineCount").toInt());
  EXPECT_GE(child(view.get(), "notesArea")->property("height").toDouble(), 3 * line - 0.5)
      << "a line is " << line;
  auto* title = qobject_cast<QQuickItem*>(child(view.get(), "title"));
  auto* header = qobject_cast<QQuickItem*>(child(view.get(), "updateHeader"));
  const QRectF titleBox =
      title->mapRectToItem(header, QRectF(0, 0, title->width(), title->height()));
  EXPECT_LE(titleBox.bottom(), header->height() - 13 + 0.5) << "the title above the body's edge";
  EXPECT_GE(titleBox.top(), 0);
  // The window was declared after the view and so is destroyed first. Taking the item out of its
  // tree leaves the view's owner as the only one concerned with it.
  dialogItem->setParentItem(nullptr);

  UpdateCheckState noVersion = stateWith(false, QString(), QString());
  // The version is optional; clearing it must still give a text and not fail on the missing value.
  noVersion.latestVersion.reset();
  EXPECT_EQ(makeUpdateDialog(container, noVersion)->versionText(), QStringLiteral("v"));
}

TEST_F(UpdateDialogs, TheProgressDialogHasARealProgressBar) {
  auto token = newCancelToken();
  UpdateProgressModel model(token);
  auto view = load("UpdateProgressDialog.qml", &model);
  ASSERT_TRUE(view);
  QObject* bar = child(view.get(), "progressBar");
  ASSERT_TRUE(bar);
  // The test is by inheritance, so a styled bar derived from the real control passes, while a
  // look-alike drawn from rectangles does not.
  EXPECT_TRUE(bar->inherits("QQuickProgressBar")) << bar->metaObject()->className();
  EXPECT_TRUE(bar->property("indeterminate").toBool());
  EXPECT_EQ(child(view.get(), "status")->property("text").toString(),
            QStringLiteral("Downloading update…"));

  // The bar gets the exact fraction while the text rounds it: 0.456 is 45.6 %, shown as 46%.
  model.report(0.456);
  EXPECT_FALSE(bar->property("indeterminate").toBool());
  EXPECT_DOUBLE_EQ(bar->property("value").toDouble(), 0.456);
  EXPECT_EQ(child(view.get(), "status")->property("text").toString(),
            QStringLiteral("Downloading update… 46%"));
  // A run can fall back to the indeterminate form after it has shown a percentage.
  model.report(-1);
  EXPECT_TRUE(bar->property("indeterminate").toBool());

  // After the run, late reports change nothing; Cancel cancels the download's token.
  model.finish();
  model.report(0.9);
  // The last report before finish() was -1. Had the late 0.9 been taken, the bar would be
  // determinate now.
  EXPECT_TRUE(model.indeterminate());
  // Emitting the button's signal runs its QML handler without a visible window or a mouse event.
  QMetaObject::invokeMethod(child(view.get(), "cancel"), "clicked");
  EXPECT_TRUE(token->cancelled());
}

TEST_F(UpdateDialogs, TheFailureDialogOffersTheBrowserOnlyWithALink) {
  UpdateFailureModel withLink(QStringLiteral("Package checksum mismatch (SHA-256), installation "
                                             "cancelled for your safety"),
                              QStringLiteral("https://dl.example/setup.exe"));
  auto view = load("UpdateFailureDialog.qml", &withLink);
  ASSERT_TRUE(view);
  EXPECT_TRUE(child(view.get(), "openInBrowser")->property("visible").toBool());
  EXPECT_EQ(child(view.get(), "title")->property("text").toString(),
            QStringLiteral("Update download failed"));
  // The model wraps the bare error in a prefix, a support line and the hint about the browser, so
  // callers pass only the error itself.
  EXPECT_EQ(withLink.detailText(),
            QStringLiteral("Upgrade failed: Package checksum mismatch (SHA-256), installation "
                           "cancelled for your safety\nPlease contact support\n\nIn-app download "
                           "failed. You can download and install it manually in a browser."));

  // An empty link is what hides the browser button; the other button stays, so the dialog can
  // still be closed.
  UpdateFailureModel noLink(QStringLiteral("x"), QString());
  auto plain = load("UpdateFailureDialog.qml", &noLink);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(child(plain.get(), "openInBrowser")->property("visible").toBool());
  EXPECT_TRUE(child(plain.get(), "later")->property("visible").toBool());

  // "Download in browser" closes the dialog and opens the link.
  auto shown =
      startTask<bool>([](RecordingNavigator* n, UpdateFailureModel* m) -> QCoro::Task<bool> {
        // The coroutine stays suspended here until the dialog closes. Navigator and model come in
        // as parameters because those are copied into the coroutine's frame, whereas captures
        // would sit in the lambda object, which is gone after this statement.
        co_await m->present(*n, QStringLiteral("updateFailureDialog"), true);
        co_return true;
      }(&navigator, &withLink));
  withLink.openInBrowser();
  // Finishing this task shows that present() returned, that is, that opening the browser also
  // closed the dialog.
  awaitTask(resultOf<bool>(shown));
  EXPECT_FALSE(withLink.isOpen());
  EXPECT_EQ(opened, std::vector<std::string>{"https://dl.example/setup.exe"});
}

// A skin that draws dark in the light theme: the shell's dialogs take its card and text
// colours (light text on a dark card), not the stock light ones, and a long failure title wraps
// inside the card.
TEST_F(UpdateDialogs, TheDialogsDrawInTheSkinsColoursUnderADarkSkin) {
  // Skin and dark mode are process-wide, so both are saved here and put back at the end for the
  // tests that follow.
  const std::string before(ui::buildTimeSkinId());
  const bool dark = ui::isDarkActive();
  ui::setBuildTimeSkinId("shield");
  ui::setDarkActive(false);
  // The setters alone do not update the theme object that QML reads; the refresh has to come after
  // both and before a view is loaded.
  ui::ThemeSingleton::refreshAll();
  auto update = makeUpdateDialog(container, stateWith(false, QStringLiteral("abc"), "Notes"));
  UpdateFailureModel failure(QStringLiteral("x"), QStringLiteral("https://dl.example/a.exe"));
  UpdateProgressModel progress(newCancelToken());
  shell::TokenExpiredDialogModel expired(false);
  struct Case {
    const char* file;
    QObject* model;
  };
  for (const Case& c :
       {Case{"UpdateDialog.qml", update.get()}, Case{"UpdateFailureDialog.qml", &failure},
        Case{"UpdateProgressDialog.qml", &progress}, Case{"TokenExpiredDialog.qml", &expired}}) {
    auto view = load(c.file, c.model);
    ASSERT_TRUE(view) << c.file;
    auto* card = view->property("background").value<QQuickItem*>();
    ASSERT_TRUE(card) << c.file;
    // Dark mode is off, so a card this dark can only come from the skin.
    EXPECT_LT(card->property("color").value<QColor>().lightnessF(), 0.4) << c.file;
    // The progress dialog is checked by its status line, the others by their title. Converting to
    // std::string makes this compare the characters and not two pointers.
    QObject* text =
        child(view.get(), c.file == std::string("UpdateProgressDialog.qml") ? "status" : "title");
    ASSERT_TRUE(text) << c.file;
    if (c.file != std::string("UpdateDialog.qml")) {  // its title is white on the gradient band
      EXPECT_GT(text->property("color").value<QColor>().lightnessF(), 0.6) << c.file;
    }
  }
  auto view = load("UpdateFailureDialog.qml", &failure);
  QObject* title = child(view.get(), "title");
  ASSERT_TRUE(title);
  // Laid out in a shown window, as the navigator shows it.
  QQuickWindow window;
  window.resize(900, 680);
  qobject_cast<QQuickItem*>(view.get())->setParentItem(window.contentItem());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QTest::qWait(20);
  EXPECT_EQ(title->property("wrapMode").toInt(), int(QTextOption::WrapAtWordBoundaryOrAnywhere))
      << "Text.Wrap";
  // The card is 360 wide with 20 of padding on each side, which leaves 320 for the title. A longer
  // title has to wrap within that.
  EXPECT_LE(title->property("width").toDouble(), 360 - 2 * 20);
  auto* dialogItem = qobject_cast<QQuickItem*>(view.get());
  for (const char* name : {"title", "openInBrowser", "later"}) {
    auto* item = qobject_cast<QQuickItem*>(child(view.get(), name));
    ASSERT_TRUE(item) << name;
    // Mapped into the dialog, each box must lie between 20 and 340, give or take half a pixel.
    const QRectF box = item->mapRectToItem(dialogItem, QRectF(0, 0, item->width(), item->height()));
    EXPECT_GE(box.left(), 20 - 0.5) << name << " stays inside the card's padding";
    EXPECT_LE(box.right(), 360 - 20 + 0.5) << name << " stays inside the card's padding";
  }
  ui::setBuildTimeSkinId(before);
  ui::setDarkActive(dark);
  // A second refresh is needed, or QML would keep the colours of the dark skin after the settings
  // are restored.
  ui::ThemeSingleton::refreshAll();
}

TEST_F(UpdateDialogs, HandleLaterRemembersTheVersionAndCloses) {
  auto dialog = makeUpdateDialog(container, stateWith(false, QString(), QString()));
  auto shown = startTask<bool>(
      [](RecordingNavigator* n, std::shared_ptr<UpdateDialogModel> d) -> QCoro::Task<bool> {
        // The shared pointer is a parameter held by value, so the suspended coroutine keeps the
        // dialog alive while it is shown.
        co_await presentUpdateDialog(*n, d);
        co_return true;
      }(&navigator, dialog));
  // The task runs up to its first suspension when started, so the route is already recorded
  // without waiting.
  ASSERT_EQ(navigator.of(QStringLiteral("updateDialog")).size(), 1u);
  EXPECT_TRUE(navigator.routes[0]->dismissible);
  EXPECT_TRUE(dialog->isOpen());
  awaitTask(dismissUpdate(container, dialog));
  // Two things are awaited: first the dismissal, which stores its record, then the presentation,
  // which ends once the dialog is closed.
  awaitTask(resultOf<bool>(shown));
  EXPECT_FALSE(dialog->isOpen());
  EXPECT_EQ(shared->getString(QString::fromLatin1(prefkey::kUpdateDismissedVersion)),
            QStringLiteral("2.1.0"));
  // The stored time is read from the fixture's clock, which stands still unless moved, so it can
  // be compared exactly.
  EXPECT_EQ(shared->getInt(QString::fromLatin1(prefkey::kUpdateDismissedAt)), clock.nowMs());

  // A forced dialog closes only when told to (a replaced forced popup).
  auto forced = makeUpdateDialog(container, stateWith(true, QString(), QString()));
  auto forcedShown = startTask<bool>(
      [](RecordingNavigator* n, std::shared_ptr<UpdateDialogModel> d) -> QCoro::Task<bool> {
        co_await presentUpdateDialog(*n, d);
        co_return true;
      }(&navigator, forced));
  // The navigator may still list the first dialog's route, so the forced one is looked up at the
  // end.
  EXPECT_FALSE(navigator.routes.back()->dismissible);
  // This close comes from code and not from the user, so the route's refusal to be dismissed does
  // not stop it.
  closeUpdateDialog(*forced);
  awaitTask(resultOf<bool>(forcedShown));
  EXPECT_FALSE(forced->isOpen());
}

}  // namespace
}  // namespace vusk::update::test
