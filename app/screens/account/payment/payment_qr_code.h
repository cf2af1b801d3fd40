#pragma once

// The QR code of the payment sheet: the payment text encoded at error-correction level M (a
// code that still reads on a screen with glare or a smudge, without growing as large as H
// makes it), drawn as dark modules on white inside a white margin.

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace vusk::panel_api {
class PaymentSheet;
}

namespace vusk::screens::account {

// The modules of a QR code, row by row (true: dark).
struct QrMatrix {
  int size = 0;
  std::vector<bool> modules;
  bool dark(int x, int y) const { return modules[static_cast<std::size_t>(y * size + x)]; }
  bool operator==(const QrMatrix&) const = default;
};

// The text as 8-bit data at level M in the smallest version that holds it; none for an empty
// text or one too long for any version.
std::optional<QrMatrix> encodePaymentQr(const QString& text);

inline constexpr int kPaymentQrSide = 220;
inline constexpr int kPaymentQrMargin = 10;

// The code on a white square of `side` pixels: whole-pixel modules, centred, at least `margin`
// white pixels on every side. An empty matrix gives a white square.
QImage renderQrImage(const QrMatrix& matrix, int side = kPaymentQrSide,
                     int margin = kPaymentQrMargin);
// The pixel square a matrix of `size` modules takes in a picture of `side` with `margin`: its
// left/top edge and the module's width in pixels.
struct QrPlacement {
  int origin = 0;
  int module = 0;
};
QrPlacement qrPlacement(int size, int side = kPaymentQrSide, int margin = kPaymentQrMargin);

// Paints the QR code of `text` over its whole (square) area.
class PaymentQrCodeItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(bool valid READ valid NOTIFY textChanged)
 public:
  explicit PaymentQrCodeItem(QQuickItem* parent = nullptr);
  QString text() const { return text_; }
  void setText(const QString& text);
  bool valid() const { return matrix_.has_value(); }
  void paint(QPainter* painter) override;

 signals:
  void textChanged();

 private:
  QString text_;
  std::optional<QrMatrix> matrix_;
};

// The QR payment sheet's view-model over the flow's open sheet: the texts of the dialog's
// content, Copy link (the sheet copies and says so; it stays open) and Close.
class QrPaymentSheetModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made from the QR sheet dialog's content")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QString copyLabel READ copyLabel CONSTANT)
  Q_PROPERTY(QString closeLabel READ closeLabel CONSTANT)
  Q_PROPERTY(QString data READ data CONSTANT)
 public:
  // The content's "title", "hint", "copyLabel", "closeLabel", "data" and "sheet".
  explicit QrPaymentSheetModel(const QVariantMap& properties, QObject* parent = nullptr);

  QString title() const { return title_; }
  QString hint() const { return hint_; }
  QString copyLabel() const { return copyLabel_; }
  QString closeLabel() const { return closeLabel_; }
  QString data() const { return data_; }

  Q_INVOKABLE void copyLink();
  Q_INVOKABLE void close();

 signals:
  void closeRequested();

 private:
  QString title_, hint_, copyLabel_, closeLabel_, data_;
  QPointer<panel_api::PaymentSheet> sheet_;
};

}  // namespace vusk::screens::account
