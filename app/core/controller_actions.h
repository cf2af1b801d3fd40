#pragma once

// Small actions the screens and the shell call on the controller side: the compact-window
// toggle, the developer-mode switch, the tray state update, the automatic system DNS that
// follows the connection state, copying a package name and closing one connection. The window,
// tray and clipboard are reached through hooks the shell binds (the window-manager plug-in, the
// tray icon, the platform clipboard).

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "foundation/lifetime.h"
#include "foundation/single_key_settings.h"
#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "models/screen_state.h"

namespace vusk {

class PreferencesStore;

// ------------------------------------------------------------------ window

struct DisplayInfo {
  QRectF bounds;
  QRectF workArea;
  bool primary = false;
};

// Fitted into a work area: at most its width minus 40 and its height minus 80; where that
// leaves less than 360 by 400, that floor (or the smaller wanted value), but never more than
// the work area itself.
QSizeF clampWindowSize(QSizeF size, const QRectF& workArea);
// The display holding the window (the one that holds the window's centre, else the one that
// overlaps it most), else the primary one (else the first); none without displays.
std::optional<DisplayInfo> displayOfWindow(const QRectF& windowBounds,
                                           const std::vector<DisplayInfo>& displays);

class CompactWindowToggle {
 public:
  static constexpr double kCompactAbove = 600;
  static inline const QSizeF kCompact{400, 820};
  static inline const QSizeF kSkinWide{1000, 720};
  static inline const QSizeF kDefaultWide{900, 680};

  struct Hooks {
    std::function<QCoro::Task<QSizeF>()> windowSize;
    std::function<QCoro::Task<QRectF>()> windowBounds;
    std::function<QCoro::Task<std::vector<DisplayInfo>>()> displays;
    std::function<QCoro::Task<bool>()> isMaximized;
    std::function<QCoro::Task<void>()> unmaximize;
    std::function<QCoro::Task<void>(QSizeF)> setSize;
    std::function<QCoro::Task<void>()> center;
    std::function<QCoro::Task<void>()> show;  // shown active, not inactive
    std::function<QCoro::Task<void>()> focus;
    // The active skin asks for the wide layout.
    std::function<bool()> skinLayoutFlag;
  };

  explicit CompactWindowToggle(Hooks hooks) : hooks_(std::move(hooks)) {}

  QCoro::Task<void> toggleCompactWindow();
  // The size fitted to the display the window is on; unchanged on any error.
  QCoro::Task<QSizeF> fitWindowToDisplay(QSizeF size);
  const std::optional<QSizeF>& rememberedWideSize() const { return wide_; }

 private:
  Hooks hooks_;
  std::optional<QSizeF> wide_;
  Lifetime life_;
};

// ------------------------------------------------------------------ settings and tray

// Sets the holder to true and saves "developer_mode" = true, unless it already is true.
QCoro::Task<void> enableDeveloperMode(SettingHolder<bool>& holder, PreferencesStore& store);

// "↓ " + download + "/s    ↑ " + upload + "/s".
QString traySpeedText(const QString& download, const QString& upload);
// The same for a traffic sample (none counts as 0 both ways), each rate as at most one decimal,
// a blank and its unit: "↓ 1.5 KB/s    ↑ 0 B/s".
QString traySpeedText(const std::optional<TrafficSample>& sample);

// The tray's side of a traffic update. The tooltip is the fixed display name: the speed is
// shown on the menu's speed line.
struct TrayUpdateHooks {
  std::function<void(const std::optional<TrafficSample>&)> storeSample;
  // The speed line's current label; none while the menu has no speed line (disconnected).
  std::function<std::optional<QString>()> speedLabel;
  std::function<void(const QString&)> setSpeedLabel;
};
// Stores the newest traffic sample (none while not connected) and, when the speed line exists
// and its label differs from traySpeedText of the sample, rewrites the label.
void updateTrayState(const std::optional<TrafficSample>& sample, const TrayUpdateHooks& hooks);

// Applies the automatic system DNS whenever the pair (connected with TUN, wanted) of
// "autoSetSystemDnsStateProvider" changes: on exactly when both hold.
class AutoSystemDnsFollower {
 public:
  using Apply = std::function<QCoro::Task<void>(bool on)>;
  AutoSystemDnsFollower(state::Container& container, Apply apply);
  ~AutoSystemDnsFollower();
  AutoSystemDnsFollower(const AutoSystemDnsFollower&) = delete;
  AutoSystemDnsFollower& operator=(const AutoSystemDnsFollower&) = delete;

 private:
  Apply apply_;
  state::Subscription subscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ------------------------------------------------------------------ small actions

// The catalogue text "copiedPackageName" for `name`.
QString copiedPackageNameText(const QString& name);
// Puts the name on the clipboard and shows the toast.
void copyPackageName(const QString& name, const std::function<void(const QString&)>& setClipboard);

// DELETE "/connections/<id>": false without a running core or on any error.
QCoro::Task<bool> closeConnection(ControllerSource client, QString id);

}  // namespace vusk
