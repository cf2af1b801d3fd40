#pragma once

// The payment-waiting overlay's view side: the layer above every route that shows the one
// overlay the payment flows keep, and the overlay's view-model (its step's title, text,
// colour and icon, the buttons of the step, the dialogs above it on its own navigator). The
// waiting itself, the status checks and the polling are the overlay state's; this side only
// tells it when its view is built, when the app is back in the foreground and which button
// was pressed.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_waiting.h"

class QQuickWindow;

namespace vusk::screens::account {

class OverlayNavigatorHost;

struct PaymentStepLook {
  QString title;
  QString description;
  QColor color;  // invalid: the skin's accent colour
  QString icon;  // a stock icon name
};
PaymentStepLook paymentStepLook(panel_api::PaymentStep step);

class PaymentWaitingOverlayModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the payment overlay layer")
  Q_PROPERTY(int stepIndex READ stepIndex NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString description READ description NOTIFY changed)
  Q_PROPERTY(QColor stepColor READ stepColor NOTIFY changed)
  Q_PROPERTY(bool accentStep READ accentStep NOTIFY changed)
  Q_PROPERTY(QString icon READ icon NOTIFY changed)
  Q_PROPERTY(bool succeeded READ succeeded NOTIFY changed)
  Q_PROPERTY(bool waitingForPayment READ waitingForPayment NOTIFY changed)
  Q_PROPERTY(bool paidEnabled READ paidEnabled NOTIFY changed)
  Q_PROPERTY(bool offersLink READ offersLink NOTIFY changed)
  Q_PROPERTY(QString openLinkLabel READ openLinkLabel CONSTANT)
  Q_PROPERTY(QString copyLinkLabel READ copyLinkLabel CONSTANT)
  Q_PROPERTY(QString cancelLabel READ cancelLabel CONSTANT)
  Q_PROPERTY(QString paidLabel READ paidLabel CONSTANT)
  Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
  Q_PROPERTY(QObject* navigatorHost READ navigatorHost CONSTANT)
 public:
  // `fallback` takes the cancel confirmation when the overlay has gone by then; it outlives
  // the model.
  PaymentWaitingOverlayModel(std::shared_ptr<panel_api::PaymentWaitingOverlayState> state,
                             panel_api::PaymentContext& fallback, QObject* parent = nullptr);
  ~PaymentWaitingOverlayModel() override;

  panel_api::PaymentWaitingOverlayState& state() const { return *state_; }
  OverlayNavigatorHost& host() const { return *host_; }

  int stepIndex() const;
  QString title() const;
  QString description() const;
  QColor stepColor() const;
  bool accentStep() const;
  QString icon() const;
  bool succeeded() const;
  bool waitingForPayment() const;
  bool paidEnabled() const;
  // While waiting for a payment page's payment: the page can be opened or copied again.
  bool offersLink() const;
  QString openLinkLabel() const;
  QString copyLinkLabel() const;
  QString cancelLabel() const;
  QString paidLabel() const;
  QString confirmLabel() const;
  QObject* navigatorHost() const;

  // The view has been built: the overlay starts (its pending step, its polling).
  Q_INVOKABLE void viewReady();
  // "I've Paid", "Cancel Payment" and, at the success step, "Confirm".
  Q_INVOKABLE void paid();
  Q_INVOKABLE void cancel();
  Q_INVOKABLE void confirm();
  Q_INVOKABLE void openLink();
  Q_INVOKABLE void copyLink();
  // The application's state moved; back to active means back in the foreground.
  void onApplicationStateChanged(Qt::ApplicationState state);

 signals:
  void changed();

 private:
  std::shared_ptr<panel_api::PaymentWaitingOverlayState> state_;
  panel_api::PaymentContext& fallback_;
  std::unique_ptr<OverlayNavigatorHost> host_;
  Qt::ApplicationState appState_ = Qt::ApplicationActive;
};

// The root overlay that hosts the overlay's view: `overlay` is the shown overlay's view-model
// (none while none shows); the view builds it and calls viewReady.
class PaymentOverlayLayer : public QObject, public panel_api::PaymentOverlayHost {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the composition")
  Q_PROPERTY(QObject* overlay READ overlayObject NOTIFY overlayChanged)
 public:
  explicit PaymentOverlayLayer(QObject* parent = nullptr);
  ~PaymentOverlayLayer() override;

  // The window the view draws in (frames are counted there); none: a frame is a loop turn.
  void setWindow(QQuickWindow* window);

  void insertOverlay(std::shared_ptr<panel_api::PaymentWaitingOverlayState> overlay) override;
  void removeOverlay(panel_api::PaymentWaitingOverlayState& overlay) override;
  QCoro::Task<void> endOfFrame() override;

  PaymentWaitingOverlayModel* overlay() const { return shown_; }
  QObject* overlayObject() const;

 signals:
  void overlayChanged();

 private:
  // The cancel confirmation's place when the overlay is gone: the app's root navigator.
  class RootContext final : public panel_api::PaymentContext {
   public:
    bool isMounted() const override { return true; }
    RootNavigator* navigator() override { return GlobalNavigator::instance().current(); }
  };

  PaymentWaitingOverlayModel* take();
  static void release(PaymentWaitingOverlayModel* gone);

  RootContext rootContext_;
  QPointer<QQuickWindow> window_;
  QPointer<PaymentWaitingOverlayModel> shown_;
};

}  // namespace vusk::screens::account
