/*
 * Keeps one refresh wrapper for each present page model that names a refresh method. A change in
 * the page stack or the router runs follow(), which drops the wrappers of departed pages, makes
 * those of new pages and then tells each one whether its page is shown. A wrapper that decides to
 * refresh calls the named method through Qt's meta-object system.
 */
#include "shell/composition/refresh_on_visible_binding.h"

#include <QMetaClassInfo>
#include <QMetaObject>
#include <algorithm>

#include <qcoro/qcorotask.h>

#include "shell/listeners/shell_states.h"
#include "shell/router/app_router.h"
#include "shell/view/shell_pages.h"

namespace vusk::shell {

namespace {

// The page's own refresh, as its refresh control runs it (the page keeps its own loading state).
QCoro::Task<void> runPageRefresh(QPointer<QObject> model, QByteArray method) {
  // The model may be gone by now, hence the guarded pointer. The task does not wait for loading
  // that the method merely starts.
  if (model) QMetaObject::invokeMethod(model.data(), method.constData());
  co_return;
}

}  // namespace

QString refreshWhenShownAgainMethod(const QObject* model) {
  if (!model) return {};
  const QMetaObject* meta = model->metaObject();
  const int at = meta->indexOfClassInfo(kRefreshWhenShownAgain);
  if (at < 0) return {};
  const QString method = QString::fromLatin1(meta->classInfo(at).value());
  // Only a method the model really offers, without arguments.
  if (meta->indexOfMethod(QMetaObject::normalizedSignature((method + QStringLiteral("()")).toLatin1())) < 0)
    return {};
  return method;
}

RefreshOnVisibleBinding::RefreshOnVisibleBinding(RefreshOnVisibleParts parts)
    : parts_(std::move(parts)) {
  // The binding is no QObject, so Qt cannot drop these connections with it; the handles are kept
  // for the destructor because the lambdas capture this.
  pagesChanged_ = QObject::connect(&parts_.pages, &ShellPageStack::changed, &parts_.pages,
                                   [this] { follow(); });
  routerChanged_ = QObject::connect(&parts_.router, &AppRouter::changed, &parts_.router,
                                    [this] { follow(); });
  // Covers the pages that are already there before the first signal.
  follow();
}

RefreshOnVisibleBinding::~RefreshOnVisibleBinding() {
  QObject::disconnect(pagesChanged_);
  QObject::disconnect(routerChanged_);
}

QObject* RefreshOnVisibleBinding::shownModel() const {
  // With three pushed pages this is modelAt(2), and a null there is returned as it is, not
  // replaced by the page beneath.
  if (parts_.pages.depth() > 0) return parts_.pages.modelAt(parts_.pages.depth() - 1);
  if (!parts_.router.pages().isEmpty()) return nullptr;
  const QStringList branches = parts_.router.branchNames();
  const int branch = parts_.router.branchIndex();
  if (branch < 0 || branch >= branches.size() || !parts_.branchModel) return nullptr;
  return parts_.branchModel(branches.at(branch));
}

void RefreshOnVisibleBinding::follow() {
  std::vector<QObject*> present;
  for (int i = 0; i < parts_.pages.depth(); ++i) present.push_back(parts_.pages.modelAt(i));
  // Hidden branches count as present too, so switching branches keeps their wrappers and the age
  // these have reached.
  if (parts_.branchModel)
    for (const QString& name : parts_.router.branchNames())
      present.push_back(parts_.branchModel(name));
  // A page that left (or whose model went) takes its wrapper with it.
  std::erase_if(watched_, [&present](const Watched& w) {
    // A deleted model reads as null here, so a new object at the same address is not taken for the
    // old one.
    return !w.model || std::find(present.begin(), present.end(), w.model.data()) == present.end();
  });
  QObject* shown = shownModel();
  for (QObject* model : present) {
    if (!model) continue;
    // Also keeps a model that two branches share down to one wrapper.
    const bool known = std::any_of(watched_.begin(), watched_.end(),
                                   [model](const Watched& w) { return w.model == model; });
    if (known) continue;
    const QString method = refreshWhenShownAgainMethod(model);
    if (method.isEmpty()) continue;
    QPointer<QObject> held(model);
    RefreshOnVisibleState::Hooks hooks;
    // The hooks capture the clock and the guarded model, not the binding, so they do not depend on
    // its lifetime.
    Clock* clock = &parts_.clock;
    hooks.afterNextFrame = [clock](std::function<void()> run) {
      clock->schedule(Millis(0), std::move(run));
    };
    hooks.isMounted = [held] { return !held.isNull(); };
    hooks.refresh = [held, name = method.toLatin1()] { return runPageRefresh(held, name); };
    watched_.push_back(Watched{
        held, std::make_unique<RefreshOnVisibleState>(parts_.clock, std::move(hooks),
                                                      model == shown)});
  }
  // Pushing a page over a branch gives the page true and the branch false; popping it gives the
  // branch true again. With no shown model all get false, as null models were erased above.
  for (Watched& w : watched_) w.state->dependenciesChanged(w.model == shown);
}

}  // namespace vusk::shell
