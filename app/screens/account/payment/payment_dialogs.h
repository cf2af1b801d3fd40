#pragma once

// The payment flow's dialogs as a navigator shows them: the QR payment sheet, the payment
// method picker and the orange confirmation before a waited order is cancelled. Each kind gets
// its view and a view-model built from the dialog's content; answers go back through the
// navigator that shows the dialog.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::account {

// The cancel confirmation of the payment-waiting overlay: "Return" answers false, "Continue
// Cancel" true; a dismissal answers nothing.
class PaymentCancelConfirmModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made from the cancel confirmation's content")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString content READ content CONSTANT)
  Q_PROPERTY(QString returnLabel READ returnLabel CONSTANT)
  Q_PROPERTY(QString continueLabel READ continueLabel CONSTANT)
 public:
  // The content's "title", "content" and "actions" (two {"label", "result"} maps).
  explicit PaymentCancelConfirmModel(const QVariantMap& properties, QObject* parent = nullptr);
  QString title() const { return title_; }
  QString content() const { return content_; }
  QString returnLabel() const { return returnLabel_; }
  QString continueLabel() const { return continueLabel_; }
  Q_INVOKABLE void answer(bool confirmed);

 signals:
  void answered(bool confirmed);

 private:
  QString title_, content_, returnLabel_, continueLabel_;
};

QUrl qrPaymentSheetView();
QUrl paymentMethodPickerView();
QUrl paymentCancelConfirmView();

// Gives `navigator` the three kinds' views and view-models.
void installPaymentDialogs(ui::RootNavigatorState& navigator);

}  // namespace vusk::screens::account
