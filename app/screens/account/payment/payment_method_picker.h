#pragma once

// The payment method picker's view-model: one row per method in the given order, each with its
// fee and, when it refuses the amount, its accepted range; a refused method cannot be chosen.
// Nothing is selected at first; Confirm is offered only for a selected method that accepts the
// amount and answers that method's index in the list. Cancel answers nothing.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QString>
#include <QVariantMap>
#include <vector>

#include "models/domain_entities.h"

namespace vusk::screens::account {

class PaymentMethodPickerModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made from the picker dialog's content")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY selectionChanged)
  Q_PROPERTY(bool noMethodAccepts READ noMethodAccepts CONSTANT)
  Q_PROPERTY(QString noMethodText READ noMethodText CONSTANT)
  Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
 public:
  enum Role { NameRole = Qt::UserRole + 1, IconUrlRole, SubtitleRole, AcceptedRole, SelectedRole };

  PaymentMethodPickerModel(std::vector<DomainPaymentMethod> methods, double amount,
                           QObject* parent = nullptr);
  // From the picker dialog's content ("methods" as the methods' JSON forms, "amount").
  static PaymentMethodPickerModel* fromDialogProperties(const QVariantMap& properties,
                                                        QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  QString title() const;
  int selectedIndex() const { return selected_; }
  bool canConfirm() const;
  bool noMethodAccepts() const;
  QString noMethodText() const;
  QString cancelLabel() const;
  QString confirmLabel() const;
  const std::vector<DomainPaymentMethod>& methods() const { return methods_; }
  double amount() const { return amount_; }

  // Selects an accepted row; a refused row or an index outside the list does nothing.
  Q_INVOKABLE void select(int index);
  // Answers the selected method (chosen) when Confirm is offered.
  Q_INVOKABLE void confirm();
  // Closes without a method.
  Q_INVOKABLE void cancel();

 signals:
  void selectionChanged();
  void chosen(int index);
  void closeRequested();

 private:
  std::vector<DomainPaymentMethod> methods_;
  double amount_ = 0;
  int selected_ = -1;
};

}  // namespace vusk::screens::account
