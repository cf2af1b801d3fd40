#pragma once

// Everything this folder binds, made and undone in one place: the root overlays in the root
// view's overlay slot (mounted), the window controller and render pauser on the root window,
// the lifecycle's hooks, the core message bus listener and the after-frame queue; the settings
// actions' hooks on request. The composition root makes one once the root view is loaded and the
// controller graph is built, and drops it (or calls dispose()) before either goes.

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <memory>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/state/state_container.h"
#include "settings_actions/settings_actions.h"
#include "shell/composition/account_start.h"
#include "shell/composition/core_event_listener.h"
#include "shell/composition/root_overlays.h"
#include "shell/composition/settings_hooks.h"
#include "shell/composition/window_binding.h"
#include "ui_kit/screen_state/quick_after_frame.h"

class QObject;

namespace vusk {
class AppController;
class ControllerLifecycle;
class WindowManager;
namespace panel_api {
class DiagnosticExporter;
}
}  // namespace vusk

namespace vusk::shell {

struct CrashReportScope;

struct ShellWiringParts {
  Clock& clock;
  // The root view's loaded root object (RootApp, a Window); its engine makes the overlays.
  QObject& root;
  // The runner's window manager (ChannelWindowManager in the app).
  WindowManager& windowManager;
  PreferencesStore& prefs;
  state::Container& container;
  AppController& controller;
  ControllerLifecycle& lifecycle;
  // The diagnostics bundle's export (an interface until the diagnostics module provides it).
  panel_api::DiagnosticExporter& exporter;
  // The app data folder the core runs in.
  QString dataDir;
  // Where issue tags go; none: the lifecycle keeps its neutral default.
  CrashReportScope* crashScope = nullptr;
};

// The overlays go into the item named "overlaySlot" under the root; a root without one takes
// them on its window's content item, above what it already shows.
QQuickItem* overlaySlotOf(QObject& root);

class ShellWiring {
 public:
  // Throws std::invalid_argument when the root is no Quick window or has no QML engine, and
  // std::runtime_error (with the QML errors) when the overlays' view cannot be made.
  explicit ShellWiring(ShellWiringParts parts);
  ~ShellWiring();
  ShellWiring(const ShellWiring&) = delete;
  ShellWiring& operator=(const ShellWiring&) = delete;

  // Fills the settings actions' hooks other than the update check's.
  void bindSettingsHooks(SettingsActionHooks& hooks);

  // The disposal: the bus listener leaves, the overlays unmount (open dialogs answer none).
  void dispose();

  RootOverlays& overlays() { return *overlays_; }
  QuicStatusRecord& quicStatus() { return quic_; }
  AfterFrameHook& frames() { return *frames_; }
  ShellCoreEventListener& coreEvents() { return *coreEvents_; }
  MainWindowBinding& window() { return *window_; }
  QQuickItem* overlayItem() const { return overlayItem_; }

 private:
  ShellWiringParts parts_;
  QuicStatusRecord quic_;
  std::unique_ptr<RootOverlays> overlays_;
  std::unique_ptr<MainWindowBinding> window_;
  std::unique_ptr<ui::QuickAfterFrameHook> frames_;
  std::unique_ptr<ShellCoreEventListener> coreEvents_;
  // Guarded: the root may take it down first.
  QPointer<QQuickItem> overlayItem_;
};

}  // namespace vusk::shell
