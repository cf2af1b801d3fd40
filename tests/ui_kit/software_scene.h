#pragma once

// Render checks run on the software scene graph (the backend of the offscreen tests and the
// screenshot gallery); it can be chosen only once, before the first window.

#include <QQuickWindow>
#include <QSGRendererInterface>

namespace vusk::test {

inline void useSoftwareScene() {
  static const bool chosen = [] {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return true;
  }();
  (void)chosen;
}

}  // namespace vusk::test
