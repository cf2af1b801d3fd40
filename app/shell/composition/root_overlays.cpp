/*
 * Holds the toast host, the dialog navigator and a counted busy flag behind one mounted state, and
 * creates the QML view that shows them. The constructor registers the dialog views and leaves the
 * navigator unmounted. attachRootOverlays() builds the view first and mounts the overlays only
 * once an item exists.
 */
#include "shell/composition/root_overlays.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <algorithm>

#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"

// The overlays and the window frame are the UI kit's QML controls: every program with the shell
// has its module.
Q_IMPORT_QML_PLUGIN(Vusk_UiKitPlugin)

namespace vusk::shell {

QStringList shellDialogKinds() {
  return {QStringLiteral("tokenExpiredDialog"), QStringLiteral("updateDialog"),
          QStringLiteral("updateProgressDialog"), QStringLiteral("updateFailureDialog")};
}

// The file name is the kind with its first letter in upper case: updateDialog gives
// UpdateDialog.qml. The list check also keeps an empty kind away from file[0].
QUrl dialogViewForKind(const QString& kind) {
  if (!shellDialogKinds().contains(kind)) return {};
  QString file = kind;
  file[0] = file[0].toUpper();
  return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/%1.qml").arg(file));
}

// ---- busy ----

void RootBusyState::setBusy(bool busy) {
  // The signal follows busy(), not the count. Two overlapping runs count 1, 2, 1, 0 and emit at
  // the first and last step only. A clear without a set stays at 0, so it cannot cancel a later
  // run.
  const bool before = this->busy();
  runs_ = busy ? runs_ + 1 : std::max(0, runs_ - 1);
  if (before != this->busy()) emit busyChanged();
}

// ---- the three together ----

RootOverlays::RootOverlays(Clock& clock, GlobalNavigator& navigator)
    : slot_(navigator),
      toasts_(std::make_unique<ui::ToastHostState>(clock)),
      navigator_(std::make_unique<ui::RootNavigatorState>()),
      busy_(std::make_unique<RootBusyState>()) {
  for (const QString& kind : shellDialogKinds())
    navigator_->setDialogView(kind, dialogViewForKind(kind));
  // Unmounted until the view is: a dialog pushed before then yields none.
  navigator_->setMounted(false);
}

RootOverlays::~RootOverlays() { unmount(); }

void RootOverlays::mount() {
  if (mounted_) return;
  mounted_ = true;
  toasts_->mount();
  navigator_->setMounted(true);
  busy_->setMounted(true);
  // Last, so that code coming through the slot finds the navigator already marked as mounted.
  slot_.mount(navigator_.get());
}

void RootOverlays::unmount() {
  if (!mounted_) return;
  mounted_ = false;
  toasts_->unmount();
  slot_.unmount(navigator_.get());
  busy_->setMounted(false);
  navigator_->setMounted(false);
}

QCoro::Task<std::optional<bool>> RootOverlays::runWithBusyFlag(
    QString title, std::function<QCoro::Task<bool>()> job) {
  // The indicator is held through a guarded pointer: the overlays may go while the job runs.
  return panel_api::runWithGuardedBusyFlag<bool>(*busy_, std::move(title), std::move(job));
}

QUrl rootOverlaysUrl() { return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/RootOverlays.qml")); }

QQuickItem* attachRootOverlays(QQmlEngine& engine, QQuickItem& slot, RootOverlays& overlays,
                               QStringList* errors) {
  QQmlComponent component(&engine, rootOverlaysUrl());
  QQuickItem* backdrop = nullptr;
  if (QQuickItem* root = slot.parentItem()) {
    for (QQuickItem* sibling : root->childItems())
      if (sibling->objectName() == QLatin1String("applicationView")) backdrop = sibling;
  }
  const QVariantMap initial{
      {QStringLiteral("toasts"), QVariant::fromValue<QObject*>(&overlays.toasts())},
      {QStringLiteral("navigator"), QVariant::fromValue<QObject*>(&overlays.navigator())},
      {QStringLiteral("busyState"), QVariant::fromValue<QObject*>(&overlays.busy())},
      {QStringLiteral("backdrop"), QVariant::fromValue<QObject*>(backdrop)},
  };
  QObject* created = component.isError() ? nullptr : component.createWithInitialProperties(initial);
  auto* item = qobject_cast<QQuickItem*>(created);
  // The cast is null for a failed creation and also for a root object that is no item; that object
  // has no owner yet and is deleted here.
  if (!item) {
    delete created;
    if (errors) {
      for (const QQmlError& e : component.errors()) errors->append(e.toString());
      if (errors->isEmpty()) errors->append(QStringLiteral("RootOverlays.qml gave no item"));
    }
    return nullptr;
  }
  // The QObject parent makes the slot the owner; the parent item places the view in the scene.
  // Neither call implies the other.
  item->setParent(&slot);
  item->setParentItem(&slot);
  overlays.mount();
  return item;
}

}  // namespace vusk::shell
