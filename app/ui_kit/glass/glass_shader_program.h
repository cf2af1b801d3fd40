#pragma once

// The one shared loader of the glass shaders. The scene graph takes compiled shaders by their
// resource path, so "loading" is finding out once whether they can run here: the scene graph
// must be one that runs custom shaders (an RHI backend) and the compiled vertex, fragment and
// blur shaders must be present and not empty. The first request starts the check, later ones
// wait for it, and each waiter is told once when it ends. A failure is reported once and never
// retried; the software scene graph answers "no shaders" at once, without a report.

#include <QObject>
#include <QString>

class QQuickWindow;
#include <functional>
#include <optional>

namespace vusk::ui {

// Where the compiled shaders lie (resource paths, ":/..." form).
struct GlassProgram {
  QString vertexShader;    // the shape's vertex stage
  QString fragmentShader;  // the shape's glass
  QString blurShader;      // one direction of the capture blur (a ShaderEffect stage)
  bool operator==(const GlassProgram&) const = default;
};

// The folder of the compiled shaders in the resources, ":/vusk/glass/shaders" unless a test set
// another one (a folder without them makes the load fail).
QString glassShaderFolder();
void setGlassShaderFolderForTesting(const QString& folder);

// Whether the scene graph of `window` runs custom shaders (an RHI backend does, the software one
// does not); none while that is not known yet (a window whose scene graph has not started, when
// the software backend was not chosen outright).
std::optional<bool> glassSceneRunsShaders(const QQuickWindow* window);

// The program when it is there; none while it loads, after a failed load, without shader
// support or while support is not known yet (no load starts then: ask again once the window's
// scene graph runs). While the load is pending, `ready` (when given) runs once when it ends,
// success or not, unless it was cancelled by its `token` first; a second request of the same
// token replaces its callback.
std::optional<GlassProgram> glassShaderProgram(const QQuickWindow* window,
                                               const void* token = nullptr,
                                               std::function<void()> ready = {});
// The program if it has loaded, without asking for it.
std::optional<GlassProgram> loadedGlassProgram();
// Takes the waiter of `token` out (a shape that goes away before the load ends).
void cancelGlassShaderWait(const void* token);

// What happened so far, for tests: loads started, failures reported.
struct GlassProgramStats {
  int loadsStarted = 0;
  int failuresReported = 0;
  bool loaded = false;
  bool failed = false;
  int waiting = 0;
};
GlassProgramStats glassShaderProgramStats();
// Forgets the program, the failure, the waiters and a test folder (tests only).
void resetGlassShaderProgramForTesting();

}  // namespace vusk::ui
