#pragma once

// The root view's overlays: the UI kit's toast host and root navigator, with the shell's own
// dialog views added to the navigator, and the busy indicator the busy-flag runner drives. The
// RootOverlays.qml view shows them; code reaches them through the app-wide toast host and
// navigator slots once they are mounted.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <deque>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/toasts.h"
#include "panel_api/screen_actions/log_rows.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/toast_host.h"

class QQmlEngine;
class QQuickItem;

namespace vusk::shell {

// The root busy indicator. Every run that sets the flag must clear it again; overlapping runs
// keep it shown until the last has ended.
class RootBusyState final : public QObject, public panel_api::PageScaffold {
  Q_OBJECT
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
 public:
  explicit RootBusyState(QObject* parent = nullptr) : QObject(parent) {}
  void setBusy(bool busy) override;
  bool busy() const { return runs_ > 0; }
  // Whether the view showing the indicator is mounted (the settings' log export asks this).
  bool mounted() const { return mounted_; }
  void setMounted(bool mounted) { mounted_ = mounted; }

 signals:
  void busyChanged();

 private:
  int runs_ = 0;
  bool mounted_ = false;
};

// The three overlays and their place in the app-wide slots. Until mount() a toast yields false
// and a dialog none; unmount() (also on destruction) gives the slots back when they still hold
// these overlays and closes the open dialogs with none.
class RootOverlays {
 public:
  explicit RootOverlays(Clock& clock, GlobalNavigator& navigator = GlobalNavigator::instance());
  ~RootOverlays();
  RootOverlays(const RootOverlays&) = delete;
  RootOverlays& operator=(const RootOverlays&) = delete;

  void mount();
  void unmount();
  bool isMounted() const { return mounted_; }

  ui::ToastHostState& toasts() { return *toasts_; }
  ui::RootNavigatorState& navigator() { return *navigator_; }
  RootBusyState& busy() { return *busy_; }

  // The busy-flag runner over the root indicator: the job under the flag, its failure shown in
  // the failure dialog titled `title` (empty: the default title); none after a failure.
  QCoro::Task<std::optional<bool>> runWithBusyFlag(QString title,
                                                   std::function<QCoro::Task<bool>()> job);

 private:
  GlobalNavigator& slot_;
  std::unique_ptr<ui::ToastHostState> toasts_;
  std::unique_ptr<ui::RootNavigatorState> navigator_;
  std::unique_ptr<RootBusyState> busy_;
  bool mounted_ = false;
};

// qrc:/Vusk/Shell/qml/RootOverlays.qml
QUrl rootOverlaysUrl();
// The view of a dialog kind in this QML module; empty for a kind the kit's views show.
QUrl dialogViewForKind(const QString& kind);
// The kinds with a view in this QML module (the token expiry and update dialogs).
QStringList shellDialogKinds();

// Creates RootOverlays.qml over `overlays` inside `slot` (the root view's top-most item, which
// it fills) and mounts the overlays. The root's "applicationView" item, when there is one, is
// the page an open dialog blurs. The item belongs to `slot`; null (with `errors` filled)
// when the view could not be created, and then nothing is mounted.
QQuickItem* attachRootOverlays(QQmlEngine& engine, QQuickItem& slot, RootOverlays& overlays,
                               QStringList* errors = nullptr);

}  // namespace vusk::shell
