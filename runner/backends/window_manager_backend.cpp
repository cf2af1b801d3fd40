/*
 * Turns window calls from the hub into operations on one Qt Quick window and reports that window's
 * changes as events. handle brings a call to this object's thread, finds the window and lets call
 * do the work; bad arguments travel as exceptions up to handle, which makes them error replies.
 * The window is looked up again for each call, and when it is a different one the event filter and
 * signal connections move to it. The last seen window states and the close prevention flag persist
 * between calls.
 */
#include "backends/window_manager_backend.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "backends/runner_window.h"

namespace vusk::runner {

namespace {

using platform::MethodResult;

// Has a type of its own so that handle reports only argument mistakes as "bad-arguments"; other
// exceptions pass through it.
struct BadArguments : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// An absent key, a null and arguments that are no object all count as not given. A value that is
// present but not a finite number throws, so the text "10" is refused rather than ignored.
std::optional<double> optionalNumber(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return std::nullopt;
  const nlohmann::json& v = args[key];
  if (!v.is_number() || !std::isfinite(v.get<double>()))
    throw BadArguments(std::string("\"") + key + "\" is not a number");
  return v.get<double>();
}

double requiredNumber(const nlohmann::json& args, const char* key) {
  const std::optional<double> v = optionalNumber(args, key);
  if (!v) throw BadArguments(std::string("\"") + key + "\" is missing");
  return *v;
}

bool requiredBool(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_boolean())
    throw BadArguments(std::string("\"") + key + "\" is not a truth value");
  return args[key].get<bool>();
}

// Only an absent or null value gives the fallback; a present value of another type, such as 1,
// still throws in requiredBool.
bool optionalBool(const nlohmann::json& args, const char* key, bool fallback) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return fallback;
  return requiredBool(args, key);
}

std::string requiredText(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || !args[key].is_string())
    throw BadArguments(std::string("\"") + key + "\" is not a text");
  return args[key].get<std::string>();
}

// The ratio is the client's view of the display; Qt applies its own, but a ratio that is no
// positive number is a broken call.
void checkRatio(const nlohmann::json& args) {
  const double ratio = requiredNumber(args, "devicePixelRatio");
  if (ratio <= 0) throw BadArguments("\"devicePixelRatio\" is not positive");
}

// Rounds to the nearest integer, halves away from zero: 10.5 gives 11 and -10.5 gives -11.
int pixels(double v) { return static_cast<int>(std::lround(v)); }

bool has(Qt::WindowStates states, Qt::WindowState s) { return states.testFlag(s); }

// Changes one state bit and keeps the others, so minimizing a maximized window does not lose the
// fact that it was maximized.
void setState(QQuickWindow& w, Qt::WindowState state, bool on) {
  Qt::WindowStates states = w.windowStates();
  states.setFlag(state, on);
  w.setWindowStates(states);
}

// The values accepted for "resizeEdge". The name is only checked against this list; the sides to
// resize come from four separate booleans.
const char* const kEdgeNames[] = {"top",     "bottom",     "left",     "right",
                                  "topLeft", "bottomLeft", "topRight", "bottomRight"};

}  // namespace

WindowManagerBackend::WindowManagerBackend(platform::MethodChannelHub& hub, RunnerWindow& window,
                                           std::function<QQuickWindow*()> resolve)
    : hub_(hub), runnerWindow_(window), resolve_(std::move(resolve)) {}

WindowManagerBackend::~WindowManagerBackend() {
  // Skipped when registerChannel never ran, so that a handler somebody else put on the channel is
  // not removed.
  if (registered_) hub_.setHandler(platform::channels::kWindowManager, nullptr);
  for (const auto& c : connections_) QObject::disconnect(c);
  if (watched_) watched_->removeEventFilter(this);
}

void WindowManagerBackend::registerChannel() {
  registered_ = true;
  // The handler holds a guarded pointer instead of this, so a call that reaches it after the
  // backend's end gets an error reply.
  QPointer<WindowManagerBackend> self(this);
  hub_.setHandler(
      platform::channels::kWindowManager,
      [self](const std::string& method, const nlohmann::json& args, platform::MethodReply reply) {
        if (!self) {
          reply(MethodResult::error("no-window", "the runner's window is gone"));
          return;
        }
        self->handle(method, args, std::move(reply));
      });
}

// The client's window takes precedence over the runner's own. A window that is not yet watched is
// adopted and watched here, so no window events go out before the first call that finds a window.
QQuickWindow* WindowManagerBackend::window() {
  QQuickWindow* w = resolve_ ? resolve_() : nullptr;
  if (!w) w = runnerWindow_.window();
  if (w && w != watched_) {
    runnerWindow_.adopt(w);
    watch(w);
  }
  return w;
}

// Lets go of the old window before taking the new one, so events come from one window at a time.
// The old one may have been destroyed already; watched_ is null then and there is no filter to
// remove.
void WindowManagerBackend::watch(QQuickWindow* w) {
  for (const auto& c : connections_) QObject::disconnect(c);
  connections_.clear();
  if (watched_) watched_->removeEventFilter(this);
  watched_ = w;
  // The baseline for the first comparison: a window that is already maximized when it is taken
  // over sends no "maximize" for it.
  lastStates_ = w->windowStates();
  w->installEventFilter(this);
  connections_.push_back(connect(w, &QWindow::activeChanged, this,
                                 [this, w] { sendEvent(w->isActive() ? "focus" : "blur"); }));
  connections_.push_back(connect(w, &QWindow::windowStateChanged, this, [this, w](Qt::WindowState) {
    // The signal's argument names a single state, while a window can hold several, so the full set
    // is compared with the previous one. A maximized window that gains the minimized bit sends
    // just "minimize", and "restore" when it loses that bit, with no second "maximize".
    const Qt::WindowStates now = w->windowStates();
    const Qt::WindowStates was = lastStates_;
    lastStates_ = now;
    if (has(now, Qt::WindowMinimized) && !has(was, Qt::WindowMinimized)) sendEvent("minimize");
    if (!has(now, Qt::WindowMinimized) && has(was, Qt::WindowMinimized)) sendEvent("restore");
    if (has(now, Qt::WindowMaximized) && !has(was, Qt::WindowMaximized)) sendEvent("maximize");
    if (!has(now, Qt::WindowMaximized) && has(was, Qt::WindowMaximized)) sendEvent("unmaximize");
    if (has(now, Qt::WindowFullScreen) && !has(was, Qt::WindowFullScreen))
      sendEvent("enter-full-screen");
    if (!has(now, Qt::WindowFullScreen) && has(was, Qt::WindowFullScreen))
      sendEvent("leave-full-screen");
  }));
  const auto resized = [this] { sendEvent("resized"); };
  const auto moved = [this] { sendEvent("moved"); };
  // Qt signals each dimension separately, so a resize that changes both width and height sends
  // "resized" twice; a diagonal move likewise sends "moved" twice.
  connections_.push_back(connect(w, &QWindow::widthChanged, this, resized));
  connections_.push_back(connect(w, &QWindow::heightChanged, this, resized));
  connections_.push_back(connect(w, &QWindow::xChanged, this, moved));
  connections_.push_back(connect(w, &QWindow::yChanged, this, moved));
}

bool WindowManagerBackend::eventFilter(QObject* watched, QEvent* event) {
  // Returning true keeps the close event from the window itself, and ignoring it tells Qt that the
  // close was refused. With prevention off the event takes its normal way and the client gets no
  // "close".
  if (event->type() == QEvent::Close && preventClose_ && watched == watched_) {
    // The client decides: it quits or hides to the tray.
    event->ignore();
    sendEvent("close");
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void WindowManagerBackend::sendEvent(const char* name) {
  hub_.invoke(platform::channels::kWindowManagerEvents, "onEvent",
              nlohmann::json{{"eventName", name}});
}

void WindowManagerBackend::handle(const std::string& method, const nlohmann::json& args,
                                  platform::MethodReply reply) {
  if (QThread::currentThread() != thread()) {
    // The window lives on the UI thread; a call from elsewhere is answered from there.
    QPointer<WindowManagerBackend> self(this);
    // The queued lambda copies the method, arguments and reply, because the caller's references
    // may be gone when it runs. In this case the reply comes after handle has returned.
    QMetaObject::invokeMethod(
        this,
        [self, method, args, reply] {
          if (self) self->handle(method, args, reply);
        },
        Qt::QueuedConnection);
    return;
  }
  // Looked up before the method name is examined, so even an unknown method gets "no-window" while
  // there is no window.
  QQuickWindow* w = window();
  if (!w) {
    reply(MethodResult::error("no-window", "the client has no window yet"));
    return;
  }
  try {
    reply(call(*w, method, args));
  } catch (const BadArguments& e) {
    // The method's name is put in front, as in: setBounds: "x" is not a number.
    reply(MethodResult::error("bad-arguments", method + ": " + e.what()));
  }
}

// Tests the method names one after another. Each branch reads and checks its arguments before it
// changes anything, so a call refused for bad arguments leaves the window as it was; keep that
// order in new branches.
MethodResult WindowManagerBackend::call(QQuickWindow& w, const std::string& method,
                                        const nlohmann::json& args) {
  const MethodResult done = MethodResult::success();
  // There is nothing to wait for: handle comes here only once a window exists.
  if (method == "ensureInitialized" || method == "waitUntilReadyToShow") return done;
  if (method == "getBounds") {
    checkRatio(args);
    // The position is that of the frame, while width and height are those of the content without
    // title bar and borders. setBounds uses the same mix, so bounds read here can be passed back
    // without moving or growing the window.
    const QPoint at = w.framePosition();
    return MethodResult::success(
        {{"x", at.x()}, {"y", at.y()}, {"width", w.width()}, {"height", w.height()}});
  }
  if (method == "setBounds") {
    checkRatio(args);
    const std::optional<double> x = optionalNumber(args, "x");
    const std::optional<double> y = optionalNumber(args, "y");
    const std::optional<double> width = optionalNumber(args, "width");
    const std::optional<double> height = optionalNumber(args, "height");
    // Checked before the move below, so a bad height cannot leave the window moved but not
    // resized.
    if ((width && *width <= 0) || (height && *height <= 0))
      throw BadArguments("the size is not positive");
    if (x || y) {
      const QPoint at = w.framePosition();
      // A coordinate that was not given keeps its current value: {"x": 100} for a window at (40,
      // 60) moves it to (100, 60).
      w.setFramePosition(QPoint(x ? pixels(*x) : at.x(), y ? pixels(*y) : at.y()));
    }
    if (width || height)
      w.resize(width ? pixels(*width) : w.width(), height ? pixels(*height) : w.height());
    return done;
  }
  if (method == "setMinimumSize") {
    checkRatio(args);
    const double width = requiredNumber(args, "width");
    const double height = requiredNumber(args, "height");
    // Zero is allowed here, unlike in setBounds, and means no lower limit in that direction.
    if (width < 0 || height < 0) throw BadArguments("the minimum size is negative");
    w.setMinimumSize(QSize(pixels(width), pixels(height)));
    return done;
  }
  if (method == "isMinimized")
    return MethodResult::success(has(w.windowStates(), Qt::WindowMinimized));
  if (method == "isMaximized")
    return MethodResult::success(has(w.windowStates(), Qt::WindowMaximized));
  if (method == "isFullScreen")
    return MethodResult::success(has(w.windowStates(), Qt::WindowFullScreen));
  if (method == "isAlwaysOnTop")
    return MethodResult::success(w.flags().testFlag(Qt::WindowStaysOnTopHint));
  if (method == "restore") {
    // Only the minimized bit is cleared, so a window that was maximized before comes back
    // maximized. Showing it afterwards covers a window that was also hidden.
    setState(w, Qt::WindowMinimized, false);
    w.setVisible(true);
    return done;
  }
  if (method == "show") {
    const bool inactive = optionalBool(args, "inactive", false);
    w.setVisible(true);
    // An inactive show leaves out both requests, so this call does not ask for the keyboard focus.
    if (!inactive) {
      w.raise();
      w.requestActivate();
    }
    return done;
  }
  if (method == "focus") {
    w.raise();
    w.requestActivate();
    return done;
  }
  if (method == "hide") {
    w.hide();
    return done;
  }
  if (method == "minimize") {
    setState(w, Qt::WindowMinimized, true);
    return done;
  }
  if (method == "maximize") {
    if (optionalBool(args, "vertically", false)) {
      // Full height of the work area, the width and the left edge kept.
      if (QScreen* screen = w.screen() ? w.screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        w.setFramePosition(QPoint(w.framePosition().x(), area.top()));
        w.resize(w.width(), area.height());
      }
    } else {
      setState(w, Qt::WindowMaximized, true);
    }
    return done;
  }
  if (method == "unmaximize") {
    setState(w, Qt::WindowMaximized, false);
    return done;
  }
  if (method == "setFullScreen") {
    setState(w, Qt::WindowFullScreen, requiredBool(args, "isFullScreen"));
    return done;
  }
  if (method == "setAlwaysOnTop") {
    w.setFlag(Qt::WindowStaysOnTopHint, requiredBool(args, "isAlwaysOnTop"));
    return done;
  }
  if (method == "setSkipTaskbar") {
    // A tool window stays out of the task bar; the window's other flags are kept.
    const bool skip = requiredBool(args, "isSkipTaskbar");
    const Qt::WindowType type = skip ? Qt::Tool : Qt::Window;
    const Qt::WindowFlags flags = w.flags();
    // The window type is a value within the flags and not a single bit: Qt::Tool includes the bit
    // of Qt::Window, so testing or setting one bit could not tell them apart. The old type is
    // therefore masked out whole before the new one goes in, and nothing is set when the type is
    // already right.
    if ((flags & Qt::WindowType_Mask) != type) w.setFlags((flags & ~Qt::WindowType_Mask) | type);
    return done;
  }
  if (method == "setTitleBarStyle") {
    const std::string style = requiredText(args, "titleBarStyle");
    if (style != "hidden" && style != "normal")
      throw BadArguments("\"titleBarStyle\" is neither hidden nor normal");
    w.setFlag(Qt::FramelessWindowHint, style == "hidden");
    return done;
  }
  if (method == "setTitle") {
    w.setTitle(QString::fromStdString(requiredText(args, "title")));
    return done;
  }
  if (method == "setPreventClose") {
    // Takes effect at the next close event, where eventFilter reads it.
    preventClose_ = requiredBool(args, "isPreventClose");
    return done;
  }
  if (method == "destroy") {
    runnerWindow_.quit();
    return done;
  }
  if (method == "startDragging") {
    w.startSystemMove();
    return done;
  }
  if (method == "startResizing") {
    const std::string edge = requiredText(args, "resizeEdge");
    if (std::find(std::begin(kEdgeNames), std::end(kEdgeNames), edge) == std::end(kEdgeNames))
      throw BadArguments("\"resizeEdge\" " + edge + " is no edge");
    // Sides combine into corners: top and left both true give Qt::TopEdge | Qt::LeftEdge. All four
    // keys must be present, the false ones too.
    Qt::Edges edges;
    if (requiredBool(args, "top")) edges |= Qt::TopEdge;
    if (requiredBool(args, "bottom")) edges |= Qt::BottomEdge;
    if (requiredBool(args, "left")) edges |= Qt::LeftEdge;
    if (requiredBool(args, "right")) edges |= Qt::RightEdge;
    if (!edges) throw BadArguments("no side of the window is named");
    // False when the window system cannot resize the window (no pointer grab, offscreen).
    return MethodResult::success(w.startSystemResize(edges));
  }
  return MethodResult::notImplemented();
}

}  // namespace vusk::runner
