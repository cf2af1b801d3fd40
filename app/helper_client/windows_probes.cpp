/*
 * Answers questions about the user and the system and runs or stops processes, through the
 * platform layer. The functions keep no state between calls and need no order; apart from
 * runCommand, which throws when a tool cannot be started, they report a missing answer as none or
 * "unknown".
 */
#include "helper_client/windows_probes.h"

#include <signal.h>
#include <unistd.h>

#include <QRegularExpression>
#include <stdexcept>
#include <thread>

#include "platform/process.h"
#include "platform/process_info.h"

namespace vusk {

std::optional<QString> extractUserSid(const QString& text) {
  // Four groups of one to ten digits must follow; ten are enough for the largest 32-bit number,
  // 4294967295. "S-1-5-21-1-2-3-1001" matches, while "S-1-5-21-1-2-3", one group short, does not.
  // The pattern is not anchored, so the SID may stand anywhere in a tool's output.
  static const QRegularExpression local(QStringLiteral("S-1-5-21(?:-\\d{1,10}){4}"));
  static const QRegularExpression azure(QStringLiteral("S-1-12-1(?:-\\d{1,10}){4}"));
  if (auto m = local.match(text); m.hasMatch()) return m.captured(0);
  if (auto m = azure.match(text); m.hasMatch()) return m.captured(0);
  return std::nullopt;
}

std::optional<QString> currentUserSid() {
  return extractUserSid(QString::fromStdString(platform::currentUserSid()));
}

std::optional<uint32_t> readSmartAppControlPolicyValue(platform::Registry& registry) {
  auto value = registry.getDword(platform::RegHive::LocalMachine, platform::regkeys::kCiPolicy,
                                 "VerifiedAndReputablePolicyState");
  // None stays distinct from a stored 0, which smartAppControlStateName reports as "off".
  if (!value) return std::nullopt;
  return *value;
}

QString smartAppControlStateName(std::optional<uint32_t> policyValue) {
  if (!policyValue) return QStringLiteral("unknown");
  switch (*policyValue) {
    case 0:
      return QStringLiteral("off");
    case 1:
      return QStringLiteral("on");
    case 2:
      return QStringLiteral("evaluation");
    default:
      return QStringLiteral("unknown");
  }
}

// Nothing is awaited in here, so the calling thread is blocked until the tool ends; the task form
// only fits it to awaiting callers, who get the exception at their co_await.
QCoro::Task<CommandOutput> runCommand(QString program, QStringList arguments) {
  std::vector<std::string> args;
  for (const QString& a : arguments) args.push_back(a.toStdString());
  auto result = platform::runCommand(program.toStdString(), args);
  if (!result) throw std::runtime_error(result.status.message);
  co_return CommandOutput{result->exitCode, QString::fromLocal8Bit(result->standardOutput),
                          QString::fromLocal8Bit(result->standardError)};
}

namespace {
namespace fs = std::filesystem;

bool startedOnHome(pid_t pid, const fs::path& homeDir) {
  const auto args = platform::processArguments(pid);
  if (!args) return false;
  std::error_code ec;
  const fs::path wanted = fs::weakly_canonical(homeDir, ec);
  // Starts after the program name and stops one short of the end, so "-d" always has a value
  // behind it. For {core, -d, home} the size is 3 and i = 1 compares args[2]; a trailing "-d" is
  // ignored.
  for (size_t i = 1; i + 1 < args->size(); ++i) {
    if ((*args)[i] != "-d") continue;
    std::error_code argEc;
    const fs::path given = fs::weakly_canonical((*args)[i + 1], argEc);
    // A path that cannot be resolved counts as no match, so in doubt the process is left running.
    if (!ec && !argEc && given == wanted) return true;
  }
  return false;
}
}  // namespace

int killStrayCores(const std::filesystem::path& coreExecutable,
                   const std::filesystem::path& homeDir, std::chrono::milliseconds limit) {
  std::vector<pid_t> stopped;
  try {
    const uint32_t uid = static_cast<uint32_t>(::geteuid());
    for (pid_t pid : platform::findProcessesByExecutable(coreExecutable, uid)) {
      if (pid == ::getpid()) continue;
      if (!homeDir.empty() && !startedOnHome(pid, homeDir)) continue;
      // Only processes that really took the signal are waited for and counted.
      if (::kill(pid, SIGKILL) == 0) stopped.push_back(pid);
    }
    // A killed process keeps its listening sockets until it is gone.
    const auto until = std::chrono::steady_clock::now() + limit;
    // The deadline is shared by all stopped processes: with the default of 2000 ms, three of them
    // still take about two seconds at most.
    for (pid_t pid : stopped) {
      while (std::chrono::steady_clock::now() < until) {
        const auto image = platform::processImagePath(pid);
        if (!image || !platform::processUserId(pid)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  } catch (...) {
  }
  // After an exception this still gives the number stopped up to then.
  return static_cast<int>(stopped.size());
}

}  // namespace vusk
