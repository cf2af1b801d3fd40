#pragma once

// The controller side of the routing reads the tray and the rule test page use: the rule list
// (no request without a core), the tray's read of the final catch-all target, the rule test
// page's run step (only the latest test is shown) and the copy of the proxy environment line.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "core/rules_view.h"
#include "models/enums.h"

namespace vusk {

inline constexpr const char* kEmptyRulesText = "{\"rules\":[]}";

// GET "/rules" as JSON text; {"rules":[]} without a core (no request) or on failure.
QCoro::Task<QString> fetchRulesText(ControllerSource client);
// The rules of the running core; empty on any failure.
QCoro::Task<std::vector<CoreRule>> readRunningCoreRules(ControllerSource client);

// The tray holder's fields for the final rule.
struct TrayFinalRule {
  std::optional<QString> target;
  std::optional<Mode> mode;
  QString groupKey;
  bool loading = false;
  // Advanced by the holder whenever the connection is not up: older reads are dropped.
  std::uint64_t requestCounter = 0;
};

struct FinalRuleHooks {
  std::function<QCoro::Task<std::vector<CoreRule>>()> readRules;
  std::function<bool()> trayStateExists;
  std::function<void()> updateTrayStatusLabel;
};

// The tray's read, started with the holder's counter at that moment (the holder has set its
// loading flag). The loading flag is cleared in every case.
QCoro::Task<void> readFinalRuleTarget(std::weak_ptr<TrayFinalRule> tray,
                                      std::uint64_t requestNumber, QString groupKey,
                                      FinalRuleHooks hooks);

struct RuleTestPageState {
  std::optional<RuleMatchResult> result;
  bool invalidInput = false;
  bool loading = false;
  std::uint64_t requestCounter = 0;
};

struct RuleTestHooks {
  // The typed text as host, port and network; none when it does not read.
  std::function<std::optional<RuleTestTarget>(const QString& text)> parseInput;
  std::function<void()> clearFocus;
  std::function<QCoro::Task<RuleMatchResult>(RuleTestTarget)> runRuleMatch;
};

// The page's run action: an unreadable text marks the input invalid (an empty one does not)
// and clears the result; otherwise the test runs and its answer is shown unless the page went
// away or a newer test started meanwhile.
QCoro::Task<void> runRuleMatchTest(std::weak_ptr<RuleTestPageState> page, QString typed,
                                   RuleTestHooks hooks);

// Puts proxyEnvironmentText(port) on the clipboard, in the syntax of this machine's terminal.
void copyProxyEnvironment(int port, const std::function<void(const QString&)>& setClipboard);

}  // namespace vusk
