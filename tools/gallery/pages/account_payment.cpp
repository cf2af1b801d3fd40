// The payment screens: the method picker where the root view shows it (with fees, and with
// every method refusing the amount), and the payment-waiting overlay waiting for a payment and
// with the QR payment sheet open above it on the overlay's own navigator.

#include <QUrl>
#include <memory>

#include "foundation/started_task.h"
#include "foundation/state/state_container.h"
#include "foundation/user_messages.h"
#include "gallery_registry.h"
#include "pages/all.h"
#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_waiting.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/payment/overlay_navigator_host.h"
#include "screens/account/payment/payment_dialogs.h"
#include "screens/account/payment/payment_waiting_overlay.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using screens::account::PaymentOverlayLayer;

// A method as the panel describes it: fee percentage, fixed fee in cents, accepted range.
DomainPaymentMethod method(std::int64_t id, std::string name, double percent, double fixedCents,
                           std::optional<double> lo = {}, std::optional<double> hi = {}) {
  DomainPaymentMethod m;
  m.id = id;
  m.name = std::move(name);
  m.feePercentage = percent;
  m.minAmount = lo;
  m.maxAmount = hi;
  m.metadata["handling_fee_fixed_cents"] = fixedCents;
  return m;
}

// With fees: one without, one by percentage, one by percentage and a fixed part, and one whose
// minimum the amount does not reach.
panel_api::PaymentMethodChoice feesChoice() {
  return {{method(1, "Alipay", 0, 0), method(2, "WeChat Pay", 1, 0),
           method(3, "Credit Card", 2.5, 30), method(4, "USDT (TRC20)", 0, 0, 50, 5000)},
          30.0};
}
// An amount above every method's range.
panel_api::PaymentMethodChoice refusedChoice() {
  return {{method(1, "Alipay", 0, 0, {}, 1000), method(2, "WeChat Pay", 1, 0, {}, 500),
           method(4, "USDT (TRC20)", 0, 0, 50, 1000)},
          1200.0};
}

QCoro::Task<void> showOn(ui::RootNavigatorState* navigator, DialogContent content) {
  // Ends with none when the navigator goes with the shot.
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

GalleryState pickerState(QString name, panel_api::PaymentMethodChoice (*choice)()) {
  return GalleryState{
      .name = std::move(name), .prepare = [choice](ShotContext& c) -> QCoro::Task<void> {
        auto* navigator = static_cast<ui::RootNavigatorState*>(c.model);
        startDetached(showOn(navigator, panel_api::paymentMethodPickerContent(choice())));
        co_return;
      }};
}

struct NoClipboard final : panel_api::ClipboardWriter {
  void setClipboardText(const QString&) override {}
};

// The overlay layer with a manager of its own (the overlay waits without an order, so nothing
// polls).
class GalleryOverlayLayer final : public PaymentOverlayLayer {
 public:
  explicit GalleryOverlayLayer(ShotContext& ctx)
      : manager_(std::make_unique<panel_api::PaymentWaitingManager>(container_, ctx.clock, *this)) {
    manager_->showPaymentWaiting(nullptr, {}, {}, std::nullopt);
    manager_->updatePaymentWaitingStep(panel_api::PaymentStep::waitingPayment);
  }
  ~GalleryOverlayLayer() override {
    manager_->hidePaymentWaiting();
    manager_.reset();
  }
  NoClipboard clipboard;
  std::unique_ptr<panel_api::PaymentSheet> sheet;

 private:
  state::Container container_;
  std::unique_ptr<panel_api::PaymentWaitingManager> manager_;
};

}  // namespace

void registerAccountPaymentPages(GalleryRegistry& registry) {
  screens::account::useAccountQmlTypes();
  registry.add({
      .id = QStringLiteral("payment-methods"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/DialogScene.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        auto navigator = std::make_unique<ui::RootNavigatorState>();
        screens::account::installPaymentDialogs(*navigator);
        return navigator;
      },
      .states = {pickerState(QStringLiteral("fees"), &feesChoice),
                 pickerState(QStringLiteral("refused-range"), &refusedChoice)},
      .modelProperty = QStringLiteral("navigator"),
      .properties =
          [](const ShotContext&) {
            return QVariantMap{
                {QStringLiteral("texts"),
                 QVariantMap{{QStringLiteral("page"), userMessage("xboardPlans", "Plans")}}}};
          },
  });

  GalleryState qrSheet{
      .name = QStringLiteral("qr-sheet"), .prepare = [](ShotContext& c) -> QCoro::Task<void> {
        auto* layer = static_cast<GalleryOverlayLayer*>(c.model);
        if (!layer->overlay()) co_return;
        layer->sheet = std::make_unique<panel_api::PaymentSheet>(
            QStringLiteral("https://qr.alipay.com/bax03112ABCDEFGH0123456789"), layer->clipboard);
        startDetached(showOn(&layer->overlay()->host().navigator(),
                             panel_api::qrPaymentDialogContent(*layer->sheet)));
        co_return;
      }};
  // Waiting for a payment page's payment: the page can be opened or copied again.
  GalleryState withLink{.name = QStringLiteral("waiting-link"),
                        .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                          auto* layer = static_cast<GalleryOverlayLayer*>(c.model);
                          if (layer->overlay())
                            layer->overlay()->state().setPaymentLink(
                                QStringLiteral("https://pay.example.test/order/T1000001"));
                          co_return;
                        }};
  registry.add({
      .id = QStringLiteral("payment-waiting"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/PaymentWaitingScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryOverlayLayer>(ctx);
      },
      .states = {GalleryState{.name = QStringLiteral("waiting")}, withLink, qrSheet},
      .properties =
          [](const ShotContext&) {
            return QVariantMap{{QStringLiteral("pageTitle"), userMessage("xboardPlans", "Plans")}};
          },
  });
}

}  // namespace vusk::gallery
