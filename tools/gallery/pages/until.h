#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

namespace vusk::gallery {

// Runs the event loop until `done` holds, for at most `limitMs` of real time.
QCoro::Task<bool> until(std::function<bool()> done, int limitMs = 20'000);

}  // namespace vusk::gallery
