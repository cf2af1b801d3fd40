#pragma once

// Records what the client hands to the system's opener while it lives (the opener answers as
// told: that it opened each one, unless `answer` says otherwise), and puts the default opener
// back afterwards.

#include <string>
#include <vector>

#include "platform/shell.h"

namespace vusk::test {

class OpenerCapture {
 public:
  OpenerCapture() {
    platform::setShellOpener([this](const std::string& target) {
      opened.push_back(target);
      return answer;
    });
  }
  ~OpenerCapture() { platform::setShellOpener({}); }
  OpenerCapture(const OpenerCapture&) = delete;
  OpenerCapture& operator=(const OpenerCapture&) = delete;

  std::vector<std::string> opened;
  bool answer = true;
};

}  // namespace vusk::test
