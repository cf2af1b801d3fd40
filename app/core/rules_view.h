#pragma once

// Reads of the running core's routing: the rule list, the final catch-all target shown by the
// tray in rule mode, and the rule-match test (which rule a host and port would hit).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "models/enums.h"

namespace vusk {

class ControllerClient;

struct CoreRule {
  QString type;
  QString proxy;  // the target
  bool operator==(const CoreRule&) const = default;
};

// The rule list of a "/rules" answer; empty for an empty or broken text.
std::vector<CoreRule> readCoreRules(const QString& rulesJson);
// The proxy of the first MATCH rule (any case) with a non-empty proxy.
std::optional<QString> finalRuleTarget(const std::vector<CoreRule>& rules);

// RuleMatchStatus (ok, failed, notRunning, unsupported) is the models' enumeration.

struct RuleMatchResult {
  RuleMatchStatus status = RuleMatchStatus::failed;
  QString mode, rule, payload, target, proxy;
  QStringList chains;
  std::optional<QString> ip;
  bool dns = false;
  std::optional<QString> dnsError;
  std::optional<QString> error;
  bool operator==(const RuleMatchResult&) const = default;
};

struct RuleTestTarget {
  QString host;
  int port = 0;
  QString network;
};

// The answer of one rule-match request: data and status, or only the error text when no
// response came (status none).
struct RuleMatchAnswer {
  QByteArray data;
  std::optional<int> status;
};

// GET "/vusk/rule-match" (14 s receive, 12 s overall); none without a client.
QCoro::Task<std::optional<RuleMatchAnswer>> matchRule(ControllerClient* client, QString host,
                                                      int port);
RuleMatchResult parseRuleMatchAnswer(std::optional<int> status, const QByteArray& data);
// Time-outs (the 12 s limit, receive/connect) -> ruleMatchTimeout; else ruleMatchNoResponse.
QString ruleMatchErrorText(const std::exception_ptr& error);
QCoro::Task<RuleMatchResult> runRuleMatch(ControllerClient* client, RuleTestTarget target);

// "fe80::1%eth0" and bare IPv6 literals: true; host names, "host:port" and a "%" that names
// no zone: false.
bool isIpv6LiteralWithZone(const QString& text);
// How a terminal sets environment variables: PowerShell's `$env:` or a POSIX shell's `export`.
enum class ShellSyntax { PowerShell, Posix };
// The syntax of this machine's usual terminal.
ShellSyntax nativeShellSyntax();
// The line that sets http_proxy, https_proxy and all_proxy to the local proxy.
QString proxyEnvironmentText(int port, ShellSyntax syntax = ShellSyntax::PowerShell);

}  // namespace vusk
