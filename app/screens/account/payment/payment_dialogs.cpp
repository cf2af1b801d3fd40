/*
 * Registers a view and a model factory on a navigator for each of the payment flow's three dialog
 * kinds. A factory builds the view-model from the dialog's properties. For the picker and the
 * cancel confirmation it also connects the model's answer signal to finishShown, which hands the
 * answer to the navigator as the dialog's result. The QR sheet's model gets no such connection.
 */
#include "screens/account/payment/payment_dialogs.h"

#include <QPointer>

#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_waiting.h"
#include "screens/account/payment/payment_method_picker.h"
#include "screens/account/payment/payment_qr_code.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::account {

namespace {

QUrl accountView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/%1.qml").arg(QLatin1String(file)));
}

// Pops the dialog that shows `model` with `result`; nothing when another dialog is on top.
void finishShown(const QPointer<ui::RootNavigatorState>& navigator, QObject* model,
                 const QVariant& result) {
  // The guarded pointer turns null once the navigator is destroyed, so a late answer is dropped.
  if (!navigator) return;
  // The dialog on top is recognised by the object in its "model" property. An answer from a dialog
  // that is no longer on top does not match, and so cannot finish another dialog with the wrong
  // result.
  if (navigator->dialogProperties().value(QStringLiteral("model")).value<QObject*>() != model)
    return;
  navigator->finish(result);
}

}  // namespace

PaymentCancelConfirmModel::PaymentCancelConfirmModel(const QVariantMap& p, QObject* parent)
    : QObject(parent),
      title_(p.value(QStringLiteral("title")).toString()),
      content_(p.value(QStringLiteral("content")).toString()) {
  for (const QVariant& entry : p.value(QStringLiteral("actions")).toList()) {
    const QVariantMap action = entry.toMap();
    const QString label = action.value(QStringLiteral("label")).toString();
    // The labels are told apart by "result", not by their order in the list. A missing "result"
    // reads as false and fills the return label; if two actions share a result, the later label
    // wins.
    if (action.value(QStringLiteral("result")).toBool())
      continueLabel_ = label;
    else
      returnLabel_ = label;
  }
}

void PaymentCancelConfirmModel::answer(bool confirmed) { emit answered(confirmed); }

QUrl qrPaymentSheetView() { return accountView("QrPaymentSheet"); }
QUrl paymentMethodPickerView() { return accountView("PaymentMethodPicker"); }
QUrl paymentCancelConfirmView() { return accountView("PaymentCancelConfirmDialog"); }

void installPaymentDialogs(ui::RootNavigatorState& navigator) {
  // The lambdas below are stored in the navigator and copied into connections, so they hold this
  // guarded pointer instead of a bare reference that could outlive it.
  QPointer<ui::RootNavigatorState> shownOn(&navigator);

  navigator.setDialogView(panel_api::kQrPaymentDialogKind, qrPaymentSheetView());
  navigator.setDialogModelFactory(panel_api::kQrPaymentDialogKind,
                                  [](const QVariantMap& properties) -> QObject* {
                                    return new QrPaymentSheetModel(properties);
                                  });

  navigator.setDialogView(panel_api::kPaymentMethodPickerKind, paymentMethodPickerView());
  navigator.setDialogModelFactory(
      panel_api::kPaymentMethodPickerKind, [shownOn](const QVariantMap& properties) -> QObject* {
        auto* model = PaymentMethodPickerModel::fromDialogProperties(properties);
        // The model is also the connection's context object, so the connection, and the raw model
        // pointer captured in it, ends with the model.
        QObject::connect(model, &PaymentMethodPickerModel::chosen, model,
                         [shownOn, model](int index) { finishShown(shownOn, model, index); });
        return model;
      });

  navigator.setDialogView(panel_api::kPaymentCancelConfirmKind, paymentCancelConfirmView());
  navigator.setDialogModelFactory(
      panel_api::kPaymentCancelConfirmKind, [shownOn](const QVariantMap& properties) -> QObject* {
        auto* model = new PaymentCancelConfirmModel(properties);
        QObject::connect(model, &PaymentCancelConfirmModel::answered, model,
                         [shownOn, model](bool yes) { finishShown(shownOn, model, yes); });
        return model;
      });
}

}  // namespace vusk::screens::account
