#pragma once

// Recorders for the app-wide outlets the actions use: toasts, the root navigator's dialogs and
// the plain application log lines.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/window_control.h"
#include "support/fake_window_manager.h"
#include "support/log_capture.h"

namespace vusk::test {

using ToastRecorder = ToastCapture;

// Answers each dialog with the next queued answer (none when the queue is empty).
class DialogRecorder : public RootNavigator {
 public:
  DialogRecorder() { GlobalNavigator::instance().mount(this); }
  ~DialogRecorder() override { GlobalNavigator::instance().unmount(this); }
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    std::optional<QVariant> answer;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    }
    co_return answer;
  }
  std::vector<DialogContent> shown;
  std::deque<std::optional<QVariant>> answers;
};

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
  void scheduleFrame() override { ++framesAsked; }
  FrameCallbacks current;
  int framesAsked = 0;
};


}  // namespace vusk::test
