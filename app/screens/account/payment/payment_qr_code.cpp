/*
 * Encodes a payment text as a QR code, paints it, and backs the sheet shown around it. Setting the
 * item's text encodes it once into a matrix, and each paint renders that matrix at the item's
 * current size. The sheet's model works apart from the item: it takes its texts from the dialog's
 * properties and forwards copy and close to the PaymentSheet found there, if there is one.
 */
#include "screens/account/payment/payment_qr_code.h"

#include <qrencode.h>

#include <QPainter>
#include <algorithm>
#include <memory>

#include "panel_api/commerce/page_states.h"

namespace vusk::screens::account {

std::optional<QrMatrix> encodePaymentQr(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  if (bytes.isEmpty()) return std::nullopt;
  // The library allocates the code, so QRcode_free is the deleter and runs on every return path.
  // Version 0 lets the library pick the smallest symbol that fits the bytes.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(bytes.size()),
                        reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code || code->width <= 0) return std::nullopt;
  QrMatrix m;
  m.size = code->width;
  m.modules.resize(static_cast<std::size_t>(m.size) * static_cast<std::size_t>(m.size));
  // Each byte from the library carries several flags; only the lowest bit says whether the module
  // is dark.
  for (std::size_t i = 0; i < m.modules.size(); ++i) m.modules[i] = (code->data[i] & 1) != 0;
  return m;
}

QrPlacement qrPlacement(int size, int side, int margin) {
  if (size <= 0) return {};
  const int room = std::max(0, side - 2 * margin);
  // Modules are whole pixels, at least 1, and the remainder widens the border. With size 29, side
  // 220 and margin 10, room is 200, a module 6 pixels, and the origin (220 - 174) / 2 = 23.
  const int module = std::max(1, room / size);
  return {(side - module * size) / 2, module};
}

QImage renderQrImage(const QrMatrix& matrix, int side, int margin) {
  QImage image(side, side, QImage::Format_RGB32);
  image.fill(Qt::white);
  if (matrix.size <= 0) return image;
  const QrPlacement at = qrPlacement(matrix.size, side, margin);
  QPainter painter(&image);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (int y = 0; y < matrix.size; ++y)
    for (int x = 0; x < matrix.size; ++x)
      if (matrix.dark(x, y))
        painter.drawRect(at.origin + x * at.module, at.origin + y * at.module, at.module,
                         at.module);
  return image;
}

// ---- the painted item ----

PaymentQrCodeItem::PaymentQrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  // Opaque painting needs the whole item covered; the white fill also covers the strips outside
  // the centred square.
  setOpaquePainting(true);
  setFillColor(Qt::white);
}

void PaymentQrCodeItem::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // A text that cannot be encoded leaves no matrix, and paint then shows a plain white square. The
  // matrix is replaced before textChanged, so handlers find both in step.
  matrix_ = encodePaymentQr(text_);
  emit textChanged();
  update();
}

void PaymentQrCodeItem::paint(QPainter* painter) {
  const int side = static_cast<int>(std::min(width(), height()));
  if (side <= 0) return;
  // Margin as the 220-pixel picture has it, in proportion at other sizes.
  const int margin = side * kPaymentQrMargin / kPaymentQrSide;
  const QImage image = renderQrImage(matrix_.value_or(QrMatrix{}), side, margin);
  painter->drawImage(QPointF((width() - side) / 2, (height() - side) / 2), image);
}

// ---- the sheet ----

QrPaymentSheetModel::QrPaymentSheetModel(const QVariantMap& p, QObject* parent)
    : QObject(parent),
      title_(p.value(QStringLiteral("title")).toString()),
      hint_(p.value(QStringLiteral("hint")).toString()),
      copyLabel_(p.value(QStringLiteral("copyLabel")).toString()),
      closeLabel_(p.value(QStringLiteral("closeLabel")).toString()),
      data_(p.value(QStringLiteral("data")).toString()),
      sheet_(qobject_cast<panel_api::PaymentSheet*>(
          p.value(QStringLiteral("sheet")).value<QObject*>())) {
  // sheet_ is null when the property is absent or holds another type; copyLink then does nothing.
  if (sheet_)
    connect(sheet_, &panel_api::PaymentSheet::closeRequested, this,
            &QrPaymentSheetModel::closeRequested);
}

void QrPaymentSheetModel::copyLink() {
  if (sheet_) sheet_->copyLink();
}

// With an open sheet, the view hears closeRequested through the constructor's connection when the
// sheet emits it. A sheet that is already closed makes this call do nothing.
void QrPaymentSheetModel::close() {
  // The sheet's own close tells the flow; without one the dialog closes itself.
  if (sheet_ && sheet_->isOpen())
    sheet_->close();
  else if (!sheet_)
    emit closeRequested();
}

}  // namespace vusk::screens::account
