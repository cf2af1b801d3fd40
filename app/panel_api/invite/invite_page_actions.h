#pragma once

// The actions behind the invite pages: the page's refresh (with its pulse), the generate-code
// button, the transfer-to-wallet dialog and the withdraw sheet with its list of methods. They
// check what the user typed, call the InviteNotifier, close their dialog or sheet 1.5 s after
// a success and show the toasts. What a dialog or sheet asks of its view is the small
// interface below, so every action runs without a screen.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/domain_entities.h"
#include "panel_api/user_centre/list_pages.h"

namespace vusk::panel_api {

// A dialog or sheet of the invite pages as its actions see it.
class InviteOverlayView {
 public:
  virtual ~InviteOverlayView() = default;
  // Still part of the shown screens (a closing dialog stays so until it has gone).
  virtual bool isMounted() const = 0;
  // Its navigator can go back, so closing it pops this dialog and nothing else.
  virtual bool canGoBack() const = 0;
  // Pops the dialog or sheet.
  virtual void close() = 0;
};

// How long a dialog or sheet shows its success before it closes.
inline constexpr Millis kInviteSuccessView{1500};

// The invite page: its refresh and the generate-code button.
class InvitePageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(double refreshPulse READ refreshPulse NOTIFY refreshPulseChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
 public:
  InvitePageModel(state::Container& container, Clock& clock, QObject* parent = nullptr);

  double refreshPulse() const { return pulse_.value(); }
  RefreshPulse& pulse() { return pulse_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  // Pull to refresh (toast on failure).
  Q_INVOKABLE void refresh();
  Q_INVOKABLE void generateCode();

  // Reloads everything. When it fails on a page that showed an overview and `toastOnFailure`
  // is set, `refreshFailedShowingCached` is shown; the pulse finishes while the page is shown.
  QCoro::Task<void> refreshNow(bool toastOnFailure = true);
  // A new invite code; without one the error toast with the reason.
  QCoro::Task<std::optional<DomainInviteCode>> generateCodeNow();

 signals:
  void refreshPulseChanged();
  void shownChanged();

 private:
  QPointer<state::Container> container_;
  RefreshPulse pulse_;
  bool shown_ = true;
};

// The transfer-to-wallet dialog.
class TransferDialogModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountTextChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool succeeded READ succeeded NOTIFY succeededChanged)
  Q_PROPERTY(double maximum READ maximum CONSTANT)
 public:
  // `maximum`: the transferable amount (currency units). `view` outlives the model.
  TransferDialogModel(state::Container& container, Clock& clock, InviteOverlayView& view,
                      double maximum, QObject* parent = nullptr);

  QString amountText() const { return amountText_; }
  void setAmountText(const QString& text);
  bool busy() const { return busy_; }
  bool succeeded() const { return succeeded_; }
  double maximum() const { return maximum_; }

  Q_INVOKABLE void submit();
  // Checks the amount (filled, a positive finite number, at most the maximum), then moves it.
  QCoro::Task<void> submitNow();

 signals:
  void amountTextChanged();
  void busyChanged();
  void succeededChanged();

 private:
  void setBusy(bool busy);
  void setSucceeded(bool succeeded);

  QPointer<state::Container> container_;
  Clock& clock_;
  InviteOverlayView& view_;
  double maximum_;
  QString amountText_;
  bool busy_ = false;
  bool succeeded_ = false;
};

// The methods the withdraw sheet starts with.
QStringList defaultWithdrawMethods();
// The panel's withdraw methods from "/user/comm/config" (entries as texts, blanks dropped; an
// empty list when it names none). Fails when the SDK is not initialised or the request fails.
QCoro::Task<QStringList> fetchWithdrawMethods(state::Container& container);

// The withdraw sheet.
class WithdrawSheetModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QStringList methods READ methods NOTIFY methodsChanged)
  Q_PROPERTY(QString selectedMethod READ selectedMethod WRITE setSelectedMethod NOTIFY
                 selectedMethodChanged)
  Q_PROPERTY(QString accountText READ accountText WRITE setAccountText NOTIFY accountTextChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool succeeded READ succeeded NOTIFY succeededChanged)
  // The overview's available commission when the sheet was made (currency units).
  Q_PROPERTY(double available READ available CONSTANT)
 public:
  WithdrawSheetModel(state::Container& container, Clock& clock, InviteOverlayView& view,
                     QObject* parent = nullptr);

  QStringList methods() const { return methods_; }
  // Empty: none selected.
  QString selectedMethod() const { return selectedMethod_; }
  void setSelectedMethod(const QString& method);
  QString accountText() const { return accountText_; }
  void setAccountText(const QString& text);
  bool busy() const { return busy_; }
  bool succeeded() const { return succeeded_; }
  double available() const { return available_; }
  // How a method is shown ("支付宝" as `withdrawAlipay`, the others as they are).
  Q_INVOKABLE QString methodLabel(const QString& method) const;

  // When the sheet opens: the panel's methods replace the list when it names any (a selection
  // not among them is cleared); any failure keeps the list silently.
  Q_INVOKABLE void loadMethods();
  QCoro::Task<void> loadMethodsNow();
  Q_INVOKABLE void submit();
  // Checks the method and the account, then files the withdrawal.
  QCoro::Task<void> submitNow();

 signals:
  void methodsChanged();
  void selectedMethodChanged();
  void accountTextChanged();
  void busyChanged();
  void succeededChanged();

 private:
  void setBusy(bool busy);
  void setSucceeded(bool succeeded);

  QPointer<state::Container> container_;
  Clock& clock_;
  InviteOverlayView& view_;
  double available_ = 0;
  bool succeeded_ = false;
  QStringList methods_;
  QString selectedMethod_;
  QString accountText_;
  bool busy_ = false;
};

}  // namespace vusk::panel_api
