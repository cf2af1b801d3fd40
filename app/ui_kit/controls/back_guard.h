#pragma once

// The guard of a page that may not be closed by the back key or the navigator's pop directly:
// a refused close runs the leave check, and when it allows leaving while the guard still
// exists, the page is closed (closeRequested, with no result).

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace vusk::ui {

class BackGuardModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the guarded page's view-model")
 public:
  using LeaveCheck = std::function<QCoro::Task<bool>()>;
  explicit BackGuardModel(LeaveCheck mayLeave, QObject* parent = nullptr);
  ~BackGuardModel() override;

  // The back key or a pop reached the guarded page.
  Q_INVOKABLE void backRequested();
  // The same, awaitable: true when the page was closed.
  QCoro::Task<bool> tryLeave();

 signals:
  void closeRequested();

 private:
  LeaveCheck mayLeave_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::ui
