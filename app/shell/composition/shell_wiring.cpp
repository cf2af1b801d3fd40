/*
 * Binds the overlays, window control, lifecycle hooks and core event listener to a loaded Quick
 * window. Construction checks the root first, since the steps after it need its window and its
 * engine. The destructor takes the parts down by hand, in an order that lets users go before what
 * they point to. It ends the listener and the overlays through dispose(), which the owner may
 * already have called.
 */
#include "shell/composition/shell_wiring.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <stdexcept>

#include "core/app_controller.h"
#include "shell/composition/app_routing_binding.h"
#include "shell/composition/lifecycle_hooks.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::shell {

QQuickItem* overlaySlotOf(QObject& root) {
  if (auto* slot = root.findChild<QQuickItem*>(QStringLiteral("overlaySlot"))) return slot;
  if (auto* window = qobject_cast<QQuickWindow*>(&root)) return window->contentItem();
  // Null when the root is neither a window nor an item; the constructor rules that out before it
  // dereferences the result.
  return qobject_cast<QQuickItem*>(&root);
}

ShellWiring::ShellWiring(ShellWiringParts parts) : parts_(parts) {
  auto* window = qobject_cast<QQuickWindow*>(&parts_.root);
  // qmlEngine gives null for an object that no QML engine created.
  QQmlEngine* engine = qmlEngine(&parts_.root);
  if (!window || !engine)
    throw std::invalid_argument("ShellWiring: the root is not a loaded Quick window");

  overlays_ = std::make_unique<RootOverlays>(parts_.clock);
  QStringList errors;
  overlayItem_ = attachRootOverlays(*engine, *overlaySlotOf(parts_.root), *overlays_, &errors);
  if (!overlayItem_)
    throw std::runtime_error("ShellWiring: " + errors.join(QLatin1Char('\n')).toStdString());
  // The application view leaves Escape to an open dialog.
  parts_.root.setProperty("rootNavigator", QVariant::fromValue<QObject*>(&overlays_->navigator()));

  window_ = std::make_unique<MainWindowBinding>(*window, parts_.windowManager);
  frames_ = std::make_unique<ui::QuickAfterFrameHook>(*window);
  // A page that searches or selects holds back navigation through the app's state.
  ui::setBackBlockContext(ui::ScreenContext{&parts_.container, &parts_.clock, frames_.get()});
  bindLifecycleHooks(parts_.lifecycle, {parts_.prefs, parts_.container, GlobalNavigator::instance(),
                                        parts_.crashScope});
  coreEvents_ = std::make_unique<ShellCoreEventListener>(parts_.controller.coreLogHandler());
}

ShellWiring::~ShellWiring() {
  dispose();
  // The context holds a raw pointer to frames_, so it is cleared before that hook is destroyed.
  ui::setBackBlockContext(std::nullopt);
  frames_.reset();
  window_.reset();
  // The view reads the overlays: it goes before them.
  delete overlayItem_.data();
  overlays_.reset();
}

void ShellWiring::bindSettingsHooks(SettingsActionHooks& hooks) {
  bindSettingsActionHooks(hooks, {parts_.prefs, parts_.container, parts_.lifecycle, *overlays_,
                                  parts_.exporter, quic_, parts_.dataDir});
  bindAppRoutingHooks(hooks, *overlays_);
}

void ShellWiring::dispose() {
  // The destructor runs this again after an explicit call, so both steps can happen twice.
  if (coreEvents_) coreEvents_->dispose();
  if (overlays_) overlays_->unmount();
}

}  // namespace vusk::shell
