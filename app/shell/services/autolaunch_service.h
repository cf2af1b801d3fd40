#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "foundation/error_text.h"
#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "platform/launch_at_login.h"

namespace vusk::shell {

// The entry's name in the start-up list: the product's Chinese and Latin names.
inline constexpr const char* kAutolaunchName = "Tolvi Tolvi";

// What the start-up list runs: the executable's full path in double quotes, left as it is when
// it already starts with one.
QString autolaunchCommand(const QString& executablePath);

// A failed launch-at-login operation; its text is the platform's error.
struct AutolaunchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Launch at login for this client. The facility behind it is configured once, when the service
// is made; every operation throws AutolaunchError when the platform fails.
class AutoLaunchService {
 public:
  explicit AutoLaunchService(platform::LaunchAtLogin facility) : facility_(std::move(facility)) {}

  QCoro::Task<bool> isEnabled();
  QCoro::Task<bool> enable();
  QCoro::Task<bool> disable();

  platform::LaunchAtLogin& facility() { return facility_; }

 private:
  platform::LaunchAtLogin facility_;
};

// The process-wide service, made on first use for the running executable on the process-wide
// registry.
AutoLaunchService& autolaunchService();

// Runs the action and gives its result. A failure is logged as
// "[autolaunch] <op> 失败: <error>", reported as the issue "autolaunch_failed" with the
// operation as detail, and gives none; nothing reaches the caller.
template <typename T>
QCoro::Task<std::optional<T>> setAutolaunchLogged(std::function<QCoro::Task<T>()> action,
                                                  QString op) {
  std::exception_ptr failure;
  try {
    QCoro::Task<T> running = action();
    co_return co_await std::move(running);
  } catch (...) {
    failure = std::current_exception();
  }
  appLog(QStringLiteral("[autolaunch] ") + op + QStringLiteral(" 失败: ") + exceptionText(failure));
  reportIssue(QStringLiteral("autolaunch_failed"), op);
  co_return std::nullopt;
}

// Creates (or opens) the approval key, which is missing where no program was ever approved.
// A failure is logged and the caller goes on.
void ensureStartupApprovedKey(platform::Registry& reg);

// Turns launch at login on or off; false when the platform failed.
QCoro::Task<bool> enableAutolaunch(AutoLaunchService& service);
QCoro::Task<bool> disableAutolaunch(AutoLaunchService& service);

// Makes the start-up entry match `wanted`. An unanswered question counts as a mismatch, so the
// change is made anyway.
QCoro::Task<void> syncAutolaunch(AutoLaunchService& service, bool wanted);

}  // namespace vusk::shell
