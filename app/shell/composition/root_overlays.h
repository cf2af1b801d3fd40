#pragma once

// The root view's overlays until the UI kit's own arrive: the toast host, the root navigator
// (one dialog on screen at a time, later ones stacked behind it) and the busy indicator the
// busy-flag runner drives. They are plain QObjects the RootOverlays.qml view reads; code reaches
// them through the app-wide toast host and navigator slots once they are mounted.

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

class QQmlEngine;
class QQuickItem;

namespace vusk::shell {

// One visible toast at most; a new one replaces it and re-arms the hide timer, except that a
// low-priority toast never replaces a visible one without the flag.
class QmlToastHost final : public QObject, public ToastHost {
  Q_OBJECT
  Q_PROPERTY(bool visible READ visible NOTIFY toastChanged)
  Q_PROPERTY(QString text READ text NOTIFY toastChanged)
  // "info", "success" or "error".
  Q_PROPERTY(QString kind READ kindName NOTIFY toastChanged)
  Q_PROPERTY(int shownCount READ shownCount NOTIFY toastChanged)
 public:
  explicit QmlToastHost(Clock& clock, QObject* parent = nullptr);
  ~QmlToastHost() override;

  bool showToastOnHost(const ToastRequest& request) override;

  // Unmounted, every toast is refused and the visible one goes.
  void setMounted(bool mounted);
  bool mounted() const { return mounted_; }

  bool visible() const { return current_.has_value(); }
  QString text() const { return current_ ? current_->text : QString(); }
  QString kindName() const;
  int shownCount() const { return shown_; }
  const std::optional<ToastRequest>& current() const { return current_; }

  // A tap on the toast hides it at once.
  Q_INVOKABLE void dismiss();

 signals:
  void toastChanged();

 private:
  void cancelHideTimer();

  Clock& clock_;
  bool mounted_ = false;
  std::optional<ToastRequest> current_;
  std::optional<Clock::TimerId> hideTimer_;
  int shown_ = 0;
};

// Dialog routes over the root view. The newest pushed dialog is the one shown; closing it shows
// the one under it again. Each push completes with the value its dialog was closed with, or none
// when it was dismissed, when the navigator is unmounted or when it goes away.
//
// A dialog whose content holds a view-model under "model" is closed (with none) when that model
// emits closeRequested(); the kinds with a view of their own in this QML module (the token
// expiry and update dialogs) are shown by that view, over the model.
class QmlRootNavigator final : public QObject, public RootNavigator {
  Q_OBJECT
  Q_PROPERTY(bool open READ open NOTIFY dialogChanged)
  Q_PROPERTY(QString dialogKind READ dialogKind NOTIFY dialogChanged)
  Q_PROPERTY(QVariantMap dialogProperties READ dialogProperties NOTIFY dialogChanged)
  Q_PROPERTY(bool barrierDismissible READ barrierDismissible NOTIFY dialogChanged)
  Q_PROPERTY(int depth READ depth NOTIFY dialogChanged)
  // The shown dialog's own view (empty: the layer's generic card).
  Q_PROPERTY(QUrl dialogView READ dialogView NOTIFY dialogChanged)
  // The labels of the layer's own buttons (a text dialog's OK, a plain dialog's Close).
  Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
  Q_PROPERTY(QString closeText READ closeText CONSTANT)
 public:
  explicit QmlRootNavigator(QObject* parent = nullptr);
  ~QmlRootNavigator() override;

  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content,
                                                  bool barrierDismissible) override;

  bool open() const { return !routes_.empty(); }
  QString dialogKind() const;
  QVariantMap dialogProperties() const;
  bool barrierDismissible() const;
  int depth() const { return static_cast<int>(routes_.size()); }
  QUrl dialogView() const;
  QString confirmText() const;
  QString closeText() const;

  // Pops the shown dialog with `result` (an action's "result" value).
  Q_INVOKABLE void finish(const QVariant& result);
  // A tap on the barrier: pops the shown dialog with none when its barrier dismisses.
  Q_INVOKABLE void barrierTapped();
  // Pops every dialog with none (the root view goes away).
  void dismissAll();

 signals:
  void dialogChanged();

 private slots:
  // A shown model's closeRequested(): its route closes with none.
  void onModelClose();

 private:
  struct Route {
    DialogContent content;
    bool barrierDismissible = true;
    std::shared_ptr<Gate> closed = std::make_shared<Gate>();
    std::shared_ptr<std::optional<QVariant>> result = std::make_shared<std::optional<QVariant>>();
    QMetaObject::Connection closeRequest;
  };
  void pop(std::optional<QVariant> result);
  // Closes the route whose gate is `closed`, wherever it stands.
  void close(const std::shared_ptr<Gate>& closed, std::optional<QVariant> result);

  std::deque<Route> routes_;  // back: the dialog shown
};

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

  QmlToastHost& toasts() { return *toasts_; }
  QmlRootNavigator& navigator() { return *navigator_; }
  RootBusyState& busy() { return *busy_; }

  // The busy-flag runner over the root indicator: the job under the flag, its failure shown in
  // the failure dialog titled `title` (empty: the default title); none after a failure.
  QCoro::Task<std::optional<bool>> runWithBusyFlag(QString title,
                                                   std::function<QCoro::Task<bool>()> job);

 private:
  GlobalNavigator& slot_;
  std::unique_ptr<QmlToastHost> toasts_;
  std::unique_ptr<QmlRootNavigator> navigator_;
  std::unique_ptr<RootBusyState> busy_;
  bool mounted_ = false;
};

// qrc:/Vusk/Shell/qml/RootOverlays.qml
QUrl rootOverlaysUrl();
// The view of a dialog kind in this QML module; empty for a kind the generic card shows.
QUrl dialogViewForKind(const QString& kind);

// Creates RootOverlays.qml over `overlays` inside `slot` (the root view's top-most item, which
// it fills) and mounts the overlays. The item belongs to `slot`; null (with `errors` filled)
// when the view could not be created, and then nothing is mounted.
QQuickItem* attachRootOverlays(QQmlEngine& engine, QQuickItem& slot, RootOverlays& overlays,
                               QStringList* errors = nullptr);

}  // namespace vusk::shell
