#include "support/window_still.h"

// Two functions of Qt's private interface (exported by QtCore and QtGui; their headers are not
// installed here): the thread's unified animation timer's count of running animations, and the
// platform window's pending update request. Only these members are declared, and nothing else of
// the classes is used.
class QUnifiedTimer {
 public:
  static QUnifiedTimer* instance(bool create);
  int runningAnimationCount();
};

class QPlatformWindow {
 public:
  bool hasPendingUpdateRequest() const;
};

namespace vusk::test {

int runningQtAnimations() {
  QUnifiedTimer* timer = QUnifiedTimer::instance(false);
  return timer ? timer->runningAnimationCount() : 0;
}

bool updateRequestPending(QWindow& window) {
  const QPlatformWindow* platform = window.handle();
  return platform && platform->hasPendingUpdateRequest();
}

}  // namespace vusk::test
