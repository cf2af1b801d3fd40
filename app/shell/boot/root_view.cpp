#include "shell/boot/root_view.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickWindow>
#include <QTimer>

#include "panel_api/account/account_notifier.h"
#include "panel_api/account/account_store.h"
#include "screens/account/account_qml_types.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/nodes/page/nodes_qml_types.h"
#include "screens/support/tickets/ticket_qml_types.h"
#include "shell/boot/boot_log.h"
#include "shell/boot/startup.h"
#include "ui_kit/motion/window_frames.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::shell {

namespace {
std::unique_ptr<RootView>& viewSlot() {
  static std::unique_ptr<RootView> slot;
  return slot;
}

QCoro::Task<void> runAndMark(QPointer<RootAppState> state, BootSequenceParts parts,
                             std::shared_ptr<bool> done, std::function<void()> onBooted) {
  co_await runBootSequence(state, std::move(parts));
  *done = true;
  if (state && state->ready() && onBooted) onBooted();
}
}  // namespace

QUrl rootAppUrl() { return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/RootApp.qml")); }

BootSplashColors bootSplashColors(const std::optional<QColor>& buildBrandColor) {
  BootSplashColors c;
  auto hex = [](const QColor& color) { return color.name(QColor::HexRgb).toUpper(); };
  if (buildBrandColor) {
    c.gradient = {hex(*buildBrandColor), hex(*buildBrandColor)};
    c.foreground = hex(QColor::fromRgba(ui::foregroundForAccent(buildBrandColor->rgba())));
    c.glow = false;
    return c;
  }
  const QColor accent(0x25, 0x63, 0xEB);
  const QColor secondary = QColor::fromRgba(ui::secondaryTone(accent.rgba()));
  c.gradient = {hex(accent), hex(secondary), QStringLiteral("#0B1120")};
  c.foreground = hex(QColor::fromRgba(ui::foregroundForAccent(secondary.rgba())));
  c.glow = true;
  return c;
}

RootView::RootView(Inputs inputs)
    : container_(std::make_unique<state::Container>()),
      state_(std::make_unique<RootAppState>()),
      engine_(std::make_unique<QQmlEngine>()) {
  // The app's QML modules (the UI kit's controls among them) are resources under their URI.
  engine_->addImportPath(QStringLiteral("qrc:/"));
  // The routed screens' QML modules.
  screens::home::useHomeQmlTypes();
  screens::nodes::useNodesQmlTypes();
  screens::account::useAccountQmlTypes();
  // The ticket pages' picture loader.
  screens::support::useTicketQmlTypes();
  bootLog(QStringLiteral("main:qml-engine-created"));
  container_->overrideValue(panel_api::hasStoredTokenHolder, inputs.hasTokenAtStart);
  container_->overrideValue(panel_api::storageProvider,
                            std::shared_ptr<panel_api::AccountStorage>(
                                std::make_shared<panel_api::SharedPrefsStorage>(inputs.prefs)));
  // Errors the QML engine reports while the view runs are the toolkit's framework errors.
  QObject::connect(engine_.get(), &QQmlEngine::warnings, [](const QList<QQmlError>& warnings) {
    const FrameworkErrorHook& hook = frameworkErrorHook();
    if (!hook) return;
    for (const QQmlError& w : warnings) {
      FrameworkErrorDetails details;
      details.errorText = w.toString();
      details.library = QStringLiteral("qml");
      details.context = QStringLiteral("while running the root view");
      hook(details);
    }
  });
  QVariantList stops;
  for (const QString& s : inputs.colors.gradient) stops << s;
  QQmlComponent component(engine_.get(), rootAppUrl());
  if (component.isError()) {
    for (const auto& e : component.errors()) errors_ << e.toString();
    return;
  }
  bootLog(QStringLiteral("main:root-qml-compiled"));
  QObject* object = component.createWithInitialProperties(
      {{QStringLiteral("bootState"), QVariant::fromValue<QObject*>(state_.get())},
       {QStringLiteral("gradientColors"), stops},
       {QStringLiteral("foregroundColor"), QColor(inputs.colors.foreground)},
       {QStringLiteral("showGlow"), inputs.colors.glow}});
  if (!object)
    for (const auto& e : component.errors()) errors_ << e.toString();
  else
    bootLog(QStringLiteral("main:root-qml-created"));
  root_.reset(object);
  // The window's frames paced to its display from its first frame on, whatever asks for them.
  ui::WindowFrames::of(window());
}

RootView::~RootView() {
  root_.reset();
  engine_.reset();
}

bool RootView::start(BootSequenceParts parts) {
  if (!root_) return false;
  // The sequence starts once the view is in place, on the event loop's next turn.
  QTimer::singleShot(0, state_.get(),
                     [state = QPointer<RootAppState>(state_.get()), parts = std::move(parts),
                      done = bootDone_, booted = onBooted_]() mutable {
                       auto running = runAndMark(state, std::move(parts), done, std::move(booted));
                     });
  return true;
}

void RootView::showApplicationView(QObject* router, QObject* viewModel) {
  if (!root_) return;
  root_->setProperty("router", QVariant::fromValue(router));
  root_->setProperty("appViewModel", QVariant::fromValue(viewModel));
}

void RootView::setScreenModels(QObject* homePage, QObject* mainShell) {
  if (!root_) return;
  root_->setProperty("homePageModel", QVariant::fromValue(homePage));
  root_->setProperty("mainShellModel", QVariant::fromValue(mainShell));
}

void RootView::setSignInPages(QObject* pages) {
  if (!root_) return;
  root_->setProperty("signInPages", QVariant::fromValue(pages));
}

void RootView::setDocsPage(QObject* page) {
  if (!root_) return;
  root_->setProperty("docsPageModel", QVariant::fromValue(page));
}

void RootView::setAccountModels(const AccountViewModels& models) {
  if (!root_) return;
  root_->setProperty("paymentLayer", QVariant::fromValue(models.paymentLayer));
  root_->setProperty("shellPages", QVariant::fromValue(models.pages));
  root_->setProperty("plansPageModel", QVariant::fromValue(models.plansPage));
  root_->setProperty("logsRouteModel", QVariant::fromValue(models.logsRoute));
  root_->setProperty("logsPageModel", QVariant::fromValue(models.logsPage));
  root_->setProperty("minePageModel", QVariant::fromValue(models.minePage));
}

void RootView::setDnsTools(QObject* tools) {
  if (!root_) return;
  root_->setProperty("dnsTools", QVariant::fromValue(tools));
}

void RootView::setWindowChrome(QObject* frameModel, QObject* textModel) {
  if (!root_) return;
  root_->setProperty("frameModel", QVariant::fromValue(frameModel));
  root_->setProperty("textModel", QVariant::fromValue(textModel));
  if (QQuickWindow* w = window(); w && frameModel && textModel)
    w->setFlags(w->flags() | Qt::FramelessWindowHint);
}

QQuickWindow* RootView::window() const { return qobject_cast<QQuickWindow*>(root_.get()); }

RootView* rootView() { return viewSlot().get(); }
void setRootView(std::unique_ptr<RootView> view) { viewSlot() = std::move(view); }

}  // namespace vusk::shell
