#pragma once

// Fakes of what the account pages reach through interfaces: the connectivity probe and the root
// navigator.

#include <QVariant>
#include <optional>
#include <vector>

#include "foundation/toasts.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::panel_api::test_fakes {

// Always finds the server unreachable and counts the probes.
class FakeProbe : public ConnectivityProbe {
 public:
  QCoro::Task<NetVerdict> probeConnectivity() override {
    ++probes;
    co_return NetVerdict::serverUnreachable;
  }
  int probes = 0;
};

// The root navigator: records dialogs and pops each with `answer` (none: dismissed).
class FakeNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    co_return answer;
  }
  std::vector<DialogContent> shown;
  std::optional<QVariant> answer;
};

}  // namespace vusk::panel_api::test_fakes
