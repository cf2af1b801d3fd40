/*
 * Finds out once whether the compiled glass shaders are present and remembers the answer for every
 * shape. A request is answered from the stored result, or else its callback is queued and a single
 * check is posted to the event loop, which settles the result and then runs the callbacks.
 * Everything lives in one static record without a lock, so calls from different threads must not
 * overlap; updatePaintNode can read it because Qt blocks the GUI thread meanwhile.
 */
#include "ui_kit/glass/glass_shader_program.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/uncaught_errors.h"

namespace vusk::ui {

namespace {

// The token is only compared, not dereferenced. A waiter with a null token can be neither replaced
// nor cancelled.
struct Waiter {
  const void* token;
  std::function<void()> ready;
};

// At most one of program and failed is set, and once either is, no further load starts until a
// reset. pending holds from the posting of the check until it ends.
struct LoaderState {
  QString folder = QStringLiteral(":/vusk/glass/shaders");
  std::optional<GlassProgram> program;
  bool failed = false;
  bool pending = false;
  int loadsStarted = 0;
  int failuresReported = 0;
  std::vector<Waiter> waiting;
  // Bumped by a reset, so that a check started before it does not land after it.
  int generation = 0;
};

LoaderState& state() {
  static LoaderState s;
  return s;
}

GlassProgram programIn(const QString& folder) {
  return {folder + QStringLiteral("/liquid_glass.vert.qsb"),
          folder + QStringLiteral("/liquid_glass.frag.qsb"),
          folder + QStringLiteral("/glass_blur.frag.qsb")};
}

// Empty when every stage is there and not empty, else what is wrong.
QString missingStage(const GlassProgram& p) {
  // Stops at the first bad stage, so the message names one path even if several are missing.
  for (const QString& path : {p.vertexShader, p.fragmentShader, p.blurShader}) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("%1 is missing").arg(path);
    if (info.size() <= 0) return QStringLiteral("%1 is empty").arg(path);
  }
  return {};
}

void finishLoad(int generation) {
  LoaderState& s = state();
  // A check from generation 0 may still be queued when a reset and a new request have made pending
  // true in generation 1; without the comparison it would end the new load.
  if (generation != s.generation || !s.pending) return;
  s.pending = false;
  // The folder is read now, not at the request, so a change made in between counts.
  const GlassProgram candidate = programIn(s.folder);
  const QString problem = missingStage(candidate);
  if (problem.isEmpty()) {
    s.program = candidate;
  } else {
    s.failed = true;
    ++s.failuresReported;
    reportUncaughtError(
        std::make_exception_ptr(std::runtime_error(
            QStringLiteral("GlassShaderError: the glass shaders cannot be loaded: %1")
                .arg(problem)
                .toStdString())),
        std::nullopt);
  }
  // The result is settled and the list emptied before any callback runs, so a callback may ask for
  // the program again, or cancel, without disturbing this loop.
  std::vector<Waiter> waiting;
  waiting.swap(s.waiting);
  for (Waiter& w : waiting)
    if (w.ready) w.ready();
}

}  // namespace

QString glassShaderFolder() { return state().folder; }

// Affects only a check that has not finished; a stored program or failure stays until a reset.
void setGlassShaderFolderForTesting(const QString& folder) { state().folder = folder; }

std::optional<bool> glassSceneRunsShaders(const QQuickWindow* window) {
  // The chosen backend is known without a window, so this answer comes even for a null one.
  if (QQuickWindow::graphicsApi() == QSGRendererInterface::Software) return false;
  if (!window || !window->isSceneGraphInitialized() || !window->rendererInterface())
    return std::nullopt;
  return QSGRendererInterface::isApiRhiBased(window->rendererInterface()->graphicsApi());
}

std::optional<GlassProgram> loadedGlassProgram() { return state().program; }

std::optional<GlassProgram> glassShaderProgram(const QQuickWindow* window, const void* token,
                                               std::function<void()> ready) {
  LoaderState& s = state();
  // After a failure program is empty, so the caller gets none and its callback is not kept.
  if (s.program || s.failed) return s.program;
  // Both "no" and "not known yet" leave here, before the callback is queued.
  if (glassSceneRunsShaders(window) != std::optional(true)) return std::nullopt;
  if (ready) {
    bool replaced = false;
    for (Waiter& w : s.waiting) {
      if (token && w.token == token) {
        w.ready = ready;
        replaced = true;
      }
    }
    if (!replaced) s.waiting.push_back({token, std::move(ready)});
  }
  if (!s.pending) {
    s.pending = true;
    ++s.loadsStarted;
    const int generation = s.generation;
    // Answered from the event loop: every shape that asks in the same frame waits for one load.
    QTimer::singleShot(0, QCoreApplication::instance(), [generation] { finishLoad(generation); });
  }
  return std::nullopt;
}

void cancelGlassShaderWait(const void* token) {
  // Without this, a null token would remove every anonymous waiter.
  if (!token) return;
  auto& waiting = state().waiting;
  std::erase_if(waiting, [token](const Waiter& w) { return w.token == token; });
}

GlassProgramStats glassShaderProgramStats() {
  const LoaderState& s = state();
  return {s.loadsStarted, s.failuresReported, s.program.has_value(), s.failed,
          static_cast<int>(s.waiting.size())};
}

void resetGlassShaderProgramForTesting() {
  LoaderState& s = state();
  // The counter has to survive the fresh record: starting again at 0, it would match a check
  // queued before the reset.
  const int generation = s.generation + 1;
  s = LoaderState{};
  s.generation = generation;
}

}  // namespace vusk::ui
