// The yardsticks: a 900x680 Qt Quick window, empty, or with `--animated` one small item bobbing
// at the display rate (a QML animation, stepped by the window's own frames) and nothing else.
// Prints "renderer <graphics API> <renderer name>" and "refresh <Hz>" once the scene graph
// runs, "first-frame" once its first frame is out, and "frame" for every frame it draws (the
// benches count them).

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const kBobbingItem = R"(
import QtQuick
Rectangle {
    x: 430; y: 320; width: 40; height: 40; radius: 8
    color: "#2E7CF6"
    SequentialAnimation on y {
        loops: Animation.Infinite
        NumberAnimation { from: 320; to: 328; duration: 700; easing.type: Easing.InOutSine }
        NumberAnimation { from: 328; to: 320; duration: 700; easing.type: Easing.InOutSine }
    }
}
)";

const char* apiName(QSGRendererInterface::GraphicsApi api) {
  switch (api) {
    case QSGRendererInterface::Software:
      return "software";
    case QSGRendererInterface::OpenGL:
      return "opengl";
    default:
      return "other";
  }
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const bool animated = argc > 1 && std::strcmp(argv[1], "--animated") == 0;
  QQuickWindow window;
  window.resize(900, 680);
  window.setColor(QColor("#0B1120"));
  // The QML engine only for the animated one: the empty window is the floor of memory too.
  std::unique_ptr<QQmlEngine> engine;
  std::unique_ptr<QQuickItem> item;
  if (animated) {
    engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(engine.get());
    component.setData(kBobbingItem, QUrl());
    item.reset(qobject_cast<QQuickItem*>(component.create()));
    if (!item) {
      std::fprintf(stderr, "%s\n", component.errorString().toUtf8().constData());
      return 1;
    }
    item->setParentItem(window.contentItem());
  }
  QObject::connect(
      &window, &QQuickWindow::sceneGraphInitialized, &window,
      [&window] {
        // On the render thread, with the window's context current under OpenGL.
        const auto api = window.rendererInterface()->graphicsApi();
        const char* name = "-";
        if (QOpenGLContext* gl = QOpenGLContext::currentContext())
          name = reinterpret_cast<const char*>(gl->functions()->glGetString(GL_RENDERER));
        std::printf("renderer %s %s\nrefresh %.0f\n", apiName(api), name ? name : "-",
                    window.screen() ? window.screen()->refreshRate() : 0.0);
        std::fflush(stdout);
      },
      Qt::DirectConnection);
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
