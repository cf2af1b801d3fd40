#pragma once

// Whether a window is still, for the checks that a page at rest draws nothing: no Qt animation
// runs (Qt Quick's animations run on this thread's animation timer), no kit loop runs on the
// window's frames, and no frame the window asked for is still to come. A slow machine cannot
// pass a page that keeps animating: the state says it moves however few frames it managed.
//
//   ASSERT_EQ(test::awaitStill(*window), "");
//   const int still = frames;
//   ... (the span the check looks over)
//   EXPECT_EQ(frames, still);
//   EXPECT_EQ(test::whyNotStill(*window), "");

#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <string>

#include "foundation/clock.h"
#include "support/qml_scene.h"
#include "ui_kit/motion/window_frames.h"

namespace vusk::test {

// How many animations run on this thread's animation timer (Qt Quick's and QAbstractAnimation's).
int runningQtAnimations();
// Whether the window has asked its platform window for an update that has not come yet.
bool updateRequestPending(QWindow& window);

// What keeps `window` from being still, or an empty text when it is.
inline std::string whyNotStill(QQuickWindow& window) {
  if (const int running = runningQtAnimations())
    return std::to_string(running) + " Qt animation(s) run";
  auto* frames = window.findChild<ui::WindowFrames*>(QString(), Qt::FindDirectChildrenOnly);
  if (frames && frames->ticker().wantsFrames()) return "a kit loop runs on the window's frames";
  if (updateRequestPending(window)) return "the window waits for a frame it asked for";
  return {};
}

// Counts the update requests a window is sent while it lives; a request delivered is the moment
// the window would draw. Filters installed later see events first: made after the kit's frame
// pacing or a render pause took hold, it counts the requests they hold back too.
class UpdateRequests final : public QObject {
 public:
  explicit UpdateRequests(QWindow& window) : window_(&window) { window.installEventFilter(this); }
  ~UpdateRequests() override { window_->removeEventFilter(this); }
  int seen = 0;

 private:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::UpdateRequest && watched == window_) ++seen;
    return false;
  }
  QWindow* window_;
};

// Asks `window` for a frame and waits until it has drawn it (everything marked before is in that
// frame) and is still after it and after one more turn of the event loop, asking for no further
// frame; while it waits, `clock` (the kit frames' clock when a test set one: its loops and held
// frames wait on it) moves 16 ms a turn. What kept it from being still when `ms` of real time
// have passed, empty when it is.
inline std::string awaitStill(QQuickWindow& window, VirtualClock* clock = nullptr, int ms = 5000) {
  QElapsedTimer elapsed;
  elapsed.start();
  UpdateRequests requests(window);
  int frames = 0;
  int requestsAtFrame = 0;
  QObject context;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &context, [&] {
    ++frames;
    requestsAtFrame = requests.seen;
  });
  std::string why = "the window drew no frame";
  while (elapsed.elapsed() < ms) {
    const int before = frames;
    window.update();
    waitUntil(
        [&] {
          if (frames > before) return true;
          if (clock) clock->advance(ui::WindowFrames::kFrameSpan);
          return false;
        },
        static_cast<int>(ms - elapsed.elapsed()));
    if (frames == before) return why;
    // One more turn of the event loop: what the frame set off through posted events or zero
    // timers (a call back that asks for the next frame) has come by its end.
    const int drawn = frames;
    bool turned = false;
    QTimer::singleShot(0, &context, [&] { turned = true; });
    waitUntil([&] { return turned; },
              static_cast<int>(std::max<qint64>(ms - elapsed.elapsed(), 1)));
    why = whyNotStill(window);
    if (why.empty() && (frames > drawn || requests.seen > requestsAtFrame))
      why = "the window asked for another frame";
    if (why.empty()) return why;
  }
  return why;
}

}  // namespace vusk::test
