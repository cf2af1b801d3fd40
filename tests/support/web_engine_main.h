#pragma once

// For the test programs whose pages show in a real web engine: the engine starts before the
// application object, offscreen, with the app's Chromium flags (its sandbox off only as root).

#include <gtest/gtest.h>
#include <unistd.h>

#include <QtWebEngineQuick/qtwebenginequickglobal.h>
#include <QGuiApplication>
#include <QStringList>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "foundation/web_engine_env.h"
#include "support/process_root.h"

namespace vusk::test {

// A scene with the app's root navigator over the whole window, for the dialogs a page opens.
inline constexpr const char* kRootNavigatorScene = R"(
import QtQuick
import Vusk.UiKit
Item {
    id: scene
    required property QtObject nav
    width: 900
    height: 680
    RootNavigator { anchors.fill: parent; navigator: scene.nav }
}
)";

// `seen` without what the web engine itself prints as it starts offscreen, whatever page it
// shows: its module registering value types it hands to handlers, and the missing GPU.
inline QStringList withoutEngineStartLines(QStringList seen) {
  seen.removeIf([](const QString& line) {
    return (line.startsWith(QLatin1String("QWebEngine")) &&
            line.contains(QLatin1String("is neither a QObject"))) ||
           line.trimmed().startsWith(QLatin1String("No suitable graphics backend found"));
  });
  return seen;
}

// The test program's main. `beforeEngine` runs after the flags are set and before the engine
// starts (a custom URL scheme must be known by then).
inline int runWebEngineTests(int argc, char** argv, void (*beforeEngine)() = nullptr) {
  const ProcessRoot folders;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The engine's shared memory in the program's own folder, which goes with it, rather than in
  // /dev/shm, where an engine process that ends without cleaning up leaves its files.
  const std::filesystem::path engineTemp = folders.path() / "tmp";
  std::filesystem::create_directories(engineTemp);
  ::setenv("TMPDIR", engineTemp.c_str(), 1);
  ::setenv("QTWEBENGINE_CHROMIUM_FLAGS",
           (std::string(quietWebEngineFlags()) + " --disable-dev-shm-usage").c_str(), 1);
  prepareWebEngineEnvironment(::geteuid() == 0);
  ::testing::InitGoogleTest(&argc, argv);
  if (beforeEngine) beforeEngine();
  QtWebEngineQuick::initialize();
  QGuiApplication app(argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace vusk::test
