#pragma once

// The panel-data pages refresh when they show again: every page model that declares its
// refresh (the class info "refreshWhenShownAgain" naming an invokable method without arguments)
// gets a refresh-on-visible wrapper, whether it is a branch of the shell or a page pushed above
// the branches. A page counts as shown while nothing covers it: the top pushed page, or the
// current branch while no full page lies above the shell. Coming back into view at least 20 s
// after the wrapper was made runs one refresh, after the current event.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/clock.h"

namespace vusk::shell {

class AppRouter;
class RefreshOnVisibleState;
class ShellPageStack;

inline constexpr const char* kRefreshWhenShownAgain = "refreshWhenShownAgain";

// The method a page model names for its refresh when shown again; empty when it names none.
QString refreshWhenShownAgainMethod(const QObject* model);

struct RefreshOnVisibleParts {
  Clock& clock;
  // The pages pushed above the branches.
  ShellPageStack& pages;
  // The shell's router: which branch is shown, and whether a full page covers it.
  AppRouter& router;
  // The model a branch shows, by its route name; null for none.
  std::function<QObject*(const QString& routeName)> branchModel;
};

class RefreshOnVisibleBinding {
 public:
  // Every part outlives the binding.
  explicit RefreshOnVisibleBinding(RefreshOnVisibleParts parts);
  ~RefreshOnVisibleBinding();
  RefreshOnVisibleBinding(const RefreshOnVisibleBinding&) = delete;
  RefreshOnVisibleBinding& operator=(const RefreshOnVisibleBinding&) = delete;

 private:
  struct Watched {
    QPointer<QObject> model;
    std::unique_ptr<RefreshOnVisibleState> state;
  };
  // The page model nothing covers now; null while a full page without a model shows.
  QObject* shownModel() const;
  void follow();

  RefreshOnVisibleParts parts_;
  std::vector<Watched> watched_;
  QMetaObject::Connection pagesChanged_;
  QMetaObject::Connection routerChanged_;
};

}  // namespace vusk::shell
