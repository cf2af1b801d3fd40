// The kit's shared controls without a scene: the toast host on the virtual clock, the root
// navigator and showAppDialog, the input dialogs' form and the title bar over a fake window.

#include <gtest/gtest.h>

#include <QPointer>

#include <QSignalSpy>
#include <stdexcept>

#include "fake_title_bar_window.h"
#include "foundation/clock.h"
#include "foundation/settings_list_items.h"
#include "foundation/toasts.h"
#include "support/await.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/toast_host.h"

namespace vusk::ui {
namespace {

using namespace std::chrono_literals;

// ---- toasts ----

class ToastHostTest : public ::testing::Test {
 protected:
  // The registered host is global while the hosts here are locals of the test bodies, so the
  // registration is cleared after each test and the next one starts without a host.
  void TearDown() override { setToastHost(nullptr); }
  // Moves lowPriority and kind behind the duration so that an ordinary info toast needs only a
  // text and a time. The aggregate below takes lowPriority first, so the order differs between the
  // two.
  ToastRequest request(QString text, Millis duration, bool lowPriority = false,
                       ToastKind kind = ToastKind::info) {
    return ToastRequest{lowPriority, std::move(text), kind, duration};
  }
  // The tests step this clock by hand with advance, which lets them check a limit to the
  // millisecond without waiting. As a fixture member it outlives the hosts that the test bodies
  // build on it.
  VirtualClock clock;
};

TEST_F(ToastHostTest, ShowToastIsRefusedBeforeMountingAndShownAfter) {
  ToastHostState host(clock);
  EXPECT_FALSE(showToast(QStringLiteral("Saved")));
  // The host itself refuses while unmounted, not just the free function that looks for a
  // registered host. Refused requests use up no serial, as the next check shows.
  EXPECT_FALSE(host.presentToast(request(QStringLiteral("Saved"), 2s)));
  EXPECT_EQ(host.serial(), 0);

  host.mount();
  EXPECT_EQ(toastHost(), &host);
  EXPECT_TRUE(showToast(QStringLiteral("Saved")));
  EXPECT_TRUE(host.hasToast());
  EXPECT_EQ(host.serial(), 1);

  // A toast is still up here, so unmounting has to clear the registration, drop the toast and
  // cancel its hide timer in one go.
  host.unmount();
  EXPECT_EQ(toastHost(), nullptr);
  EXPECT_FALSE(host.hasToast());
  EXPECT_FALSE(host.hideTimerPending());
  EXPECT_FALSE(showToast(QStringLiteral("Saved")));
}

TEST_F(ToastHostTest, ALowPriorityToastNeverReplacesAnOrdinaryOneWhoseTimerRunsOn) {
  ToastHostState host(clock);
  host.mount();
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("Saved"), 3000ms)));
  clock.advance(1000ms);
  // The request differs from the shown toast in text, duration and kind, so a partial takeover
  // would show up. If it restarted the timer, the toast would outlast the 3000 ms checked below.
  EXPECT_FALSE(
      host.presentToast(request(QStringLiteral("Clock skew"), 8s, true, ToastKind::error)));
  EXPECT_EQ(host.text(), QStringLiteral("Saved"));
  EXPECT_EQ(host.serial(), 1);
  // The ordinary toast still goes at its own time, 3000 ms after it was shown.
  clock.advance(1999ms);
  // 1000 + 1999 = 2999 ms have passed since the toast was shown, one short of its limit. The next
  // step of 1 ms reaches 3000 exactly, and that is when it must go.
  EXPECT_TRUE(host.hasToast());
  clock.advance(1ms);
  EXPECT_FALSE(host.hasToast());

  // Over nothing, and over another low-priority toast, a low-priority one is shown.
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("Skew 1"), 8s, true)));
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("Skew 2"), 8s, true)));
  EXPECT_EQ(host.text(), QStringLiteral("Skew 2"));
  // And an ordinary toast is shown over a low-priority one.
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("Copied"), 2s)));
  EXPECT_EQ(host.text(), QStringLiteral("Copied"));
  // The four accepted toasts are Saved, Skew 1, Skew 2 and Copied. The refused Clock skew is not
  // counted, and the hiding of Saved in between did not reset the number.
  EXPECT_EQ(host.serial(), 4);
}

TEST_F(ToastHostTest, ASecondToastReplacesTheFirstAtOnceAndStaysItsOwnFullDuration) {
  ToastHostState host(clock);
  host.mount();
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("First"), 2000ms)));
  // The first toast has 500 ms left when the second one arrives. If its timer were kept, it would
  // hide the second toast a quarter of the way through.
  clock.advance(1500ms);
  ASSERT_TRUE(
      host.presentToast(request(QStringLiteral("Second"), 2000ms, false, ToastKind::error)));
  EXPECT_EQ(host.kindName(), QStringLiteral("error"));
  EXPECT_EQ(host.iconName(), QStringLiteral("error_rounded"));
  EXPECT_EQ(host.iconColor(), QColor(0xFF5A52));
  // The virtual time is now 1500 + 1999 = 3499 ms, well past the first toast's end at 2000 but 1
  // ms before the second's at 3500.
  clock.advance(1999ms);
  EXPECT_EQ(host.text(), QStringLiteral("Second")) << "the first toast's timer was cancelled";
  clock.advance(1ms);
  EXPECT_FALSE(host.hasToast());
}

TEST_F(ToastHostTest, AnOldHostsTeardownKeepsTheNewerOne) {
  // Held by pointer so that the older host can be destroyed while the newer one is still alive and
  // registered.
  auto older = std::make_unique<ToastHostState>(clock);
  older->mount();
  ToastHostState newer(clock);
  newer.mount();
  // Mounting the newer host has already taken over the registration. Unmounting may clear it only
  // when it still points to the host being unmounted, or showToast would find nobody although a
  // host is up.
  older->unmount();
  EXPECT_EQ(toastHost(), &newer);
  // Destruction is a second way out for a host and has to leave a foreign registration alone as
  // well.
  older.reset();
  EXPECT_EQ(toastHost(), &newer);
  EXPECT_TRUE(showToast(QStringLiteral("Still here")));
  EXPECT_EQ(newer.text(), QStringLiteral("Still here"));
}

TEST_F(ToastHostTest, TapsHideOnlyTheCurrentCardAndHidingNothingChangesNothing) {
  ToastHostState host(clock);
  host.mount();
  // The spy is attached after mount, so it counts only what hideToast does. Hiding when nothing is
  // shown must not signal a change.
  QSignalSpy changes(&host, &ToastHostState::toastChanged);
  host.hideToast();
  EXPECT_EQ(changes.count(), 0);

  // The two toasts get serials 1 and 2, and cardTapped is given the serial of the tapped card. A
  // tap that lands on the first card after it was replaced therefore cannot hide the second.
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("One"), 2s)));
  ASSERT_TRUE(host.presentToast(request(QStringLiteral("Two"), 2s)));
  host.cardTapped(1);  // the card switching out
  EXPECT_EQ(host.text(), QStringLiteral("Two"));
  host.cardTapped(2);
  EXPECT_FALSE(host.hasToast());
  // A tap has to cancel the timer along with the toast, otherwise the timer would still be waiting
  // for a toast that is gone.
  EXPECT_FALSE(host.hideTimerPending());
}

TEST(ToastKindTest, TextsIconsAndColours) {
  struct Row {
    ToastKind kind;
    const char* text;
    const char* icon;
    // An empty value means that the kind names no colour of its own, which is the case for info.
    std::optional<QColor> colour;
  };
  for (const Row& r :
       {Row{ToastKind::info, "ToastKind.info", "info_outline_rounded", std::nullopt},
        Row{ToastKind::success, "ToastKind.success", "check_circle_rounded", QColor(0x34C759)},
        Row{ToastKind::error, "ToastKind.error", "error_rounded", QColor(0xFF5A52)}}) {
    EXPECT_EQ(toastKindText(r.kind), QLatin1String(r.text));
    EXPECT_EQ(toastIconName(r.kind), QLatin1String(r.icon));
    EXPECT_EQ(toastIconColor(r.kind), r.colour) << r.text;
    EXPECT_FALSE(toastIconGlyph(r.kind).value("glyph").toString().isEmpty()) << r.text;
  }
}

// ---- navigator and showAppDialog ----

class NavigatorTest : public ::testing::Test {
 protected:
  // showConfirmDialog and showAppDialog are not handed a navigator by default; they find this one
  // through the global registration.
  void SetUp() override { GlobalNavigator::instance().mount(&navigator); }
  // One test unmounts the navigator itself, so this call can come a second time for the same
  // navigator and must then do nothing harmful.
  void TearDown() override { GlobalNavigator::instance().unmount(&navigator); }
  RootNavigatorState navigator;
};

TEST_F(NavigatorTest, AConfirmReturnsThePressedValue) {
  // Both answers are tried because false is a real answer and must not be confused with the empty
  // optional of a dismissed dialog.
  for (const bool pressed : {true, false}) {
    auto asking = showConfirmDialog(DialogText{QStringLiteral("Delete?")}, QStringLiteral("Tip"));
    // The dialog is already open although the task has not been awaited, so the call itself pushes
    // it. The test relies on this to press a button first and collect the result afterwards.
    ASSERT_TRUE(navigator.open());
    EXPECT_EQ(navigator.dialogView(),
              QUrl(QStringLiteral("qrc:/Vusk/UiKit/controls/ConfirmDialog.qml")));
    navigator.finish(pressed);
    EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<bool>(pressed));
  }
}

// A view-model that asks to close, as a dialog kind's factory builds it.
class ClosingModel : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  QString title;
 signals:
  // Emitting this ends the dialog without a value. Because the class with its Q_OBJECT is declared
  // in a source file, the .moc include at the end of the file is needed for the signal to link.
  void closeRequested();
};

TEST_F(NavigatorTest, AKindsFactoryBuildsTheModelAndItGoesWithTheDialog) {
  // A QPointer turns null when its object is deleted, so it can watch the model's life without
  // owning it.
  QPointer<ClosingModel> built;
  // The factory hands back a bare pointer and keeps no ownership; the model is expected to be
  // deleted after its dialog closes. It receives the content's properties, from which it takes the
  // title.
  navigator.setDialogModelFactory(QStringLiteral("made"), [&](const QVariantMap& p) {
    auto* m = new ClosingModel;
    m->title = p.value(QStringLiteral("title")).toString();
    built = m;
    return m;
  });
  auto shown = showAppDialog(DialogContent{QStringLiteral("made"), {{"title", "T"}}});
  ASSERT_TRUE(built);
  EXPECT_EQ(built->title, "T");
  EXPECT_EQ(navigator.dialogProperties().value("model").value<QObject*>(), built.data());
  emit built->closeRequested();
  EXPECT_EQ(test::awaitTask(std::move(shown)), std::nullopt);
  // Runs pending deleteLater calls now. Without this the next check would depend on whether an
  // event loop had already got round to the deletion.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(built) << "deleted once the dialog closed";

  // A content that brings its own model keeps it.
  ClosingModel own;
  // The factory for this kind is still registered, so a model could come from either place, and
  // the one in the properties wins.
  auto given = showAppDialog(
      DialogContent{QStringLiteral("made"), {{"model", QVariant::fromValue<QObject*>(&own)}}});
  // This model lives on the stack, so the dialog may use it but must not delete it on closing as
  // it does with one from the factory.
  EXPECT_EQ(navigator.dialogProperties().value("model").value<QObject*>(), &own);
  navigator.barrierTapped();
  EXPECT_EQ(test::awaitTask(std::move(given)), std::nullopt);
}

TEST_F(NavigatorTest, ShowAppDialogHonoursItsOptions) {
  // The standard barrier, dismissed by a tap.
  auto plain = showAppDialog(DialogContent{QStringLiteral("confirm"), {}});
  // QColor compares channels of 16 bits, so the expected value is built from the same fraction:
  // 0.38 gives an alpha of 24903, while the nearest 8-bit alpha, 97, would expand to 24929 and not
  // match.
  EXPECT_EQ(navigator.barrierColor(), QColor::fromRgbF(0, 0, 0, 0.38f));
  navigator.barrierTapped();
  EXPECT_EQ(test::awaitTask(std::move(plain)), std::nullopt);

  // A dialog that must be answered, over a transparent barrier.
  AppDialogOptions must;
  must.barrierColor = QColor(0, 0, 0, 0);
  must.barrierDismissible = false;
  auto answered = showAppDialog(DialogContent{QStringLiteral("options"), {}}, must);
  EXPECT_EQ(navigator.barrierColor(), QColor(0, 0, 0, 0));
  // With dismissal switched off the tap must neither close the dialog nor complete the task. Only
  // finish ends it, and its value comes back through the QVariant.
  navigator.barrierTapped();
  EXPECT_TRUE(navigator.open()) << "the barrier ignores taps";
  navigator.finish(2);
  EXPECT_EQ(test::awaitTask(std::move(answered)), std::optional<QVariant>(2));

  // A nested navigator of its own.
  RootNavigatorState nested;
  AppDialogOptions own;
  own.useRootNavigator = false;
  own.navigator = &nested;
  auto inNested = showAppDialog(DialogContent{QStringLiteral("confirm"), {}}, own);
  // The root navigator is mounted and could have taken the dialog, so it has to be checked that it
  // stayed closed as well as that the nested one opened.
  EXPECT_FALSE(navigator.open());
  EXPECT_TRUE(nested.open());
  nested.finish(true);
  EXPECT_EQ(test::awaitTask(std::move(inNested)), std::optional<QVariant>(true));
}

TEST_F(NavigatorTest, WithoutANavigatorOrUnmountedADialogYieldsNone) {
  // With nobody registered there is no one to show the dialog or finish it, so the task must
  // complete by itself; a caller that awaits it would otherwise hang.
  GlobalNavigator::instance().unmount(&navigator);
  EXPECT_EQ(test::awaitTask(showAppDialog(DialogContent{QStringLiteral("confirm"), {}})),
            std::nullopt);
  // The same rule one level down: the navigator exists and is called directly, but it is not
  // mounted. It must not keep a dialog open that no view could close.
  RootNavigatorState away;
  away.setMounted(false);
  EXPECT_EQ(test::awaitTask(away.pushDialog(DialogContent{QStringLiteral("confirm"), {}}, true)),
            std::nullopt);
  EXPECT_FALSE(away.open());
}

TEST_F(NavigatorTest, DialogKindsFindTheirViews) {
  navigator.setDialogView(QStringLiteral("tokenExpiredDialog"),
                          QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/TokenExpiredDialog.qml")));
  EXPECT_EQ(navigator.dialogViewFor(QStringLiteral("tokenExpiredDialog")).toString(),
            QStringLiteral("qrc:/Vusk/Shell/qml/TokenExpiredDialog.qml"));
  EXPECT_EQ(navigator.dialogViewFor(QStringLiteral("textInput")).fileName(),
            QStringLiteral("TextInputDialog.qml"));
  EXPECT_EQ(navigator.dialogViewFor(QStringLiteral("options")).fileName(),
            QStringLiteral("OptionsDialog.qml"));
  // An unregistered kind falls back to the confirm view instead of an empty address, so there is
  // still something to show.
  EXPECT_EQ(navigator.dialogViewFor(QStringLiteral("no such kind")).fileName(),
            QStringLiteral("ConfirmDialog.qml"));
}

// A view is made with the navigator and the content only when it was registered to take them
// (the kit's own views are); a kind without a view shows the confirm view, which takes them.
TEST_F(NavigatorTest, OnlyViewsRegisteredForTheContentAreHandedIt) {
  // The third argument is left out here, and the default is a view that is not handed the content.
  // The next registration asks for it explicitly.
  navigator.setDialogView(QStringLiteral("modelOnly"), QUrl(QStringLiteral("qrc:/a/A.qml")));
  navigator.setDialogView(QStringLiteral("withContent"), QUrl(QStringLiteral("qrc:/a/B.qml")),
                          RootNavigatorState::ViewInputs::content);
  struct Case {
    const char* kind;
    bool takesContent;
  };
  for (const Case c : {Case{"modelOnly", false}, Case{"withContent", true}, Case{"confirm", true},
                       Case{"no such kind", true}}) {
    // Checked at the start of each round, so from the second round on it also proves that
    // finishing the previous dialog took the flag back.
    EXPECT_FALSE(navigator.dialogTakesContent()) << "nothing is shown yet";
    DialogContent content;
    content.kind = QString::fromLatin1(c.kind);
    QCoro::Task<std::optional<QVariant>> shown = navigator.pushDialog(content, true);
    EXPECT_EQ(navigator.dialogTakesContent(), c.takesContent) << c.kind;
    // An empty QVariant is enough here since the answer does not matter. The dialog has to be
    // closed before the next round pushes another.
    navigator.finish(QVariant());
    test::awaitTask(std::move(shown));
  }
}

// ---- the input dialogs' form ----

TEST(InputDialogFormTest, ResetShowsOnlyForADefaultThatDiffersFromTheStartingText) {
  struct Row {
    bool hasDefault;
    const char* start;
    const char* defaultValue;
    bool reset;
  };
  // Reset needs both a default and a difference. 7891 against 7890 shows it, 7890 against itself
  // does not, and an empty default equal to an empty start counts as no difference.
  for (const Row& r : {Row{false, "7890", "", false}, Row{true, "7890", "7890", false},
                       Row{true, "7891", "7890", true}, Row{true, "", "", false}}) {
    DialogContent c = textInputDialogContent(
        QStringLiteral("Port"), QLatin1String(r.start),
        r.hasDefault ? std::optional<QString>(QLatin1String(r.defaultValue)) : std::nullopt,
        nullptr);
    InputDialogForm form;
    // The three values have to be set before setUp, which is the step that decides whether the
    // reset is shown.
    form.setStartText(c.properties.value("value").toString());
    form.setDefaultValue(c.properties.value("resetText").toString());
    form.setHasDefault(c.properties.value("hasDefault").toBool());
    form.setUp();
    EXPECT_EQ(form.showReset(), r.reset) << r.start << " / " << r.defaultValue;
    // Fixed as the dialog builds: a later change of the field does not bring it back or away.
    form.setStartText(QStringLiteral("something else"));
    // In the second row the start text now differs from 7890, yet even another setUp keeps the
    // reset hidden; in the third row it stays visible.
    form.setUp();
    EXPECT_EQ(form.showReset(), r.reset);
  }
}

TEST(InputDialogFormTest, TheLabelledFieldRefusesAnEmptyTextAfterTheOwnersValidator) {
  // A validator returns the message to show, or an empty optional to accept. The forms get only a
  // pointer, so these objects are declared first and outlive them.
  TextValidatorObject acceptsAll(
      [](const QString&) -> std::optional<QString> { return std::nullopt; });
  TextValidatorObject noSpaces([](const QString& t) -> std::optional<QString> {
    if (t.contains(QLatin1Char(' '))) return QStringLiteral("No spaces");
    if (t.isEmpty()) return QStringLiteral("Owner says empty");
    return std::nullopt;
  });
  DialogContent c = labeledInputDialogContent(QStringLiteral("Add"), QString(), QString(), nullptr);
  EXPECT_EQ(c.properties.value("fieldLabel").toString(), QStringLiteral("Value"));
  EXPECT_TRUE(c.properties.value("required").toBool());

  InputDialogForm form;
  form.setRequired(true);
  form.setValidator(&acceptsAll);
  form.setUp();
  // This validator accepts everything, so the refusal and its message can come only from the
  // required flag.
  EXPECT_FALSE(form.submit(QString()));
  EXPECT_EQ(form.error(), QStringLiteral("Value cannot be empty"));
  // An accepted submit also clears the message left by the refused one.
  EXPECT_TRUE(form.submit(QStringLiteral("a.example")));
  EXPECT_TRUE(form.error().isEmpty());

  // The validator can be replaced after setUp, and the next submit already uses the new one.
  form.setValidator(&noSpaces);
  EXPECT_FALSE(form.submit(QStringLiteral("a b")));
  EXPECT_EQ(form.error(), QStringLiteral("No spaces"));
  EXPECT_EQ(form.messageFor(QString()), QStringLiteral("Owner says empty"))
      << "the owner's validator speaks first";

  // The plain text form takes an empty text when its validator does.
  InputDialogForm plain;
  plain.setValidator(&acceptsAll);
  plain.setUp();
  EXPECT_TRUE(plain.submit(QString()));
}

TEST(InputDialogFormTest, AnEditShowsTheMessageAndAValidatorThatThrowsRefuses) {
  TextValidatorObject throwing(
      [](const QString&) -> std::optional<QString> { throw std::runtime_error("broken"); });
  InputDialogForm form;
  form.setValidator(&throwing);
  form.setUp();
  // Attached after setUp so that only the edit is counted. The exception must stop inside the form
  // and become a message, signalled once.
  QSignalSpy errors(&form, &InputDialogForm::errorChanged);
  form.edited(QStringLiteral("x"));
  EXPECT_FALSE(form.error().isEmpty());
  EXPECT_EQ(errors.count(), 1);
  EXPECT_FALSE(form.submit(QStringLiteral("x")));
}

// ---- the title bar ----

using fakes::FakeTitleBarWindow;

TEST(DesktopTitleBarTest, StartsFromTheWindowAndTheIconsFollowEachToggle) {
  FakeTitleBarWindow window;
  // Set before the bar is built, so the check after construction can tell a bar that has not read
  // yet from one that has.
  window.maximized = true;
  DesktopTitleBarModel bar(window);
  EXPECT_FALSE(bar.maximized()) << "nothing is read before start";
  test::awaitTask(bar.startTask());
  EXPECT_TRUE(bar.maximized());
  EXPECT_EQ(bar.maximizeIcon(), QStringLiteral("filter_none"));
  EXPECT_EQ(bar.maximizeIconSize(), 16);

  test::awaitTask(bar.toggleMaximizeTask());
  EXPECT_FALSE(bar.maximized());
  EXPECT_EQ(bar.maximizeIcon(), QStringLiteral("crop_square"));
  EXPECT_EQ(bar.maximizeIconSize(), 18);

  // Pinning twice returns to normal stacking and the outlined pin.
  test::awaitTask(bar.toggleAlwaysOnTopTask());
  EXPECT_TRUE(bar.pinned());
  EXPECT_EQ(bar.pinIcon(), QStringLiteral("push_pin"));
  EXPECT_NE(bar.pinColor().alpha(), 0);
  test::awaitTask(bar.toggleAlwaysOnTopTask());
  EXPECT_FALSE(bar.pinned());
  EXPECT_EQ(bar.pinIcon(), QStringLiteral("push_pin_outlined"));
  // There is a single read, from the start. The toggles learn the new state without reading the
  // window again, and constructing the bar calls nothing.
  EXPECT_EQ(window.calls,
            (QStringList{"read", "toggleMaximize", "toggleAlwaysOnTop", "toggleAlwaysOnTop"}));
}

TEST(DesktopTitleBarTest, AFailingCallLeavesTheFlagsAsTheyWere) {
  FakeTitleBarWindow window;
  // One flag starts true and the other false, so a failure that reset the flags, or flipped them
  // in advance, would be noticed.
  window.alwaysOnTop = true;
  DesktopTitleBarModel bar(window);
  test::awaitTask(bar.startTask());
  // Failure begins only after a successful start. The second startTask then shows that a failed
  // read also keeps the last known flags.
  window.fail = true;
  QSignalSpy pinned(&bar, &DesktopTitleBarModel::pinnedChanged);
  test::awaitTask(bar.toggleAlwaysOnTopTask());
  test::awaitTask(bar.toggleMaximizeTask());
  test::awaitTask(bar.startTask());
  EXPECT_TRUE(bar.pinned());
  EXPECT_FALSE(bar.maximized());
  EXPECT_EQ(pinned.count(), 0);
}

TEST(DesktopTitleBarTest, ABarGoneWhileTheWindowAnswersIsLeftAlone) {
  FakeTitleBarWindow window;
  // The held gate keeps the window's answer back until it is opened, which leaves time to destroy
  // the bar in the middle of a call.
  window.held = std::make_shared<Gate>();
  auto bar = std::make_unique<DesktopTitleBarModel>(window);
  // The plain call is used instead of the task version, so nothing in the test holds or awaits the
  // work when the bar goes away.
  bar->toggleMaximize();
  EXPECT_EQ(window.calls, QStringList{"toggleMaximize"});
  bar.reset();
  // Opening the gate lets the waiting call go on, and processEvents runs what is left of it. From
  // here on nothing may touch the destroyed bar.
  window.held->open();
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.maximized) << "the window still did as asked";
}

TEST(DesktopTitleBarTest, TheOtherButtonsReachTheWindow) {
  FakeTitleBarWindow window;
  DesktopTitleBarModel bar(window);
  bar.minimize();
  bar.dragStarted();
  bar.close();
  // These calls return no task to await, so the event loop is run once to let any queued work
  // reach the window before the order is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(window.calls, (QStringList{"minimize", "drag", "close"}));
  EXPECT_EQ(bar.barHeight(), 40);
}

}  // namespace
}  // namespace vusk::ui

#include "controls_test.moc"
