/*
 * Carries the core's rule list and rule tests to the tray and the test page through coroutines.
 * The work itself comes in as hooks, and the owners are held weakly, so a read in progress does
 * not keep a closed page or tray alive. After each wait the owner is locked again and its request
 * counter compared before an answer is stored.
 */
#include "core/rule_pages.h"

#include "core/controller_client.h"

namespace vusk {

QCoro::Task<QString> fetchRulesText(ControllerSource client) {
  ControllerClient* c = client ? client() : nullptr;
  QCoro::Task<QString> reading =
      callRunningClientOr(c, &ControllerClient::fetchRules, QString::fromLatin1(kEmptyRulesText));
  const QString text = co_await std::move(reading);
  co_return text;
}

QCoro::Task<std::vector<CoreRule>> readRunningCoreRules(ControllerSource client) {
  QCoro::Task<QString> fetching = fetchRulesText(std::move(client));
  const QString text = co_await std::move(fetching);
  co_return readCoreRules(text);
}

QCoro::Task<void> readFinalRuleTarget(std::weak_ptr<TrayFinalRule> tray,
                                      std::uint64_t requestNumber, QString groupKey,
                                      FinalRuleHooks hooks) {
  // Stays empty when the hook is missing or throws, and is still stored below, so a failed read
  // clears an older target.
  std::optional<QString> target;
  try {
    if (hooks.readRules) {
      QCoro::Task<std::vector<CoreRule>> reading = hooks.readRules();
      const std::vector<CoreRule> rules = co_await std::move(reading);
      target = finalRuleTarget(rules);
    }
  } catch (...) {
  }
  const std::shared_ptr<TrayFinalRule> holder = tray.lock();
  if (!holder) co_return;
  // Cleared before the counter check, because a dropped read must not leave the holder loading.
  // With a read numbered 3 and a counter now at 4, only this flag changes.
  holder->loading = false;
  if (holder->requestCounter != requestNumber) co_return;  // the connection ended meanwhile
  holder->target = target;
  holder->mode = Mode::rule;
  holder->groupKey = groupKey;
  try {
    if (hooks.trayStateExists && hooks.trayStateExists() && hooks.updateTrayStatusLabel)
      hooks.updateTrayStatusLabel();
  } catch (...) {
  }
}

QCoro::Task<void> runRuleMatchTest(std::weak_ptr<RuleTestPageState> page, QString typed,
                                   RuleTestHooks hooks) {
  const std::optional<RuleTestTarget> target =
      hooks.parseInput ? hooks.parseInput(typed) : std::nullopt;
  if (hooks.clearFocus) hooks.clearFocus();
  std::uint64_t mine = 0;
  {
    // The strong reference ends with this block, so the page can be destroyed while the test runs.
    const std::shared_ptr<RuleTestPageState> state = page.lock();
    if (!state) co_return;
    if (!target) {
      state->invalidInput = !typed.trimmed().isEmpty();
      state->result.reset();
      co_return;
    }
    // Numbers this run. If a second run raises the counter to 2, the answer of run 1 no longer
    // matches and leaves the result and the loading flag to run 2.
    mine = ++state->requestCounter;
    state->invalidInput = false;
    state->loading = true;
  }
  RuleMatchResult result;
  result.status = RuleMatchStatus::notRunning;
  std::exception_ptr error;
  try {
    if (hooks.runRuleMatch) {
      QCoro::Task<RuleMatchResult> running = hooks.runRuleMatch(*target);
      result = co_await std::move(running);
    }
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    // Starts from a fresh result so that no field of a partial answer is shown beside the error.
    result = RuleMatchResult{};
    result.status = RuleMatchStatus::failed;
    result.error = ruleMatchErrorText(error);
  }
  const std::shared_ptr<RuleTestPageState> state = page.lock();
  if (!state || state->requestCounter != mine) co_return;  // gone, or an older answer
  state->result = std::move(result);
  state->loading = false;
}

void copyProxyEnvironment(int port, const std::function<void(const QString&)>& setClipboard) {
  if (setClipboard) setClipboard(proxyEnvironmentText(port, nativeShellSyntax()));
}

}  // namespace vusk
