#pragma once

// The signed-in account of the session fixture with the commerce parts wired: the payment
// notifier's container carries the virtual clock, the SDK wait over the fixture's SDK, the real
// account refresh after a payment, a counting user-details refresh, a recording clipboard and
// the payment-waiting manager over a host whose overlay builds at once (or at the next frame).
// Dialogs go to recording navigators that answer by dialog kind; a QR sheet stays open until it
// is closed. The browser is a recording shell opener.

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "account_session_fixture.h"
#include "foundation/gate.h"
#include "foundation/toasts.h"
#include "models/exceptions.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/commerce/page_states.h"
#include "panel_api/commerce/payment_notifier.h"
#include "panel_api/commerce/payment_state.h"
#include "panel_api/commerce/payment_waiting.h"
#include "panel_page_fakes.h"
#include "platform/shell.h"
#include "support/log_capture.h"

namespace vusk::panel_api {

using test_fakes::FixtureSdkReadiness;

// Completes on the next turn of the event loop.
inline QCoro::Task<void> nextLoopTurn() {
  auto gate = std::make_shared<Gate>();
  QMetaObject::invokeMethod(
      QCoreApplication::instance(), [gate] { gate->open(); }, Qt::QueuedConnection);
  co_await Gate::wait(gate);
}

// Runs the event loop until `task` ends, moving virtual time on by `step` only while `idle()`
// holds (no panel request of the test is out), so that requests answered in real time never
// see virtual time pass; the test fails after `maxVirtual` of virtual time.
template <class T>
T driveWhileIdle(QCoro::Task<T> task, VirtualClock& clock, std::function<bool()> idle,
                 Millis step = Millis(100), Millis maxVirtual = Millis(3'600'000)) {
  const Millis start = clock.monotonic();
  return test::detail::finish<T>(std::move(task), std::chrono::seconds(60), [&] {
    // 2 ms of real time for the panel's answers before virtual time moves again.
    QEventLoop pause;
    QTimer::singleShot(2, &pause, &QEventLoop::quit);
    pause.exec();
    if (clock.monotonic() - start >= maxVirtual) return false;
    if (idle()) clock.advance(step);
    return true;
  });
}

// Records every dialog and answers it by kind (none when no answer is set). A QR sheet stays
// open until its sheet closes.
class RecordingDialogs : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    if (content.kind == kQrPaymentDialogKind) {
      auto* sheet = qobject_cast<PaymentSheet*>(
          content.properties.value(QStringLiteral("sheet")).value<QObject*>());
      auto gate = std::make_shared<Gate>();
      if (sheet)
        QObject::connect(sheet, &PaymentSheet::closeRequested, sheet, [gate] { gate->open(); });
      ++openSheets;
      co_await Gate::wait(gate);
      --openSheets;
      co_return std::nullopt;
    }
    auto it = answers.find(content.kind);
    if (it == answers.end()) co_return std::nullopt;
    co_return it->second(content);
  }
  int count(const QString& kind) const {
    int n = 0;
    for (const auto& d : shown)
      if (d.kind == kind) ++n;
    return n;
  }
  void answer(const QString& kind, QVariant value) {
    answers[kind] = [value](const DialogContent&) { return std::optional<QVariant>(value); };
  }

  std::vector<DialogContent> shown;
  std::map<QString, std::function<std::optional<QVariant>(const DialogContent&)>> answers;
  int openSheets = 0;
};

class TestOverlayHost : public PaymentOverlayHost {
 public:
  void insertOverlay(std::shared_ptr<PaymentWaitingOverlayState> overlay) override {
    ++inserted;
    if (buildAtOnce)
      overlay->viewBuilt(&dialogs);
    else
      unbuilt.push_back(overlay);
  }
  void removeOverlay(PaymentWaitingOverlayState&) override { ++removed; }
  QCoro::Task<void> endOfFrame() override {
    ++frames;
    co_await nextLoopTurn();
    for (auto& o : std::exchange(unbuilt, {})) o->viewBuilt(&dialogs);
  }

  bool buildAtOnce = true;
  RecordingDialogs dialogs;  // the overlay's own navigator
  std::vector<std::shared_ptr<PaymentWaitingOverlayState>> unbuilt;
  int inserted = 0;
  int removed = 0;
  int frames = 0;
};

struct RecordingClipboard final : ClipboardWriter {
  void setClipboardText(const QString& text) override { copied.push_back(text); }
  QStringList copied;
};

// A paying page (or an order row) as the flows see it.
class TestPage : public CommercePageView {
 public:
  explicit TestPage(RootNavigator& navigator) : navigator_(navigator) {}
  bool isMounted() const override { return mounted; }
  RootNavigator* navigator() override { return mounted ? &navigator_ : nullptr; }
  bool isCurrentRoute() const override { return current; }
  void closePage(std::optional<bool> result) override { closed.push_back(result); }
  void popToFirstRoute() override { ++poppedToFirst; }
  void rebuild() override { ++rebuilds; }

  bool mounted = true;
  bool current = true;
  std::vector<std::optional<bool>> closed;
  int poppedToFirst = 0;
  int rebuilds = 0;

 private:
  RootNavigator& navigator_;
};

class PaymentTest : public AccountSessionTest {
 protected:
  void SetUp() override {
    AccountSessionTest::SetUp();
    wire();
    platform::setShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return browserWorks;
    });
    GlobalNavigator::instance().mount(&rootDialogs);
  }

  void TearDown() override {
    GlobalNavigator::instance().unmount(&rootDialogs);
    platform::setShellOpener({});
    unwire();
    AccountSessionTest::TearDown();
  }

  void wire() {
    sdkReady = std::make_unique<FixtureSdkReadiness>(sdk);
    payments = std::make_unique<AccountPaymentRefresh>(*refresh);
    overlays = std::make_unique<PaymentWaitingManager>(*container, clock, host);
    container->overrideValue<Clock*>(commerceClockProvider, &clock);
    container->overrideValue(commerceDepsProvider, CommerceDeps{.sdk = sdkReady.get(),
                                                                .payments = payments.get(),
                                                                .clipboard = &clipboard,
                                                                .overlays = overlays.get()});
    // The notifier's first load (it is signed in already) ends before a test begins.
    test::awaitTask(paymentNotifier(*container).startedWork().settled());
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    test::awaitTask(paymentNotifier(*container).startedWork().settled());
  }

  void unwire() {
    if (!overlays) return;
    overlays->hidePaymentWaiting();
    settlePayments();
    overlays.reset();
    closeOpenPaymentDialog();
  }

  // Lets the work the overlay manager started end (checks, success handlers), then the
  // account's background work.
  void settlePayments() {
    if (overlays) test::awaitTask(overlays->startedWork().settled());
    settle();
  }

  PaymentNotifier& notifierOfPayments() { return paymentNotifier(*container); }

  // A payment method of the stand-in panel with what paying with it answers.
  void addMethod(int id, const std::string& name, nlohmann::json checkout = nullptr) {
    nlohmann::json m = {{"id", id}, {"name", name}, {"payment", "Pay" + std::to_string(id)}};
    if (!checkout.is_null()) m["checkout"] = std::move(checkout);
    panel.addPaymentMethod(m);
  }
  // A pending order of the account, created `ageSeconds` ago.
  std::string addPendingOrder(std::int64_t totalCents = 1000, std::int64_t ageSeconds = 60,
                              int status = 0, const std::string& period = "month_price") {
    return panel.addOrder(kAccountEmail, {{"plan_id", 1},
                                          {"period", period},
                                          {"total_amount", totalCents},
                                          {"status", status},
                                          {"created_at", std::time(nullptr) - ageSeconds}});
  }

  std::unique_ptr<FixtureSdkReadiness> sdkReady;
  std::unique_ptr<AccountPaymentRefresh> payments;
  RecordingClipboard clipboard;
  TestOverlayHost host;
  std::unique_ptr<PaymentWaitingManager> overlays;
  RecordingDialogs rootDialogs;
  std::vector<std::string> opened;
  bool browserWorks = true;
};

}  // namespace vusk::panel_api
