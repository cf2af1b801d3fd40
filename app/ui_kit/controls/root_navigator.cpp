/*
 * Runs dialogs as a stack of routes whose last entry is the one the view shows. pushDialog adds a
 * route and suspends on its gate. Results, barrier taps, dismissals and a model's close request
 * all end in close, which takes the route out, stores the result and opens the gate, so that the
 * waiter resumes and returns it. Route and waiter share the gate and the result through shared
 * pointers, and the gate's pointer also serves as the route's identity.
 */
#include "ui_kit/controls/root_navigator.h"

#include <algorithm>

#include "foundation/user_messages.h"

namespace vusk::ui {

namespace {
QUrl kitView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/UiKit/controls/%1.qml").arg(QLatin1String(file)));
}
}  // namespace

QColor defaultBarrierColor() { return QColor::fromRgbF(0, 0, 0, 0.38f); }

RootNavigatorState::RootNavigatorState(QObject* parent) : QObject(parent) {
  setDialogView(QStringLiteral("confirm"), kitView("ConfirmDialog"), ViewInputs::content);
  setDialogView(QStringLiteral("options"), kitView("OptionsDialog"), ViewInputs::content);
  setDialogView(QStringLiteral("textInput"), kitView("TextInputDialog"), ViewInputs::content);
}

// Completes the pushes still waiting with none; otherwise their coroutines would stay suspended on
// gates that nobody opens.
RootNavigatorState::~RootNavigatorState() { dismissAll(); }

void RootNavigatorState::setDialogView(const QString& kind, const QUrl& view, ViewInputs inputs) {
  views_.insert(kind, view);
  inputs_.insert(kind, inputs);
}

void RootNavigatorState::setDialogModelFactory(const QString& kind, DialogModelFactory factory) {
  factories_.insert(kind, std::move(factory));
}

QUrl RootNavigatorState::dialogViewFor(const QString& kind) const {
  return views_.value(kind, views_.value(QStringLiteral("confirm")));
}

void RootNavigatorState::setMounted(bool mounted) {
  // Set before dismissAll: a waiter resumed there that pushes again then gets none at once instead
  // of refilling the stack being emptied.
  mounted_ = mounted;
  if (!mounted) dismissAll();
}

QCoro::Task<std::optional<QVariant>> RootNavigatorState::pushDialog(DialogContent content,
                                                                    bool barrierDismissible) {
  if (!mounted_) co_return std::nullopt;
  Route route;
  route.content = std::move(content);
  route.barrierDismissible = barrierDismissible;
  // The waiter keeps its own references: the navigator may be gone when the gate opens.
  std::shared_ptr<Gate> closed = route.closed;
  std::shared_ptr<std::optional<QVariant>> result = route.result;
  QObject* model = route.content.properties.value(QStringLiteral("model")).value<QObject*>();
  if (!model && factories_.value(route.content.kind)) {
    model = factories_.value(route.content.kind)(route.content.properties);
    if (model) {
      // Put back into the properties so that the view receives it through dialogProperties and
      // onModelClose can match the route by it.
      route.content.properties.insert(QStringLiteral("model"), QVariant::fromValue(model));
      route.ownedModel = model;
    }
  }
  // The signal is optional for a model, so it is looked up by name first; the string-based connect
  // is used because the model is known here only as a QObject.
  if (model && model->metaObject()->indexOfSignal("closeRequested()") >= 0) {
    route.closeRequest = connect(model, SIGNAL(closeRequested()), this, SLOT(onModelClose()));
  }
  routes_.push_back(std::move(route));
  ++serial_;
  emit dialogChanged();
  co_await Gate::wait(closed);
  co_return *result;
}

QString RootNavigatorState::dialogKind() const {
  return routes_.empty() ? QString() : routes_.back().content.kind;
}

QVariantMap RootNavigatorState::dialogProperties() const {
  return routes_.empty() ? QVariantMap() : routes_.back().content.properties;
}

bool RootNavigatorState::barrierDismissible() const {
  return !routes_.empty() && routes_.back().barrierDismissible;
}

QColor RootNavigatorState::barrierColor() const {
  if (routes_.empty()) return defaultBarrierColor();
  const QVariant given = routes_.back().content.properties.value(QStringLiteral("barrierColor"));
  // canConvert alone is not enough: a string can convert in type and still give an invalid colour,
  // which must fall back to the default too.
  return given.canConvert<QColor>() && given.value<QColor>().isValid() ? given.value<QColor>()
                                                                       : defaultBarrierColor();
}

bool RootNavigatorState::dialogTakesContent() const {
  if (routes_.empty()) return false;
  const QString& kind = routes_.back().content.kind;
  // A kind without a view of its own is shown by the confirm view.
  const QString shownBy = views_.contains(kind) ? kind : QStringLiteral("confirm");
  return inputs_.value(shownBy, ViewInputs::model) == ViewInputs::content;
}

QUrl RootNavigatorState::dialogView() const {
  return routes_.empty() ? QUrl() : dialogViewFor(routes_.back().content.kind);
}

QString RootNavigatorState::closeText() const { return userMessage("close", "Close"); }

void RootNavigatorState::pop(std::optional<QVariant> result) {
  if (routes_.empty()) return;
  close(routes_.back().closed, std::move(result));
}

void RootNavigatorState::close(const std::shared_ptr<Gate>& closed,
                               std::optional<QVariant> result) {
  // Found by gate rather than taken from the top, since a model may close a dialog that lies under
  // the shown one. A gate no longer in the stack is ignored.
  auto it = std::find_if(routes_.begin(), routes_.end(),
                         [&closed](const Route& r) { return r.closed == closed; });
  if (it == routes_.end()) return;
  // The route leaves the stack before anything is signalled, so listeners to dialogChanged already
  // see the dialog beneath.
  Route route = std::move(*it);
  routes_.erase(it);
  disconnect(route.closeRequest);
  *route.result = std::move(result);
  ++serial_;
  emit dialogChanged();
  // Deferred, because this close may be running inside the model's own closeRequested signal.
  if (route.ownedModel) route.ownedModel->deleteLater();
  // Last: the waiter may push the next dialog from here.
  route.closed->open();
}

void RootNavigatorState::onModelClose() {
  QObject* model = sender();
  for (auto it = routes_.rbegin(); it != routes_.rend(); ++it) {
    if (it->content.properties.value(QStringLiteral("model")).value<QObject*>() == model) {
      // The copy keeps the gate's pointer apart from the route, which close moves from and erases.
      const std::shared_ptr<Gate> closed = it->closed;
      close(closed, std::nullopt);
      return;
    }
  }
}

void RootNavigatorState::finish(const QVariant& result) {
  if (routes_.empty()) return;
  // An undefined value from QML arrives as an invalid QVariant and becomes none, whereas false or
  // an empty string is valid and reaches the waiter as a result.
  pop(result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
}

void RootNavigatorState::barrierTapped() {
  if (barrierDismissible()) pop(std::nullopt);
}

// Pops from newest to oldest and tests the stack anew each time, as a resumed waiter can change
// it.
void RootNavigatorState::dismissAll() {
  while (!routes_.empty()) pop(std::nullopt);
}

}  // namespace vusk::ui
