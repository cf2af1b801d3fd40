// The payment views offscreen, each without a QML warning: the method picker (a refused method
// dimmed, its notice when every method refuses), the QR sheet (whose drawn code reads back to
// the payment text), the orange cancel confirmation, the progress ring and the overlay layer
// with the waiting card and its buttons; the overlay's view goes with its overlay.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_waiting.h"
#include "qr_reader.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/payment/overlay_navigator_host.h"
#include "screens/account/payment/payment_dialogs.h"
#include "screens/account/payment/payment_method_picker.h"
#include "screens/account/payment/payment_qr_code.h"
#include "screens/account/payment/payment_waiting_overlay.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::account {
namespace {

using test::visualChild;

// The argument is the bare file name: paymentView("QrPaymentSheet") gives
// qrc:/Vusk/Screens/Account/qml/QrPaymentSheet.qml.
QUrl paymentView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/%1.qml").arg(QLatin1String(file)));
}

// Without hi the method has no upper limit. Against an amount of 50, method("Card", 0, 20) is
// refused because 50 is over 20, while method("Alipay", 2.5) is accepted.
DomainPaymentMethod method(std::string name, double percent, std::optional<double> hi = {}) {
  DomainPaymentMethod m;
  m.name = std::move(name);
  m.feePercentage = percent;
  m.maxAmount = hi;
  m.metadata["handling_fee_fixed_cents"] = 0.0;
  return m;
}

// PaymentSheet's constructor asks for a writer, but no test in this fixture copies anything, so
// the text is dropped.
struct NoClipboard final : panel_api::ClipboardWriter {
  void setClipboardText(const QString&) override {}
};

// Members are destroyed in reverse order, so the engine and the kept view-models are still there
// when the window and the load result go. A new member that a view points to belongs above the
// engine.
class PaymentQmlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useAccountQmlTypes();
    engine.addImportPath(QStringLiteral("qrc:/"));
    // Watching starts before the first load, so warnings given while a view is being created count
    // as well.
    warnings.watch(engine);
  }
  void TearDown() override {
    // Nothing the views did after loading warned either.
    EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
    // The view goes while its engine and view-models are still alive. Deletions that were only
    // scheduled are then carried out at once, so none of them lands in the next test.
    result.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    test::resetTestLanguage();
  }
  // The new result replaces the one held before, so a second load in one test drops the first
  // view. A failure here is only recorded, and null comes back if there is no item; each caller
  // therefore stops on ASSERT_TRUE(root) before touching it.
  QQuickItem* load(const QUrl& url, const QVariantMap& initial) {
    result = test::loadQml(engine, url, initial);
    EXPECT_TRUE(result.object) << result.problems.join('\n').toStdString();
    EXPECT_TRUE(result.problems.isEmpty()) << result.problems.join('\n').toStdString();
    return qobject_cast<QQuickItem*>(result.object.get());
  }
  // The item in a window of its own, laid out and drawn once.
  QImage drawn(QQuickItem* item, QSize size) {
    window = std::make_unique<QQuickWindow>();
    window->resize(size);
    // This sets the visual parent only. The result still owns the item, and TearDown deletes it
    // before the window goes.
    item->setParentItem(window->contentItem());
    window->show();
    return test::grabAtSize(*window, size);
  }

  // Takes ownership of a fresh object and hands back a reference that stays valid until the
  // fixture is destroyed, which is after TearDown has removed the view. Never pass an object that
  // something else deletes.
  template <class T>
  T& keep(T* object) {
    kept.emplace_back(object);
    return *object;
  }

  NoClipboard clipboard;
  // The view-models outlive the views.
  std::vector<std::unique_ptr<QObject>> kept;
  QQmlEngine engine;
  test::QmlWarningCollector warnings;
  test::QmlLoadResult result;
  std::unique_ptr<QQuickWindow> window;
};

// The amount is 50. Alipay has no limit and stays open, Card stops at 20 and is refused; as one
// method still accepts, the notice must stay hidden.
TEST_F(PaymentQmlTest, PickerDimsARefusedMethod) {
  auto& picker =
      keep(new PaymentMethodPickerModel({method("Alipay", 2.5), method("Card", 0, 20)}, 50));
  QQuickItem* root =
      load(paymentView("PaymentMethodPicker"), {{"model", QVariant::fromValue<QObject*>(&picker)}});
  ASSERT_TRUE(root);
  drawn(root, {900, 680});
  QQuickItem* accepted = visualChild(root, "methodRow0");
  QQuickItem* refused = visualChild(root, "methodRow1");
  ASSERT_TRUE(accepted && refused);
  EXPECT_DOUBLE_EQ(accepted->opacity(), 1.0);
  EXPECT_DOUBLE_EQ(refused->opacity(), 0.45);
  // An item in Qt Quick counts as disabled when its parent is, so the radio follows from the row.
  // Both are checked because dimming alone would still let a click through.
  EXPECT_FALSE(visualChild(refused, "methodRadio")->isEnabled());
  EXPECT_FALSE(refused->isEnabled()) << "the whole refused row is disabled";
  EXPECT_TRUE(accepted->isEnabled());
  EXPECT_EQ(visualChild(refused, "methodSubtitle")->property("text").toString(),
            QStringLiteral("Accepted amount for this method: ≤ ¥20.00"));
  EXPECT_FALSE(visualChild(root, "noMethodNotice")->isVisible());
  EXPECT_FALSE(visualChild(root, "pickerConfirm")->isEnabled());
  // Nothing is chosen at the start, which is why Confirm was off. No event loop runs between the
  // selection and the next check, so the button must follow the model's change signal directly.
  picker.select(0);
  EXPECT_TRUE(visualChild(root, "pickerConfirm")->isEnabled());
  // The window is 900 wide and drawn() gives the item no size, so this width is the picker's own.
  EXPECT_LE(root->width(), 400);
}

TEST_F(PaymentQmlTest, PickerShowsTheNoticeWhenEveryMethodRefuses) {
  // The only method stops at 20, below the amount of 50, so there is no row left to choose.
  auto& picker = keep(new PaymentMethodPickerModel({method("Card", 0, 20)}, 50));
  QQuickItem* root =
      load(paymentView("PaymentMethodPicker"), {{"model", QVariant::fromValue<QObject*>(&picker)}});
  ASSERT_TRUE(root);
  drawn(root, {400, 820});
  EXPECT_TRUE(visualChild(root, "noMethodNotice")->isVisible());
}

TEST_F(PaymentQmlTest, QrSheetDrawsACodeThatReadsBack) {
  const QString text = QStringLiteral("https://qr.alipay.com/bax09876ZYXWVU");
  auto& sheet = keep(new panel_api::PaymentSheet(text, clipboard));
  // The model gets the properties of the same dialog content that is pushed to a navigator to show
  // the sheet, so the view sees what it would see in use.
  auto& model = keep(new QrPaymentSheetModel(panel_api::qrPaymentDialogContent(sheet).properties));
  QQuickItem* root =
      load(paymentView("QrPaymentSheet"), {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(root);
  const QImage picture = drawn(root, {900, 680});
  QQuickItem* code = visualChild(root, "qrCode");
  ASSERT_TRUE(code);
  EXPECT_EQ(code->size(), QSizeF(220, 220));
  EXPECT_TRUE(code->property("valid").toBool());
  EXPECT_EQ(visualChild(root, "qrTitle")->property("text").toString(),
            QStringLiteral("Scan to Pay"));

  // The code's square as the window drew it, read module by module.
  const QPointF at = code->mapToScene(QPointF(0, 0));
  // The grabbed picture is in device pixels while item positions are not. At a ratio of 2 the
  // square covers 440 pixels, so position and size are multiplied before the cut and the result is
  // scaled back to 220, where the placement's coordinates fit.
  const qreal dpr = picture.devicePixelRatio();
  const QImage square =
      picture.copy(QRect((at * dpr).toPoint(), QSize(220, 220) * dpr)).scaled(220, 220);
  const std::optional<QrMatrix> expected = encodePaymentQr(text);
  ASSERT_TRUE(expected);
  // The placement gives the left and top start and the whole-pixel module size. For a code of 21
  // modules these are 15 and 9, so the first module is read at 15 + 9 / 2 = 19, well away from its
  // edges.
  const QrPlacement place = qrPlacement(expected->size);
  QrMatrix seen{expected->size, {}};
  // Rows run outside and columns inside because the modules are stored row by row; swapping the
  // loops would compare a mirrored code.
  for (int y = 0; y < seen.size; ++y)
    for (int x = 0; x < seen.size; ++x)
      seen.modules.push_back(
          qGray(square.pixel(place.origin + x * place.module + place.module / 2,
                             place.origin + y * place.module + place.module / 2)) < 128);
  EXPECT_EQ(seen, *expected);
  // The comparison above only shows that the drawing matches the encoder. Decoding the modules
  // back to the text also catches an encoder that is wrong in itself.
  EXPECT_EQ(QString::fromUtf8(test::readQr(seen).data), text);
  // Column and row 4 lie inside the margin of at least 10 pixels, so they must be pure white along
  // their whole length.
  for (int i = 0; i < 220; ++i) {
    EXPECT_EQ(square.pixel(i, 4), qRgb(255, 255, 255)) << "top margin at " << i;
    EXPECT_EQ(square.pixel(4, i), qRgb(255, 255, 255)) << "left margin at " << i;
  }
}

TEST_F(PaymentQmlTest, CancelConfirmationLoadsWithItsTexts) {
  auto& model =
      keep(new PaymentCancelConfirmModel(panel_api::paymentCancelConfirmContent().properties));
  QQuickItem* root = load(paymentView("PaymentCancelConfirmDialog"),
                          {{"model", QVariant::fromValue<QObject*>(&model)}});
  ASSERT_TRUE(root);
  drawn(root, {400, 820});
  EXPECT_EQ(visualChild(root, "cancelTitle")->property("text").toString(),
            QStringLiteral("Confirm cancel order?"));
  EXPECT_TRUE(visualChild(root, "cancelText")
                  ->property("text")
                  .toString()
                  .startsWith(QStringLiteral("Payment success was not detected.")));
}

TEST_F(PaymentQmlTest, LayerShowsTheWaitingCardAndGoesWithTheOverlay) {
  state::Container container;
  VirtualClock clock{QDateTime::currentDateTimeUtc()};
  // The layer joins the two sides: the manager puts its overlay there, and the view has the layer
  // as its model and shows whatever overlay it holds.
  PaymentOverlayLayer layer;
  panel_api::PaymentWaitingManager overlays(container, clock, layer);
  QQuickItem* root =
      load(paymentView("PaymentWaitingLayer"), {{"model", QVariant::fromValue<QObject*>(&layer)}});
  ASSERT_TRUE(root);
  drawn(root, {900, 680});
  // drawn() sizes only the window, and nothing anchors the item to it, so the layer is given its
  // size by hand.
  root->setSize({900, 680});
  EXPECT_FALSE(root->isVisible());

  // Counts calls of the callback given to showPaymentWaiting. It must still be 0 at the end, since
  // hidePaymentWaiting takes the overlay away without reporting a close.
  int closes = 0;
  overlays.showPaymentWaiting(
      nullptr, [&] { ++closes; }, {}, std::nullopt);
  // The step changes before the event loop has run again, so the card has to come up with this
  // step even if its view is built later.
  overlays.updatePaymentWaitingStep(panel_api::PaymentStep::waitingPayment);
  test::settle(50);
  ASSERT_TRUE(layer.overlay());
  EXPECT_TRUE(overlays.overlay()->isBuilt()) << "the view tells the overlay it is built";
  EXPECT_TRUE(root->isVisible());
  EXPECT_EQ(visualChild(root, "stepTitle")->property("text").toString(),
            QStringLiteral("Waiting for payment completion"));
  EXPECT_TRUE(visualChild(root, "waitingButtons")->isVisible());
  QQuickItem* progress = visualChild(root, "stepProgress");
  EXPECT_TRUE(progress->isVisible());
  EXPECT_EQ(progress->width(), 32);
  EXPECT_EQ(progress->height(), 32);
  EXPECT_FALSE(visualChild(root, "successConfirmButton")->isVisible());
  EXPECT_FALSE(overlays.overlay()->pollTimerRunning()) << "no trade number: no polling";

  // No settle here: the mark, the ring and the buttons must switch through their bindings as soon
  // as the step changes.
  overlays.updatePaymentWaitingStep(panel_api::PaymentStep::paymentSuccess);
  EXPECT_TRUE(visualChild(root, "successMark")->isVisible());
  EXPECT_FALSE(visualChild(root, "stepProgress")->isVisible());
  EXPECT_TRUE(visualChild(root, "successConfirmButton")->isVisible());

  overlays.hidePaymentWaiting();
  test::settle(50);
  EXPECT_FALSE(root->isVisible());
  // A null result means that the overlay's view is gone from the tree, not merely hidden.
  EXPECT_FALSE(visualChild(root, "paymentWaitingOverlay"));
  EXPECT_EQ(closes, 0);
  // The layer is a local of this test and dies before TearDown runs, so leaving the reset to
  // TearDown would keep a view whose model no longer exists.
  result.object.reset();  // the view before the layer
}

// Turns the dialog's typed task into a void one that can run detached. It writes through the
// pointer when the dialog closes, so both arguments must live until then; a dismissed dialog
// writes nullopt.
QCoro::Task<void> ask(ui::RootNavigatorState* navigator, std::optional<QVariant>* answer) {
  auto asking = navigator->pushDialog(panel_api::paymentCancelConfirmContent(), true);
  *answer = co_await std::move(asking);
}

TEST_F(PaymentQmlTest, EscapeClosesTheOverlaysDialogFirstAndTheOverlayStays) {
  state::Container container;
  VirtualClock clock{QDateTime::currentDateTimeUtc()};
  PaymentOverlayLayer layer;
  panel_api::PaymentWaitingManager overlays(container, clock, layer);
  QQuickItem* root =
      load(paymentView("PaymentWaitingLayer"), {{"model", QVariant::fromValue<QObject*>(&layer)}});
  ASSERT_TRUE(root);
  drawn(root, {900, 680});
  root->setSize({900, 680});
  overlays.showPaymentWaiting(nullptr, {}, {}, std::nullopt);
  overlays.updatePaymentWaitingStep(panel_api::PaymentStep::waitingPayment);
  // Key events go to the item with active focus, so the window has to ask for activation before
  // Escape is sent.
  window->requestActivate();
  test::settle(50);
  // This navigator belongs to the overlay, so the question is stacked inside the overlay's view
  // and not on a navigator outside it.
  ui::RootNavigatorState& own = layer.overlay()->host().navigator();
  // The starting value is neither empty nor a real answer, so finding nullopt later proves that
  // the dialog ended and wrote it.
  std::optional<QVariant> answer = QVariant(QStringLiteral("unanswered"));
  startDetached(ask(&own, &answer));
  test::settle(50);
  ASSERT_TRUE(own.open());
  QQuickItem* dialogView = visualChild(root, "cancelTitle");
  ASSERT_TRUE(dialogView) << "the question shows inside the overlay";

  // The first Escape is used up by the open question: the dialog closes with no answer and the
  // overlay beneath it stays.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  test::settle(50);
  EXPECT_FALSE(own.open());
  EXPECT_EQ(answer, std::nullopt) << "dismissed: no answer";
  EXPECT_TRUE(overlays.isShowing());

  // Nothing stacked: the key goes on and the overlay stays.
  QTest::keyClick(window.get(), Qt::Key_Escape);
  test::settle(50);
  EXPECT_TRUE(overlays.isShowing());
  overlays.hidePaymentWaiting();
  test::settle(50);
  result.object.reset();
}

}  // namespace
}  // namespace vusk::screens::account
