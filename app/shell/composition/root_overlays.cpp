#include "shell/composition/root_overlays.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QUrl>
#include <algorithm>

#include "foundation/user_messages.h"
#include "panel_api/account/friendly_error.h"

namespace vusk::shell {

// ---- toasts ----

QmlToastHost::QmlToastHost(Clock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

QmlToastHost::~QmlToastHost() { cancelHideTimer(); }

void QmlToastHost::cancelHideTimer() {
  if (hideTimer_) clock_.cancel(*hideTimer_);
  hideTimer_.reset();
}

bool QmlToastHost::showToastOnHost(const ToastRequest& request) {
  if (!mounted_) return false;
  if (request.lowPriority && current_ && !current_->lowPriority) return false;
  cancelHideTimer();
  current_ = request;
  ++shown_;
  hideTimer_ = clock_.schedule(request.duration, [this] {
    hideTimer_.reset();
    current_.reset();
    emit toastChanged();
  });
  emit toastChanged();
  return true;
}

void QmlToastHost::setMounted(bool mounted) {
  if (mounted_ == mounted) return;
  mounted_ = mounted;
  if (!mounted) dismiss();
}

void QmlToastHost::dismiss() {
  cancelHideTimer();
  if (!current_) return;
  current_.reset();
  emit toastChanged();
}

QString QmlToastHost::kindName() const {
  if (!current_) return QStringLiteral("info");
  switch (current_->kind) {
    case ToastKind::success:
      return QStringLiteral("success");
    case ToastKind::error:
      return QStringLiteral("error");
    case ToastKind::info:
      break;
  }
  return QStringLiteral("info");
}

// ---- dialogs ----

QmlRootNavigator::QmlRootNavigator(QObject* parent) : QObject(parent) {}

QmlRootNavigator::~QmlRootNavigator() { dismissAll(); }

QCoro::Task<std::optional<QVariant>> QmlRootNavigator::pushDialog(DialogContent content,
                                                                  bool barrierDismissible) {
  Route route;
  route.content = std::move(content);
  route.barrierDismissible = barrierDismissible;
  // The waiter keeps its own references: the navigator may be gone when the gate opens.
  std::shared_ptr<Gate> closed = route.closed;
  std::shared_ptr<std::optional<QVariant>> result = route.result;
  QObject* model = route.content.properties.value(QStringLiteral("model")).value<QObject*>();
  if (model && model->metaObject()->indexOfSignal("closeRequested()") >= 0) {
    route.closeRequest = connect(model, SIGNAL(closeRequested()), this, SLOT(onModelClose()));
  }
  routes_.push_back(std::move(route));
  emit dialogChanged();
  co_await Gate::wait(closed);
  co_return *result;
}

QString QmlRootNavigator::dialogKind() const {
  return routes_.empty() ? QString() : routes_.back().content.kind;
}

QVariantMap QmlRootNavigator::dialogProperties() const {
  return routes_.empty() ? QVariantMap() : routes_.back().content.properties;
}

bool QmlRootNavigator::barrierDismissible() const {
  return !routes_.empty() && routes_.back().barrierDismissible;
}

QString QmlRootNavigator::confirmText() const { return userMessage("confirm", "Confirm"); }
QString QmlRootNavigator::closeText() const { return userMessage("close", "Close"); }

void QmlRootNavigator::pop(std::optional<QVariant> result) {
  if (routes_.empty()) return;
  close(routes_.back().closed, std::move(result));
}

void QmlRootNavigator::close(const std::shared_ptr<Gate>& closed, std::optional<QVariant> result) {
  auto it = std::find_if(routes_.begin(), routes_.end(),
                         [&closed](const Route& r) { return r.closed == closed; });
  if (it == routes_.end()) return;
  Route route = std::move(*it);
  routes_.erase(it);
  disconnect(route.closeRequest);
  *route.result = std::move(result);
  emit dialogChanged();
  // Last: the waiter may push the next dialog from here.
  route.closed->open();
}

void QmlRootNavigator::onModelClose() {
  QObject* model = sender();
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (it->content.properties.value(QStringLiteral("model")).value<QObject*>() == model) {
      const std::shared_ptr<Gate> closed = it->closed;
      close(closed, std::nullopt);
      return;
    }
  }
}

QUrl QmlRootNavigator::dialogView() const {
  return routes_.empty() ? QUrl() : dialogViewForKind(routes_.back().content.kind);
}

QUrl dialogViewForKind(const QString& kind) {
  static const QStringList kOwnViews = {
      QStringLiteral("tokenExpiredDialog"), QStringLiteral("updateDialog"),
      QStringLiteral("updateProgressDialog"), QStringLiteral("updateFailureDialog")};
  if (!kOwnViews.contains(kind)) return {};
  QString file = kind;
  file[0] = file[0].toUpper();
  return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/%1.qml").arg(file));
}

void QmlRootNavigator::finish(const QVariant& result) {
  if (routes_.empty()) return;
  pop(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
}

void QmlRootNavigator::barrierTapped() {
  if (barrierDismissible()) pop(std::nullopt);
}

void QmlRootNavigator::dismissAll() {
  while (!routes_.empty()) pop(std::nullopt);
}

// ---- busy ----

void RootBusyState::setBusy(bool busy) {
  const bool before = this->busy();
  runs_ = busy ? runs_ + 1 : std::max(0, runs_ - 1);
  if (before != this->busy()) emit busyChanged();
}

// ---- the three together ----

RootOverlays::RootOverlays(Clock& clock, GlobalNavigator& navigator)
    : slot_(navigator),
      toasts_(std::make_unique<QmlToastHost>(clock)),
      navigator_(std::make_unique<QmlRootNavigator>()),
      busy_(std::make_unique<RootBusyState>()) {}

RootOverlays::~RootOverlays() { unmount(); }

void RootOverlays::mount() {
  if (mounted_) return;
  mounted_ = true;
  toasts_->setMounted(true);
  busy_->setMounted(true);
  setToastHost(toasts_.get());
  slot_.mount(navigator_.get());
}

void RootOverlays::unmount() {
  if (!mounted_) return;
  mounted_ = false;
  if (toastHost() == toasts_.get()) setToastHost(nullptr);
  slot_.unmount(navigator_.get());
  toasts_->setMounted(false);
  busy_->setMounted(false);
  navigator_->dismissAll();
}

QCoro::Task<std::optional<bool>> RootOverlays::runWithBusyFlag(
    QString title, std::function<QCoro::Task<bool>()> job) {
  // The indicator is held through a guarded pointer: the overlays may go while the job runs.
  QPointer<RootBusyState> busy(busy_.get());
  std::function<void(bool)> setBusy = [busy](bool on) {
    if (busy) busy->setBusy(on);
  };
  // No title of its own: the failure dialog takes the default one.
  std::optional<QString> dialogTitle;
  if (!title.isEmpty()) dialogTitle = std::move(title);
  QCoro::Task<std::optional<bool>> running =
      panel_api::runWithBusyFlag<bool>(std::move(setBusy), std::move(job), std::move(dialogTitle));
  co_return co_await std::move(running);
}

QUrl rootOverlaysUrl() { return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/RootOverlays.qml")); }

QQuickItem* attachRootOverlays(QQmlEngine& engine, QQuickItem& slot, RootOverlays& overlays,
                               QStringList* errors) {
  QQmlComponent component(&engine, rootOverlaysUrl());
  const QVariantMap initial{
      {QStringLiteral("toasts"), QVariant::fromValue<QObject*>(&overlays.toasts())},
      {QStringLiteral("navigator"), QVariant::fromValue<QObject*>(&overlays.navigator())},
      {QStringLiteral("busyState"), QVariant::fromValue<QObject*>(&overlays.busy())},
  };
  QObject* created = component.isError() ? nullptr : component.createWithInitialProperties(initial);
  auto* item = qobject_cast<QQuickItem*>(created);
  if (!item) {
    delete created;
    if (errors) {
      for (const QQmlError& e : component.errors()) errors->append(e.toString());
      if (errors->isEmpty()) errors->append(QStringLiteral("RootOverlays.qml gave no item"));
    }
    return nullptr;
  }
  item->setParent(&slot);
  item->setParentItem(&slot);
  overlays.mount();
  return item;
}

}  // namespace vusk::shell
