/*
 * Serves the payment methods as list rows and keeps track of which one is selected. Methods and
 * amount are set at construction; the selected row is the state that changes afterwards. Fees and
 * acceptance are worked out by the payment method rules on each read, so nothing derived is
 * stored. A choice runs from select through canConfirm to confirm, which only emits a signal:
 * closing the dialog is left to whoever is connected.
 */
#include "screens/account/payment/payment_method_picker.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <algorithm>

#include "foundation/user_messages.h"
#include "screens/account/payment/payment_method_rules.h"

namespace vusk::screens::account {

PaymentMethodPickerModel::PaymentMethodPickerModel(std::vector<DomainPaymentMethod> methods,
                                                   double amount, QObject* parent)
    : QAbstractListModel(parent), methods_(std::move(methods)), amount_(amount) {}

PaymentMethodPickerModel* PaymentMethodPickerModel::fromDialogProperties(
    const QVariantMap& properties, QObject* parent) {
  std::vector<DomainPaymentMethod> methods;
  for (const QVariant& entry : properties.value(QStringLiteral("methods")).toList()) {
    // Each entry goes through JSON text to get from Qt's variants to the Json type that fromJson
    // reads. It is wrapped in a one-element list because a QJsonDocument holds only an object or
    // an array at the top; at(0) takes it out again.
    const QByteArray text =
        QJsonDocument::fromVariant(QVariantList{entry}).toJson(QJsonDocument::Compact);
    try {
      const Json parsed = Json::parse(text.toStdString());
      methods.push_back(fromJson<DomainPaymentMethod>(parsed.at(0)));
    } catch (...) {
      // A method that does not read back is left out rather than shown half-filled.
    }
  }
  // A missing "amount" reads as 0, which acceptsAmount lets through for every method, so each row
  // can then be selected.
  return new PaymentMethodPickerModel(
      std::move(methods), properties.value(QStringLiteral("amount")).toDouble(), parent);
}

int PaymentMethodPickerModel::rowCount(const QModelIndex& parent) const {
  // The list is flat: a valid parent is a row, and rows have no children.
  return parent.isValid() ? 0 : static_cast<int>(methods_.size());
}

QVariant PaymentMethodPickerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const DomainPaymentMethod& m = methods_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case NameRole:
      return QString::fromStdString(m.name);
    case IconUrlRole:
      // Trimming turns an address of blanks only into an empty string, the same value as no icon.
      return m.iconUrl ? QString::fromStdString(*m.iconUrl).trimmed() : QString();
    case SubtitleRole:
      return paymentMethodSubtitle(m, amount_);
    case AcceptedRole:
      return acceptsAmount(m, amount_);
    case SelectedRole:
      return index.row() == selected_;
    default:
      return {};
  }
}

QHash<int, QByteArray> PaymentMethodPickerModel::roleNames() const {
  return {{NameRole, "name"},
          {IconUrlRole, "iconUrl"},
          {SubtitleRole, "subtitle"},
          {AcceptedRole, "accepted"},
          {SelectedRole, "selected"}};
}

QString PaymentMethodPickerModel::title() const {
  return userMessage("xboardSelectPaymentMethod", "Select payment method");
}

bool PaymentMethodPickerModel::canConfirm() const {
  // The range test comes first because selected_ starts at -1 and must not index the vector.
  return selected_ >= 0 && selected_ < rowCount() &&
         acceptsAmount(methods_[static_cast<std::size_t>(selected_)], amount_);
}

bool PaymentMethodPickerModel::noMethodAccepts() const {
  // none_of is true for an empty list, so having no methods at all counts as none accepting.
  return std::none_of(methods_.begin(), methods_.end(),
                      [this](const DomainPaymentMethod& m) { return acceptsAmount(m, amount_); });
}

QString PaymentMethodPickerModel::noMethodText() const {
  return userMessage("noPaymentMethodForAmount",
                     "No payment method accepts this amount. Try another amount or contact "
                     "support.");
}

QString PaymentMethodPickerModel::cancelLabel() const { return userMessage("cancel", "Cancel"); }
QString PaymentMethodPickerModel::confirmLabel() const { return userMessage("confirm", "Confirm"); }

void PaymentMethodPickerModel::select(int index) {
  if (index < 0 || index >= rowCount() || index == selected_) return;
  if (!acceptsAmount(methods_[static_cast<std::size_t>(index)], amount_)) return;
  // Both the old and the new row need a refresh: moving from row 0 to row 2 reports row 0, then
  // row 2. selected_ changes before the signals, so views that read back at once get the new
  // state.
  const int before = selected_;
  selected_ = index;
  if (before >= 0) emit dataChanged(this->index(before), this->index(before), {SelectedRole});
  emit dataChanged(this->index(index), this->index(index), {SelectedRole});
  emit selectionChanged();
}

void PaymentMethodPickerModel::confirm() {
  // Checked again here, since QML can call this whatever state its button is in.
  if (canConfirm()) emit chosen(selected_);
}

void PaymentMethodPickerModel::cancel() { emit closeRequested(); }

}  // namespace vusk::screens::account
