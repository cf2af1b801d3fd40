/*
 * Drives the model behind the login failure dialog without a real network or export, then loads
 * its QML view. A connectivity check is a shared Started object: a test fills its value and calls
 * finish(), and the model then swaps its message for a hint, unless it was closed first. Exports
 * wait on a gate, so a test can look at the model while one is running, and their outcome is read
 * from recorded toasts. The view tests load the dialog over such models and measure it in small
 * windows.
 */
#include "screens/tools/diagnostics/network_error_dialog.h"

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <stdexcept>

#include "foundation/gate.h"
#include "support/await.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::tools {
namespace {

// The export behind "Export logs": waits on a gate, then answers `saved` (or fails).
class GatedExporter final : public panel_api::DiagnosticExporter {
 public:
  // Raised before the wait, so a test can count started exports while the gate is still closed.
  int calls = 0;
  bool saved = true;
  bool fail = false;
  std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  QCoro::Task<bool> exportDiagnosticBundle() override {
    ++calls;
    // A copy of its own keeps the gate alive for as long as this coroutine waits on it, whatever
    // happens to the member.
    std::shared_ptr<Gate> held = gate;
    co_await Gate::wait(held);
    // `fail` and `saved` are read only after the gate opens, so the exporter has to outlive every
    // export it started, even when the dialog is gone.
    if (fail) throw std::runtime_error("disk full");
    co_return saved;
  }
};

class RecordingToasts final : public ToastHost {
 public:
  // The host is one global slot, so just one recorder can be in place at a time; the destructor
  // empties it for the next test.
  RecordingToasts() { setToastHost(this); }
  ~RecordingToasts() override { setToastHost(nullptr); }
  bool showToastOnHost(const ToastRequest& request) override {
    shown.push_back(request);
    return true;
  }
  std::vector<ToastRequest> shown;
};

// Short tags in place of the real hints, so a test sees which verdict was chosen and not how it is
// worded.
QString hint(NetVerdict verdict) {
  switch (verdict) {
    case NetVerdict::offline:
      return "OFFLINE";
    case NetVerdict::hijacked:
      return "HIJACKED";
    case NetVerdict::otherProxy:
      return "OTHER_PROXY";
    case NetVerdict::serverUnreachable:
      return "SERVER_DOWN";
    case NetVerdict::serverReachable:
      return "REACHABLE";
  }
  return {};
}

StartedPtr<DialogConnectivity> answered(NetVerdict verdict, QString summary = "net=ok") {
  auto check = std::make_shared<Started<DialogConnectivity>>();
  // The value goes in before finish(), because whoever waits for the check reads it as soon as it
  // is finished.
  check->value = DialogConnectivity{verdict, summary};
  check->finish();
  return check;
}

// Lets resumed coroutines and queued events run to their end without waiting on real time; the
// gate must be open already for an export to finish here.
void drain() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TEST(NetworkErrorDialogModelTest, MessageFollowsTheCheckAndTheCertificateFlag) {
  GatedExporter exporter;
  struct Case {
    const char* name;
    std::optional<NetVerdict> verdict;
    bool certificate;
    QString expected;
  };
  const QString plain = "Connection refused";
  // Offline and hijacked win even over a certificate error, since they explain it. Another proxy
  // does not: with the flag set, the original message stays. A panel that is reachable again has
  // no hint to offer, so that message stays too.
  const std::vector<Case> cases = {
      {"no report", std::nullopt, false, plain},
      {"offline", NetVerdict::offline, false, "OFFLINE"},
      {"offline beats the certificate", NetVerdict::offline, true, "OFFLINE"},
      {"hijacked", NetVerdict::hijacked, true, "HIJACKED"},
      {"certificate error with another proxy", NetVerdict::otherProxy, true, plain},
      {"another proxy", NetVerdict::otherProxy, false, "OTHER_PROXY"},
      {"server down", NetVerdict::serverUnreachable, false, "SERVER_DOWN"},
      {"the panel answers now", NetVerdict::serverReachable, false, plain},
  };
  for (const Case& c : cases) {
    NetworkErrorDialogInputs in;
    in.message = plain;
    in.isCertificateError = c.certificate;
    // Without a verdict the pointer stays null, which the model takes as no check at all and not
    // as one still running.
    if (c.verdict) in.connectivityCheck = answered(*c.verdict);
    NetworkErrorDialogModel model(in, hint, exporter);
    EXPECT_EQ(model.message(), c.expected) << c.name;
    EXPECT_FALSE(model.checking()) << c.name;
  }
}

TEST(NetworkErrorDialogModelTest, SwitchesToTheHintWhenTheRunningCheckAnswers) {
  GatedExporter exporter;
  auto check = std::make_shared<Started<DialogConnectivity>>();
  NetworkErrorDialogInputs in;
  in.message = "Connection refused";
  in.connectivityCheck = check;
  NetworkErrorDialogModel model(in, hint, exporter);
  // The check exists but is not finished, so the original message shows until it is.
  EXPECT_TRUE(model.checking());
  EXPECT_EQ(model.message(), "Connection refused");
  EXPECT_EQ(model.title(), "Login Failed");
  check->value = DialogConnectivity{NetVerdict::offline, "dns=fail"};
  // The model follows within this call: the lines below read the hint without running the event
  // loop.
  check->finish();
  EXPECT_FALSE(model.checking());
  EXPECT_EQ(model.message(), "OFFLINE");
  EXPECT_EQ(model.detailsText(), "dns=fail");
}

TEST(NetworkErrorDialogModelTest, LateAnswerAfterCloseChangesNothing) {
  GatedExporter exporter;
  auto check = std::make_shared<Started<DialogConnectivity>>();
  NetworkErrorDialogInputs in;
  in.message = "Connection refused";
  in.connectivityCheck = check;
  NetworkErrorDialogModel model(in, hint, exporter);
  // Comes before the answer. The check belongs to others as well and still finishes, but a closed
  // model takes over neither the hint nor the report.
  model.markClosed();
  check->value = DialogConnectivity{NetVerdict::offline, "x"};
  check->finish();
  EXPECT_EQ(model.message(), "Connection refused");
  EXPECT_FALSE(model.report());
}

TEST(NetworkErrorDialogModelTest, DetailsAreTheDetailAndTheSummaryOrNothing) {
  GatedExporter exporter;
  struct Case {
    std::optional<QString> detail;
    bool report;
    QString expected;
  };
  // An empty detail counts the same as a missing one. With both parts present they are joined by
  // one line break, and with one part there is no stray break before or after it.
  for (const Case& c : std::vector<Case>{{std::nullopt, false, ""},
                                         {QString(""), false, ""},
                                         {"refused", false, "refused"},
                                         {std::nullopt, true, "net=ok"},
                                         {"refused", true, "refused\nnet=ok"}}) {
    NetworkErrorDialogInputs in;
    in.detailText = c.detail;
    if (c.report) in.connectivityCheck = answered(NetVerdict::serverUnreachable);
    NetworkErrorDialogModel model(in, hint, exporter);
    EXPECT_EQ(model.detailsText(), c.expected);
    EXPECT_EQ(model.hasDetails(), !c.expected.isEmpty());
  }
}

TEST(NetworkErrorDialogModelTest, TwoQuickPressesStartOneExport) {
  // Declared before the model in each export test, so the recorder is still in place when the
  // model is destroyed.
  RecordingToasts toasts;
  GatedExporter exporter;
  NetworkErrorDialogModel model({}, hint, exporter);
  model.exportLogs();
  // The gate is still closed, so the first export is surely running; the second press must not
  // reach the exporter.
  model.exportLogs();
  EXPECT_EQ(exporter.calls, 1);
  EXPECT_TRUE(model.exporting());
  EXPECT_EQ(model.exportText(), "Exporting...");
  exporter.gate->open();
  drain();
  EXPECT_FALSE(model.exporting());
  // One toast for two presses, shown only after the export ended.
  ASSERT_EQ(toasts.shown.size(), 1u);
  EXPECT_EQ(toasts.shown[0].kind, ToastKind::success);
  EXPECT_EQ(toasts.shown[0].text, "Diagnostic logs exported, please share with support");
}

TEST(NetworkErrorDialogModelTest, ExportOutcomesGiveTheirToasts) {
  struct Case {
    bool saved;
    bool fail;
    QString prefix;
  };
  // A save that returned false may be the user's own choice, so its text says so. In the second
  // case the exception comes before `saved` is returned, so its true has no effect; only the start
  // of the text is compared, as the reason follows the colon.
  for (const Case& c :
       std::vector<Case>{{false, false, "Export failed (you may have cancelled the save)"},
                         {true, true, "Export failed: "}}) {
    RecordingToasts toasts;
    GatedExporter exporter;
    exporter.saved = c.saved;
    exporter.fail = c.fail;
    // Open from the start, so the export does not stop at the gate and one drain() is enough.
    exporter.gate->open();
    NetworkErrorDialogModel model({}, hint, exporter);
    model.exportLogs();
    drain();
    EXPECT_FALSE(model.exporting());
    ASSERT_EQ(toasts.shown.size(), 1u);
    EXPECT_EQ(toasts.shown[0].kind, ToastKind::error);
    EXPECT_TRUE(toasts.shown[0].text.startsWith(c.prefix)) << toasts.shown[0].text.toStdString();
  }
}

TEST(NetworkErrorDialogModelTest, ExportEndingAfterCloseShowsNoToast) {
  RecordingToasts toasts;
  GatedExporter exporter;
  auto model =
      std::make_unique<NetworkErrorDialogModel>(NetworkErrorDialogInputs{}, hint, exporter);
  model->exportLogs();
  model->close();
  // The export is still waiting at the gate and outlives the model. When it resumes it must
  // neither touch the model nor show a toast for a dialog that is gone.
  model.reset();
  exporter.gate->open();
  drain();
  EXPECT_TRUE(toasts.shown.empty());
}

TEST(NetworkErrorDialogModelTest, ReadsTheAccountPagesFailure) {
  panel_api::LoginFailureDialogContent content;
  content.title = "Sign-in failed";
  content.message = "refused";
  content.detail = "connect: refused";
  content.tlsFlag = true;
  // Passed on unfinished: the inputs get a check of another type that has to follow this one.
  content.connectivityReport = std::make_shared<Started<panel_api::ConnectivityReport>>();
  const NetworkErrorDialogInputs in = networkErrorInputsFrom(content);
  EXPECT_EQ(in.title, "Sign-in failed");
  EXPECT_EQ(in.message, "refused");
  EXPECT_EQ(in.detailText, std::optional<QString>("connect: refused"));
  EXPECT_TRUE(in.isCertificateError);
  ASSERT_TRUE(in.connectivityCheck);
  // The check made by the conversion is pending for as long as its source is.
  EXPECT_FALSE(in.connectivityCheck->done);
  content.connectivityReport->value = {NetVerdict::hijacked, QStringLiteral("panel_dns=fake-ip")};
  content.connectivityReport->finish();
  // An assertion and not an expectation, because the value read below exists only once the check
  // is done.
  ASSERT_TRUE(in.connectivityCheck->done);
  EXPECT_EQ(in.connectivityCheck->value->verdict, NetVerdict::hijacked);
  EXPECT_EQ(in.connectivityCheck->value->summary, QStringLiteral("panel_dns=fake-ip"));
  // No probe for a failure that was not a connection-level one.
  EXPECT_FALSE(networkErrorInputsFrom({}).connectivityCheck);
}

TEST(NetworkErrorDialogViewTest, LoadsCleanInEveryState) {
  GatedExporter exporter;
  NetworkErrorDialogInputs in;
  in.message = "Connection refused";
  in.detailText = "connect: refused";
  in.connectivityCheck = std::make_shared<Started<DialogConnectivity>>();
  NetworkErrorDialogModel checking(in, hint, exporter);
  // Opens the details and starts an export while the check is pending, so one load covers all
  // three states; `plain` covers the dialog with none of them.
  checking.toggleDetails();
  checking.exportLogs();
  NetworkErrorDialogModel plain({}, hint, exporter);
  for (NetworkErrorDialogModel* model : {&checking, &plain})
    test::expectQmlLoadsClean(QUrl("qrc:/Vusk/Screens/Tools/qml/NetworkErrorDialog.qml"),
                              {{"model", QVariant::fromValue<QObject*>(model)}});
  // Closed before the check finishes, so the late answer no longer changes the model.
  checking.markClosed();
  exporter.gate->open();
  // The check answers, as the client's probe always does within its limit: the dialog's wait
  // for it ends with the case.
  in.connectivityCheck->value = DialogConnectivity{NetVerdict::offline, "dns=fail"};
  // Both hold the same shared check, so finishing it through `in` reaches the model as well.
  in.connectivityCheck->finish();
  drain();
}

// The dialog over `model` in a window of that size, shown and laid out; null with the load's
// problems when it did not load.
struct ShownDialog {
  ShownDialog(NetworkErrorDialogModel& model, QSize size) {
    engine.addImportPath(QStringLiteral("qrc:/"));
    window.resize(size);
    loaded = test::loadQml(engine, QUrl("qrc:/Vusk/Screens/Tools/qml/NetworkErrorDialog.qml"),
                           {{"model", QVariant::fromValue<QObject*>(&model)}});
    problems = loaded.problems;
    dialog = qobject_cast<QQuickItem*>(loaded.object.get());
    // Leaves `dialog` null and the window hidden; the tests assert on `dialog` first and print
    // `problems`.
    if (!dialog) return;
    // Sets the visual parent only. The item is still owned by `loaded`, which is why the
    // destructor takes it out of the window again before the members go.
    dialog->setParentItem(window.contentItem());
    window.show();
    // Gives the layout time to come to rest; sizes read earlier might not be the final ones.
    test::settle(100);
  }
  ~ShownDialog() {
    if (dialog) dialog->setParentItem(nullptr);
  }
  // Declared first and so destroyed last, after the window and the object it created.
  QQmlEngine engine;
  QQuickWindow window;
  test::QmlLoadResult loaded;
  QStringList problems;
  QQuickItem* dialog = nullptr;
};

// On the smallest window, with a long message and the details open, the dialog stays within
// the window less 24 px at the top and the bottom: its middle scrolls, and "I Understand" and
// "Export logs" stay inside it.
TEST(NetworkErrorDialogViewTest, TheButtonsStayInViewOnTheSmallestWindow) {
  GatedExporter exporter;
  NetworkErrorDialogInputs in;
  in.message = QString("The server did not answer in time. ").repeated(12);
  in.detailText = QString("connect: refused\n").repeated(12);
  NetworkErrorDialogModel model(in, hint, exporter);
  model.toggleDetails();
  ShownDialog shown(model, QSize(380, 400));
  QQuickItem* dialog = shown.dialog;
  ASSERT_TRUE(dialog) << shown.problems.join('\n').toStdString();
  EXPECT_TRUE(shown.problems.isEmpty()) << shown.problems.join('\n').toStdString();
  // 24 px at the top and 24 at the bottom leave 352 of the 400.
  EXPECT_LE(dialog->height(), 400 - 48);
  // The body turns interactive when its content does not fit, so true proves that the long text
  // really overflowed and the case tests what it means to.
  EXPECT_TRUE(test::visualChild(dialog, "bodyScroll")->property("interactive").toBool());
  for (const char* name : {"understand", "exportLogs"}) {
    QQuickItem* button = test::visualChild(dialog, name);
    ASSERT_TRUE(button) << name;
    // The button's own position is relative to its parent; mapped into the dialog, its edges can
    // be compared with the dialog's height.
    const QRectF box =
        button->mapRectToItem(dialog, QRectF(0, 0, button->width(), button->height()));
    EXPECT_GE(box.top(), 0) << name;
    // Half a pixel of tolerance for fractional layout positions.
    EXPECT_LE(box.bottom(), dialog->height() + 0.5) << name;
  }
}

// On the smallest window the message comes first: the badge is left out and a usual message
// with the way to its details shows whole above the buttons, without scrolling; a window of 480
// keeps the badge.
TEST(NetworkErrorDialogViewTest, OnTheSmallestWindowTheMessageHasTheRoomFirst) {
  GatedExporter exporter;
  NetworkErrorDialogInputs in;
  in.message = QStringLiteral("No network connection. Check your network settings.");
  in.detailText = QStringLiteral("connect: refused");
  NetworkErrorDialogModel model(in, hint, exporter);
  // Each height gets a window and an engine of its own over the same model; the previous ones are
  // gone before the next load.
  for (const int height : {400, 480}) {
    ShownDialog shown(model, QSize(380, height));
    QQuickItem* dialog = shown.dialog;
    ASSERT_TRUE(dialog) << shown.problems.join('\n').toStdString();
    EXPECT_TRUE(shown.problems.isEmpty()) << shown.problems.join('\n').toStdString();
    EXPECT_EQ(test::visualChild(dialog, "badge")->isVisible(), height >= 480) << height;
    // Scrolling is checked on the smaller window alone; with the badge back at 480 the test makes
    // no demand on it.
    if (height < 480) {
      EXPECT_FALSE(test::visualChild(dialog, "bodyScroll")->property("interactive").toBool())
          << "the message and its details link show whole";
    }
  }
}

}  // namespace
}  // namespace vusk::screens::tools
