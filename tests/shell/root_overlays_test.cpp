// The root view's overlays: the toast host and the root navigator reach code only while they are
// mounted, the busy indicator follows the busy-flag runner, and RootOverlays.qml shows all three
// offscreen without a QML warning.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <stdexcept>

#include "foundation/settings_list_items.h"
#include "foundation/toasts.h"
#include "panel_api/account/friendly_error.h"
#include "shell/composition/lifecycle_hooks.h"
#include "shell/composition/root_overlays.h"
#include "shell/listeners/token_expired_dialog.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"

namespace vusk::shell {
namespace {

using namespace std::chrono_literals;

class RootOverlaysTest : public ::testing::Test {
 protected:
  void TearDown() override {
    overlays.reset();
    setToastHost(nullptr);
    GlobalNavigator::instance().mount(nullptr);
  }
  VirtualClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000)};
  std::unique_ptr<RootOverlays> overlays = std::make_unique<RootOverlays>(clock);
};

TEST_F(RootOverlaysTest, AToastBeforeTheRootMountsIsRefusedAndAfterItShows) {
  EXPECT_FALSE(showToast(QStringLiteral("Saved")));
  EXPECT_FALSE(overlays->toasts().hasToast());

  overlays->mount();
  EXPECT_EQ(toastHost(), &overlays->toasts());
  EXPECT_TRUE(showToast(QStringLiteral("Saved")));
  EXPECT_TRUE(overlays->toasts().hasToast());
  EXPECT_EQ(overlays->toasts().text(), QStringLiteral("Saved"));

  overlays->unmount();
  EXPECT_EQ(toastHost(), nullptr);
  EXPECT_FALSE(overlays->toasts().hasToast()) << "the visible toast goes with the root";
  EXPECT_FALSE(showToast(QStringLiteral("Saved")));
}

TEST_F(RootOverlaysTest, OneToastAtATimeWithItsOwnHideTimerAndLowPriorityGivingWay) {
  overlays->mount();
  ui::ToastHostState& host = overlays->toasts();
  ASSERT_TRUE(showToast(QStringLiteral("First"), Millis(2000)));
  clock.advance(1500ms);
  // A new toast replaces the shown one and re-arms the timer with its own duration.
  ASSERT_TRUE(showErrorToast(QStringLiteral("Second")));
  EXPECT_EQ(host.kindName(), QStringLiteral("error"));
  const Millis errorDuration = host.current()->duration;
  // A low-priority one does not push aside a toast without the flag.
  EXPECT_FALSE(showToast(QStringLiteral("Quiet"), std::nullopt, true));
  EXPECT_EQ(host.text(), QStringLiteral("Second"));

  clock.advance(errorDuration - 1ms);
  EXPECT_TRUE(host.hasToast()) << "the first toast's timer must not hide the second";
  clock.advance(1ms);
  EXPECT_FALSE(host.hasToast());
  // With nothing shown, the low-priority toast is welcome.
  EXPECT_TRUE(showToast(QStringLiteral("Quiet"), std::nullopt, true));
  EXPECT_EQ(host.serial(), 3);
}

TEST_F(RootOverlaysTest, DialogsReachTheNavigatorOnlyWhileMountedAndAnswerWithTheirResult) {
  // Not mounted: none at once.
  EXPECT_FALSE(test::awaitTask(showGlobalDialog(DialogContent{QStringLiteral("confirm"), {}})));

  overlays->mount();
  ui::RootNavigatorState& nav = overlays->navigator();
  auto first = showConfirmDialog(DialogText{QStringLiteral("Go on?")}, QStringLiteral("Tip"));
  ASSERT_TRUE(nav.open());
  EXPECT_EQ(nav.dialogKind(), QStringLiteral("confirm"));
  EXPECT_EQ(nav.dialogProperties().value("content").toString(), QStringLiteral("Go on?"));

  // A second dialog goes on top; closing it shows the first again.
  auto second = askQuitChoice(GlobalNavigator::instance());
  EXPECT_EQ(nav.depth(), 2);
  EXPECT_FALSE(nav.barrierDismissible());
  nav.barrierTapped();
  EXPECT_EQ(nav.depth(), 2) << "the quit dialog's barrier does not dismiss";
  nav.finish(QStringLiteral("retry"));
  EXPECT_EQ(test::awaitTask(std::move(second)), QuitChoice::retry);
  EXPECT_EQ(nav.dialogProperties().value("content").toString(), QStringLiteral("Go on?"));

  nav.finish(true);
  EXPECT_EQ(test::awaitTask(std::move(first)), std::optional<bool>(true));
  EXPECT_FALSE(nav.open());

  // Dismissed by its barrier, a dismissible dialog answers none.
  auto third = showConfirmDialog(DialogText{QStringLiteral("Again?")}, QStringLiteral("Tip"));
  nav.barrierTapped();
  EXPECT_EQ(test::awaitTask(std::move(third)), std::nullopt);
}

TEST_F(RootOverlaysTest, UnmountingClosesTheOpenDialogsWithNoAnswer) {
  overlays->mount();
  auto quit = askQuitChoice(GlobalNavigator::instance());
  auto confirm = showConfirmDialog(DialogText{QStringLiteral("Sure?")}, QStringLiteral("Tip"));
  overlays->unmount();
  EXPECT_EQ(GlobalNavigator::instance().current(), nullptr);
  EXPECT_EQ(test::awaitTask(std::move(confirm)), std::nullopt);
  EXPECT_EQ(test::awaitTask(std::move(quit)), QuitChoice::quitAnyway) << "no answer quits anyway";
}

TEST_F(RootOverlaysTest, TheBusyIndicatorCoversTheRunAndAFailureEndsInTheFailureDialog) {
  overlays->mount();
  RootBusyState& busy = overlays->busy();
  bool busyDuringJob = false;
  auto ok = overlays->runWithBusyFlag(QStringLiteral("Export logs"), [&]() -> QCoro::Task<bool> {
    busyDuringJob = busy.busy();
    co_await clock.sleep(10ms);
    co_return true;
  });
  EXPECT_TRUE(busy.busy());
  clock.advance(10ms);
  EXPECT_EQ(test::awaitTask(std::move(ok)), std::optional<bool>(true));
  EXPECT_TRUE(busyDuringJob);
  EXPECT_FALSE(busy.busy());
  EXPECT_FALSE(overlays->navigator().open()) << "a success shows no dialog";

  // Two overlapping runs: the indicator stays until the later one ends.
  auto slow = overlays->runWithBusyFlag(QString(), [&]() -> QCoro::Task<bool> {
    co_await clock.sleep(50ms);
    throw std::runtime_error("gone");
  });
  auto failing =
      overlays->runWithBusyFlag(QStringLiteral("Export logs"), [&]() -> QCoro::Task<bool> {
        co_await clock.sleep(10ms);
        throw std::runtime_error("disk full");
      });
  clock.advance(10ms);
  EXPECT_EQ(test::awaitTask(std::move(failing)), std::nullopt);
  EXPECT_TRUE(busy.busy()) << "the slow run still holds the flag";
  ASSERT_TRUE(overlays->navigator().open());
  EXPECT_EQ(overlays->navigator().dialogProperties().value("title").toString(),
            QStringLiteral("Export logs"));
  clock.advance(40ms);
  EXPECT_EQ(test::awaitTask(std::move(slow)), std::nullopt);
  EXPECT_FALSE(busy.busy());
  // Without a title of its own the second failure dialog has the default one.
  ASSERT_EQ(overlays->navigator().depth(), 2);
  EXPECT_EQ(overlays->navigator().dialogProperties().value("title").toString(),
            panel_api::defaultFailureTitle());
  overlays->navigator().dismissAll();
}

// ---- the view ----

// Every warning printed while it lives (the view's bindings keep running after the load).
class WarningSink {
 public:
  WarningSink() {
    current() = this;
    previous_ = qInstallMessageHandler(&WarningSink::collect);
  }
  ~WarningSink() {
    qInstallMessageHandler(previous_);
    current() = nullptr;
  }
  QStringList seen;

 private:
  static WarningSink*& current() {
    static WarningSink* sink = nullptr;
    return sink;
  }
  static void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
    if (current() && type != QtDebugMsg && type != QtInfoMsg) current()->seen.append(msg);
    if (current() && current()->previous_) current()->previous_(type, ctx, msg);
  }
  QtMessageHandler previous_ = nullptr;
};

// The window goes first, and the view with it, before its engine.
struct ShownOverlays {
  QQmlEngine engine;
  QQuickWindow window;
  QQuickItem* item = nullptr;
  QStringList problems;
  std::unique_ptr<WarningSink> sink;
  QStringList allProblems() const { return problems + (sink ? sink->seen : QStringList()); }
};

// RootOverlays.qml in a window of its own (standing for the root view's overlay slot), with
// every QML warning collected.
std::unique_ptr<ShownOverlays> showOverlays(RootOverlays& overlays) {
  auto shown = std::make_unique<ShownOverlays>();
  shown->window.resize(480, 400);
  shown->window.setColor(QColor("#F8FAFC"));
  shown->window.show();
  shown->engine.addImportPath(QStringLiteral("qrc:/"));
  const QVariantMap initial{
      {QStringLiteral("toasts"), QVariant::fromValue<QObject*>(&overlays.toasts())},
      {QStringLiteral("navigator"), QVariant::fromValue<QObject*>(&overlays.navigator())},
      {QStringLiteral("busyState"), QVariant::fromValue<QObject*>(&overlays.busy())},
  };
  test::QmlLoadResult r = test::loadQml(shown->engine, rootOverlaysUrl(), initial);
  shown->problems = r.problems;
  shown->item = qobject_cast<QQuickItem*>(r.object.release());
  if (shown->item) {
    shown->item->setParent(shown->window.contentItem());
    shown->item->setParentItem(shown->window.contentItem());
  }
  shown->sink = std::make_unique<WarningSink>();
  QObject::connect(&shown->engine, &QQmlEngine::warnings,
                   [sink = shown->sink.get()](const QList<QQmlError>& w) {
                     for (const auto& e : w) sink->seen.append(e.toString());
                   });
  overlays.mount();
  return shown;
}

// Real time for the dialog layer's fade in (its items count as visible once it has begun).
void settleFade() {
  const qint64 until = QDateTime::currentMSecsSinceEpoch() + 250;
  while (QDateTime::currentMSecsSinceEpoch() < until) QCoreApplication::processEvents();
}

template <class T = QQuickItem>
T* child(QQuickItem* root, const char* name) {
  return test::visualChild(root, QString::fromLatin1(name));
}

TEST_F(RootOverlaysTest, TheViewLoadsCleanAndFollowsItsModels) {
  test::expectQmlLoadsClean(
      rootOverlaysUrl(),
      {{QStringLiteral("toasts"), QVariant::fromValue<QObject*>(&overlays->toasts())},
       {QStringLiteral("navigator"), QVariant::fromValue<QObject*>(&overlays->navigator())},
       {QStringLiteral("busyState"), QVariant::fromValue<QObject*>(&overlays->busy())}});

  auto shown = showOverlays(*overlays);
  ASSERT_TRUE(shown->item) << shown->problems.join("\n").toStdString();
  EXPECT_TRUE(shown->problems.isEmpty()) << shown->problems.join("\n").toStdString();
  EXPECT_EQ(shown->item->width(), 480) << "the layer fills its slot";

  auto* busy = child(shown->item, "busyIndicator");
  ASSERT_TRUE(busy);
  EXPECT_FALSE(child(shown->item, "toastCard")) << "no toast, no card";
  EXPECT_FALSE(busy->isVisible());

  ASSERT_TRUE(showSuccessToast(QStringLiteral("Copied")));
  auto* toast = child(shown->item, "toastCard");
  ASSERT_TRUE(toast);
  EXPECT_TRUE(toast->isVisible());
  EXPECT_EQ(child<QObject>(shown->item, "toastText")->property("text").toString(),
            QStringLiteral("Copied"));

  overlays->busy().setBusy(true);
  EXPECT_TRUE(busy->isVisible());
  overlays->busy().setBusy(false);

  // The quit dialog: its two actions in order; pressing "Retry" answers retry.
  auto quit = askQuitChoice(GlobalNavigator::instance());
  settleFade();
  EXPECT_TRUE(child(shown->item, "dialogCard")->isVisible());
  auto* title = child<QObject>(shown->item, "dialogTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->property("text").toString(), QStringLiteral("Couldn't disconnect VPN"));
  auto* anyway = child<QObject>(shown->item, "dialogAction0");
  auto* retry = child<QObject>(shown->item, "dialogAction1");
  ASSERT_TRUE(anyway && retry);
  EXPECT_EQ(anyway->property("text").toString(), QStringLiteral("Quit anyway"));
  EXPECT_EQ(retry->property("text").toString(), QStringLiteral("Retry"));
  EXPECT_FALSE(child<QQuickItem>(shown->item, "dialogClose")->isVisible());
  QMetaObject::invokeMethod(retry, "clicked");
  EXPECT_EQ(test::awaitTask(std::move(quit)), QuitChoice::retry);

  // A text dialog: the check refuses an empty text and keeps the dialog open, Submit yields
  // what was typed; its default equals the starting text, so there is no Reset.
  auto asking =
      showTextInputDialog(QStringLiteral("Port"), QStringLiteral("7890"), QStringLiteral("7890"),
                          QStringLiteral("Port"), [](const QString& t) -> std::optional<QString> {
                            if (t.isEmpty()) return QStringLiteral("Required");
                            return std::nullopt;
                          });
  QCoreApplication::processEvents();
  auto* input = child<QObject>(shown->item, "dialogInput");
  auto* ok = child<QQuickItem>(shown->item, "dialogInputOk");
  ASSERT_TRUE(input && ok);
  EXPECT_EQ(input->property("text").toString(), QStringLiteral("7890"));
  EXPECT_FALSE(child(shown->item, "dialogInputReset")->isVisible());
  input->setProperty("text", QString());
  QMetaObject::invokeMethod(ok, "clicked");
  EXPECT_TRUE(overlays->navigator().open()) << "invalid input never closes the dialog";
  EXPECT_EQ(child<QObject>(shown->item, "dialogInputError")->property("text").toString(),
            QStringLiteral("Required"));
  input->setProperty("text", QStringLiteral("7891"));
  QMetaObject::invokeMethod(ok, "clicked");
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<QString>(QStringLiteral("7891")));
  EXPECT_TRUE(shown->allProblems().isEmpty()) << shown->allProblems().join("\n").toStdString();
}

// Renders the layer with a toast and a dialog showing (written next to the test binary for a
// look by eye) and checks the pixels where both are drawn.
TEST_F(RootOverlaysTest, RendersAToastOverADialogOffscreen) {
  auto shown = showOverlays(*overlays);
  ASSERT_TRUE(shown->item) << shown->problems.join("\n").toStdString();
  auto dialog = askQuitChoice(GlobalNavigator::instance());
  ASSERT_TRUE(showErrorToast(QStringLiteral("Connection failed")));
  clock.advance(1000ms);  // the toast stays for its duration on the injected clock
  // Real time for the dialog layer's fade in.
  const qint64 until = QDateTime::currentMSecsSinceEpoch() + 400;
  while (QDateTime::currentMSecsSinceEpoch() < until) QCoreApplication::processEvents();
  const QImage image = shown->window.grabWindow();
  ASSERT_FALSE(image.isNull());
  image.save(QCoreApplication::applicationDirPath() + QStringLiteral("/root_overlays.png"));

  // The barrier darkens the page, the card stands out from it, the error toast's icon is red.
  const QColor corner = image.pixelColor(4, 4);
  EXPECT_LT(corner.lightness(), QColor("#F8FAFC").lightness() - 40) << "no barrier";
  auto* card = child(shown->item, "dialogCard");
  ASSERT_TRUE(card);
  const QPointF cardTop = card->mapToScene(QPointF(card->width() / 2, 8));
  EXPECT_GT(std::abs(image.pixelColor(cardTop.toPoint()).lightness() - corner.lightness()), 40);
  auto* icon = child(shown->item, "toastIcon");
  ASSERT_TRUE(icon);
  const QRect iconBox = icon->mapRectToScene(QRectF(0, 0, icon->width(), icon->height())).toRect();
  int red = 0;
  for (int y = iconBox.top(); y <= iconBox.bottom(); ++y)
    for (int x = iconBox.left(); x <= iconBox.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > c.green() + 60) ++red;
    }
  EXPECT_GT(red, 10) << "the error toast's icon is red";
  EXPECT_TRUE(shown->allProblems().isEmpty()) << shown->allProblems().join("\n").toStdString();

  overlays->navigator().finish(QStringLiteral("quitAnyway"));
  EXPECT_EQ(test::awaitTask(std::move(dialog)), QuitChoice::quitAnyway);
}

}  // namespace
}  // namespace vusk::shell

namespace vusk::shell {
namespace {

// The token expiry dialog pushed the way the root listener pushes it: its own view over its
// model, closed when the model asks.
TEST_F(RootOverlaysTest, AKindWithItsOwnViewShowsItOverTheModelAndClosesWhenTheModelAsks) {
  EXPECT_EQ(dialogViewForKind(QStringLiteral("updateProgressDialog")),
            QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/UpdateProgressDialog.qml")));
  EXPECT_TRUE(dialogViewForKind(QStringLiteral("confirm")).isEmpty());

  auto shown = showOverlays(*overlays);
  ASSERT_TRUE(shown->item) << shown->problems.join("\n").toStdString();
  TokenExpiredDialogModel model(false);
  model.setOpen(true);
  auto pushed = overlays->navigator().pushDialog(
      DialogContent{kTokenExpiredDialogKind,
                    {{QStringLiteral("model"), QVariant::fromValue<QObject*>(&model)}}},
      false);
  settleFade();
  auto* relogin = child<QObject>(shown->item, "relogin");
  ASSERT_TRUE(relogin) << "the dialog's own view is shown";
  EXPECT_EQ(relogin->property("text").toString(), model.reloginText());
  EXPECT_FALSE(child(shown->item, "dialogCard"));
  shown->window.grabWindow().save(QCoreApplication::applicationDirPath() +
                                  QStringLiteral("/root_overlays_token.png"));

  // A confirm dialog on top takes the kit's view; closing it brings the token view back.
  auto confirm = showConfirmDialog(DialogText{QStringLiteral("Sure?")}, QStringLiteral("Tip"));
  QCoreApplication::processEvents();
  ASSERT_TRUE(child(shown->item, "dialogCard"));
  EXPECT_TRUE(child(shown->item, "dialogCard")->isVisible());
  EXPECT_FALSE(child(shown->item, "relogin"));
  overlays->navigator().finish(true);
  EXPECT_EQ(test::awaitTask(std::move(confirm)), std::optional<bool>(true));
  QCoreApplication::processEvents();
  ASSERT_TRUE(child(shown->item, "relogin"));

  model.requestClose();
  EXPECT_EQ(test::awaitTask(std::move(pushed)), std::nullopt);
  EXPECT_FALSE(overlays->navigator().open());
  QCoreApplication::processEvents();
  EXPECT_FALSE(child(shown->item, "relogin"));
  EXPECT_TRUE(shown->allProblems().isEmpty()) << shown->allProblems().join("\n").toStdString();
}

}  // namespace
}  // namespace vusk::shell
