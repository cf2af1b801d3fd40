#include "shell/boot/first_frame_watchdog.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <atomic>
#include <chrono>
#include <cstdlib>

#include "shell/boot/boot_log.h"

namespace vusk::shell {

namespace {
qint64 steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

FirstFrameWatchdog::~FirstFrameWatchdog() {
  if (timer_) clock_.cancel(*timer_);
  if (settledTimer_) clock_.cancel(*settledTimer_);
  for (const auto& c : connections_) QObject::disconnect(c);
}

void FirstFrameWatchdog::arm() {
  timer_ = clock_.schedule(kLimit, [this] {
    timer_.reset();
    noFrameWatchdog();
  });
}

void FirstFrameWatchdog::attach(QQuickWindow* window) {
  if (!window) return;
  auto started = renderStartedNs_;
  // The first frame's animations and layout (the items' polish) are done on the UI thread just
  // before the scene is synchronised for rendering.
  connections_.push_back(
      QObject::connect(window, &QQuickWindow::afterAnimating, window, [this] { onFirstLayout(); }));
  // The render thread stamps the frame; the UI thread hears of its end.
  connections_.push_back(QObject::connect(
      window, &QQuickWindow::beforeRendering, window, [started] { started->store(steadyNs()); },
      Qt::DirectConnection));
  connections_.push_back(QObject::connect(
      window, &QQuickWindow::afterRendering, window,
      [this, started, alive = std::weak_ptr<bool>(alive_)] {
        const qint64 begun = started->load();
        const qint64 micros = begun > 0 ? (steadyNs() - begun) / 1000 : 0;
        QMetaObject::invokeMethod(
            qApp,
            [this, micros, alive] {
              if (alive.lock()) onFirstRasterizedFrame({micros});
            },
            Qt::QueuedConnection);
      },
      Qt::DirectConnection));
  connections_.push_back(QObject::connect(
      window, &QQuickWindow::frameSwapped, window, [this] { onFirstFrame(); },
      Qt::QueuedConnection));
}

void FirstFrameWatchdog::onFirstLayout() {
  if (laidOut_) return;
  laidOut_ = true;
  bootLog(QStringLiteral("main:first-layout"));
}

void FirstFrameWatchdog::onFirstFrame() {
  if (built_) return;
  built_ = true;
  bootLog(QStringLiteral("main:first-frame"));
  if (!releaseHeap_) return;
  settledTimer_ = clock_.schedule(kSettled, [this] {
    settledTimer_.reset();
    releaseHeap_();
  });
}

void FirstFrameWatchdog::onFirstRasterizedFrame(const std::vector<qint64>& rasterMicros) {
  if (rasterized_ || rasterMicros.empty()) return;
  rasterized_ = true;
  bootLog(QStringLiteral("main:first-frame-rasterized"),
          QStringLiteral("rasterMs=") + QString::number(rasterMicros.front() / 1000.0, 'f', 1));
}

void FirstFrameWatchdog::noFrameWatchdog() {
  if (rasterized_) return;
  bootLog(QStringLiteral("main:NO-FRAME-RASTERIZED"),
          QStringLiteral("built=") + (built_ ? QStringLiteral("true") : QStringLiteral("false")) +
              QStringLiteral(" 疑似GPU/驱动/软渲染白屏(查显卡驱动/ANGLE)"));
}

}  // namespace vusk::shell
