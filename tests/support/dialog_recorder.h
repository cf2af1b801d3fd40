#pragma once

// The app-wide root navigator for a test: mounted while it lives, it records every dialog it is
// asked to show and answers each with the next queued answer (none when the queue is empty).

#include <QVariant>
#include <deque>
#include <optional>
#include <vector>

#include "foundation/toasts.h"

namespace vusk::test {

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

}  // namespace vusk::test
