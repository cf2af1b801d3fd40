#pragma once

// Runs the event loop until `task` ends while moving virtual time `step` for every real
// millisecond, so the download limits (tens of seconds) pass in well under a second of real time
// while a loopback answer (a few ms) stays far inside them. The loop blocks until the next
// event, as the application's does.

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "foundation/clock.h"
#include "support/await.h"

namespace vusk::test {

template <typename T>
T runFast(QCoro::Task<T> task, VirtualClock& clock, Millis step = Millis(50)) {
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.setInterval(1);
  QObject::connect(&tick, &QTimer::timeout, [&clock, step] { clock.advance(step); });
  tick.start();
  return detail::finish<T>(std::move(task), std::chrono::seconds(60), [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return true;
  });
}

}  // namespace vusk::test
