/*
 * Collects application log lines and frame requests in plain members, so a test can read
 * afterwards what the code under test asked for.
 */
#pragma once

// Recorders for the app-wide outlets the actions use: toasts, the root navigator's dialogs and
// the plain application log lines.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/window_control.h"
#include "support/dialog_recorder.h"
#include "support/fake_window_manager.h"
#include "support/log_capture.h"

namespace vusk::test {

using ToastRecorder = ToastCapture;

// Setting a consumer replaces a global one and the destructor clears it, so two of these must not
// overlap. The lambda holds this object's address.
class AppLines {
 public:
  AppLines() {
    setLogEntryConsumer([this](const AppLogEntry& e) {
      lines << QString(e.payload).remove(QStringLiteral("[Tolvi] "));
    });
  }
  ~AppLines() { setLogEntryConsumer(nullptr); }
  QStringList lines;
};

class FakeScheduler : public FrameScheduler {
 public:
  FakeScheduler() {
    current.beginFrame = [] {};
    current.drawFrame = [] {};
  }
  FrameCallbacks callbacks() const override { return current; }
  void setCallbacks(FrameCallbacks c) override { current = std::move(c); }
  // Only counts the request; a test has to call the callbacks itself.
  void scheduleFrame() override { ++framesAsked; }
  FrameCallbacks current;
  int framesAsked = 0;
};

}  // namespace vusk::test
