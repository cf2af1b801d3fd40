#pragma once

// Records the lines of the application log (appLog) for a test through the in-app list's
// consumer, and detaches it afterwards.

#include <QString>
#include <QStringList>

#include "foundation/logger.h"
#include "log_capture.h"

namespace vusk::test {

class AppLogCapture : public CapturedLines {
 public:
  AppLogCapture() {
    setLogEntryConsumer([this](const AppLogEntry& e) { lines_ << e.payload; });
  }
  ~AppLogCapture() { setLogEntryConsumer(nullptr); }
  AppLogCapture(const AppLogCapture&) = delete;
  AppLogCapture& operator=(const AppLogCapture&) = delete;
};

}  // namespace vusk::test
