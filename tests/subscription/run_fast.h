#pragma once

// Runs the event loop until `task` ends while moving virtual time `step` for every real
// millisecond, so the download limits (tens of seconds) pass in well under a second of real time
// while a loopback answer (a few ms) stays far inside them. The loop blocks until the next
// event, as the application's does.

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "foundation/clock.h"
#include "subscription/subscription_downloader.h"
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

// Ends what the downloader of a test still runs (a download its caller gave up on, or one still
// waiting on a stand-in), so that none of it resumes into the fixture after the test.
inline void endDownloads(SubscriptionDownloader& downloader) {
  downloader.close();
  awaitTask(downloader.settled(), std::chrono::seconds(10));
}

}  // namespace vusk::test
