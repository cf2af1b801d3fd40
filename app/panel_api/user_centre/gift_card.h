#pragma once

// The gift-card page: the code the user typed is redeemed at the panel, whose request differs
// by panel type. The panel's own message is shown as it is, for success and failure alike; a
// redemption the panel answered closes the page, a failed request keeps it open.

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/record.h"

namespace vusk::panel_api {

// The request of a redemption: path and body by the panel type exactly as configured ("v2board"
// and "xv2b" use the V2Board form, every other type, "V2board" too, the XBoard form).
struct GiftCardRequest {
  QString path;
  Json body;
};
GiftCardRequest giftCardRequest(const QString& panelType, const QString& code);
// The answer redeemed the card: its "data" is present and not false.
bool giftCardRedeemed(const Json& answer);

class GiftCardPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(bool shown READ shown WRITE setShown NOTIFY shownChanged)
 public:
  explicit GiftCardPageModel(state::Container& container, QObject* parent = nullptr);

  QString code() const { return code_; }
  void setCode(const QString& code);
  bool busy() const { return busy_; }
  bool shown() const { return shown_; }
  void setShown(bool shown);

  Q_INVOKABLE void redeem();
  // Never fails: every outcome ends in one toast.
  QCoro::Task<void> redeemNow();

 signals:
  void codeChanged();
  void busyChanged();
  void shownChanged();
  // The navigator goes back.
  void closeRequested();

 private:
  void setBusy(bool busy);

  QPointer<state::Container> container_;
  QString code_;
  bool busy_ = false;
  bool shown_ = true;
};

}  // namespace vusk::panel_api
