// The yardstick: an empty Qt Quick window. Prints "first-frame" once its first frame is out, and
// "frame" for every frame it draws (the idle bench counts them).

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  QQuickWindow window;
  window.resize(900, 680);
  window.setColor(QColor("#0B1120"));
  QObject::connect(
      &window, &QQuickWindow::frameSwapped, &window,
      [] {
        std::printf("first-frame\n");
        std::fflush(stdout);
      },
      Qt::SingleShotConnection);
  QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [] {
    std::printf("frame\n");
    std::fflush(stdout);
  });
  window.show();
  return app.exec();
}
