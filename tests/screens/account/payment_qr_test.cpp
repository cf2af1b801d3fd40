// The QR payment sheet: the payment text encoded at level M, drawn 220 pixels square with dark
// modules on white inside a white margin of at least 10 pixels; the picture read back module by
// module is the code of the text, and that code's data is the text again. The sheet's Copy
// link copies and stays open; closing a closed sheet does nothing.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>

#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_waiting.h"
#include "qr_reader.h"
#include "screens/account/payment/payment_clipboard.h"
#include "screens/account/payment/payment_dialogs.h"
#include "screens/account/payment/payment_qr_code.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/test_language.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {
namespace {

// The modules of a picture drawn by renderQrImage, read at each module's centre.
QrMatrix readBack(const QImage& image, int size) {
  // The size must be that of the drawn code, since the placement is worked out from it. With 21
  // modules in 220 pixels the first module is read at 15 + 4 = 19 and the last at 15 + 180 + 4 =
  // 199.
  const QrPlacement at = qrPlacement(size, image.width(), kPaymentQrMargin);
  QrMatrix m;
  m.size = size;
  m.modules.resize(static_cast<std::size_t>(size * size));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const QRgb px = image.pixel(at.origin + x * at.module + at.module / 2,
                                  at.origin + y * at.module + at.module / 2);
      m.modules[static_cast<std::size_t>(y * size + x)] = qGray(px) < 128;
    }
  return m;
}

// Asks for exact white, so even a slightly grey pixel smoothed into the margin fails.
bool whiteBorder(const QImage& image, int margin) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const bool inBorder =
          x < margin || y < margin || x >= image.width() - margin || y >= image.height() - margin;
      if (inBorder && image.pixel(x, y) != qRgb(255, 255, 255)) return false;
    }
  return true;
}

TEST(PaymentQrCode, PictureReadsBackToThePaymentText) {
  // The texts differ in length and alphabet. The last one is not ASCII and shows that the text
  // travels as UTF-8 bytes, since the reading is decoded with fromUtf8.
  const QString texts[] = {
      QStringLiteral("https://qr.alipay.com/bax01234ABCDEFGHIJ"),
      QStringLiteral("weixin://wxpay/bizpayurl?pr=Abc123"),
      // Long enough for a version with several blocks and version information.
      QStringLiteral("https://pay.example.com/checkout?trade_no=2027010112000012345&amount="
                     "19.99&sign=") +
          QString(70, QLatin1Char('f')),
      QStringLiteral("支付 ¥19.99"),
  };
  for (const QString& text : texts) {
    const std::optional<QrMatrix> code = encodePaymentQr(text);
    ASSERT_TRUE(code) << text.toStdString();
    const QImage image = renderQrImage(*code);
    ASSERT_EQ(image.size(), QSize(220, 220));
    EXPECT_TRUE(whiteBorder(image, kPaymentQrMargin)) << text.toStdString();
    const QrMatrix seen = readBack(image, code->size);
    // Stops here on a difference, because decoding a wrongly drawn code would only add errors that
    // follow from it.
    ASSERT_EQ(seen, *code) << text.toStdString();
    const test::QrReading reading = test::readQr(seen);
    EXPECT_EQ(reading.error, std::string()) << text.toStdString();
    EXPECT_EQ(reading.level, 'M');
    EXPECT_EQ(QString::fromUtf8(reading.data), text);
  }
}

TEST(PaymentQrCode, EmptyTextGivesNoCodeAndAWhiteSquare) {
  EXPECT_EQ(encodePaymentQr(QString()), std::nullopt);
  const QImage blank = renderQrImage(QrMatrix{});
  // A margin of 110 on a 220 pixel square leaves no inside, so this checks every pixel of the
  // picture.
  EXPECT_TRUE(whiteBorder(blank, 110));
  // Text beyond the largest version at level M.
  EXPECT_EQ(encodePaymentQr(QString(4000, QLatin1Char('x'))), std::nullopt);
}

TEST(PaymentQrCode, ModulesAreWholePixelsAndCentred) {
  // The drawing has 220 - 2 * 10 = 200 pixels for 21 modules, which makes 9 whole pixels each.
  // They cover 189, and of the 31 left over 15 go before the code.
  const QrPlacement small = qrPlacement(21);
  EXPECT_EQ(small.module, 9);  // 200 / 21
  EXPECT_EQ(small.origin, (220 - 9 * 21) / 2);
  // With 177 modules only one whole pixel fits each, and centring leaves (220 - 177) / 2 = 21
  // pixels in front, more than the margin asks for.
  const QrPlacement big = qrPlacement(177);
  EXPECT_EQ(big.module, 1);
  EXPECT_GE(big.origin, kPaymentQrMargin);
}

class RecordingClipboard final : public panel_api::ClipboardWriter {
 public:
  void setClipboardText(const QString& text) override { copied << text; }
  QStringList copied;
};

TEST(PaymentQrSheet, CopyKeepsTheSheetAndCloseEndsItOnce) {
  test::useTestLanguage("en");
  RecordingClipboard clipboard;
  test::ToastCapture toasts;
  // The test owns the sheet and deletes it at the end, because it is still asked for its state and
  // closed again after the dialog has gone.
  auto* sheet = new panel_api::PaymentSheet(QStringLiteral("https://qr.example/abc"), clipboard);
  ui::RootNavigatorState navigator;
  // Installed before the push, so that the sheet's content finds its view, qrPaymentSheetView().
  installPaymentDialogs(navigator);
  // The task is kept and not awaited yet: it ends only when the sheet closes, so waiting here
  // would never return.
  auto shown = navigator.pushDialog(panel_api::qrPaymentDialogContent(*sheet), true);
  ASSERT_EQ(navigator.dialogView(), qrPaymentSheetView());
  // The model is fetched the way the view gets it, from the dialog's properties under the name
  // "model".
  auto* model = qobject_cast<QrPaymentSheetModel*>(
      navigator.dialogProperties().value(QStringLiteral("model")).value<QObject*>());
  ASSERT_TRUE(model);
  EXPECT_EQ(model->title(), QStringLiteral("Scan to Pay"));
  EXPECT_EQ(model->data(), QStringLiteral("https://qr.example/abc"));
  EXPECT_EQ(model->copyLabel(), QStringLiteral("Copy link"));

  model->copyLink();
  EXPECT_EQ(clipboard.copied, QStringList{QStringLiteral("https://qr.example/abc")});
  EXPECT_EQ(toasts.texts(), QStringList{QStringLiteral("Copied to clipboard")});
  EXPECT_TRUE(navigator.open()) << "the sheet stays after a copy";

  QSignalSpy closes(sheet, &panel_api::PaymentSheet::closeRequested);
  // One call on the model has to close both ends: the navigator's dialog and the sheet itself,
  // with a single closeRequested.
  model->close();
  EXPECT_FALSE(navigator.open());
  EXPECT_FALSE(sheet->isOpen());
  EXPECT_EQ(closes.count(), 1);
  sheet->close();
  EXPECT_EQ(closes.count(), 1) << "a closed sheet stays closed";
  // The sheet was closed without an answer, so the task that was pushed ends with nullopt.
  EXPECT_EQ(test::awaitTask(std::move(shown)), std::nullopt);
  delete sheet;
  test::resetTestLanguage();
}

TEST(PaymentQrSheet, CopyLinkReachesTheSystemClipboard) {
  // This is the writer that reaches Qt's own clipboard, so the test needs a running
  // QGuiApplication.
  SystemClipboardWriter clipboard;
  panel_api::PaymentSheet sheet(QStringLiteral("alipays://platformapi/startapp?x=1"), clipboard);
  test::ToastCapture toasts;
  sheet.copyLink();
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("alipays://platformapi/startapp?x=1"));
  EXPECT_EQ(toasts.toasts.size(), 1u);
  EXPECT_TRUE(sheet.isOpen());
}

}  // namespace
}  // namespace vusk::screens::account
