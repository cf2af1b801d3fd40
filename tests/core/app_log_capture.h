#pragma once

// Records the lines of the application log (appLog) for a test through the in-app list's
// consumer, and detaches it afterwards.

#include <QString>
#include <QStringList>

#include "foundation/logger.h"

namespace vusk::test {

class AppLogCapture {
 public:
  AppLogCapture() {
    setLogEntryConsumer([this](const AppLogEntry& e) { lines_ << e.payload; });
  }
  ~AppLogCapture() { setLogEntryConsumer(nullptr); }
  AppLogCapture(const AppLogCapture&) = delete;
  AppLogCapture& operator=(const AppLogCapture&) = delete;

  const QStringList& lines() const { return lines_; }
  int count(const QString& needle) const {
    int n = 0;
    for (const auto& l : lines_)
      if (l.contains(needle)) ++n;
    return n;
  }

 private:
  QStringList lines_;
};

}  // namespace vusk::test
