#pragma once

// Small operations of the content screens: the knowledge-base retry and the back press of the
// account pages' nested navigator.

#include <QString>
#include <functional>

#include <qcoro/qcorotask.h>

namespace vusk::panel_api {

// Reloads the knowledge-base list of `language` through its state holder and completes when
// it has loaded.
using KnowledgeListReload = std::function<QCoro::Task<void>(QString language)>;
// The failure view's retry: the reload of the page's language, awaited.
QCoro::Task<void> retryKnowledgeList(const KnowledgeListReload& reload, QString language);

// The account pages' nested navigator.
class NestedNavigator {
 public:
  virtual ~NestedNavigator() = default;
  virtual bool canGoBack() const = 0;
  virtual void goBack() = 0;
};

// True when the nested navigator (if any) went back; false leaves the press to the outer one.
bool handleNestedBack(NestedNavigator* nested);

}  // namespace vusk::panel_api
