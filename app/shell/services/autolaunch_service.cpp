#include "shell/services/autolaunch_service.h"

#include <QCoreApplication>

namespace vusk::shell {

namespace {

[[noreturn]] void throwPlatform(const platform::Status& status) {
  throw AutolaunchError(std::string(errortype::kPlatform) + ": " + status.message);
}

}  // namespace

QString autolaunchCommand(const QString& executablePath) {
  if (executablePath.startsWith(u'"')) return executablePath;
  return u'"' + executablePath + u'"';
}

QCoro::Task<bool> AutoLaunchService::isEnabled() {
  platform::Result<bool> enabled = facility_.isEnabled();
  if (!enabled) throwPlatform(enabled.status);
  co_return *enabled;
}

QCoro::Task<bool> AutoLaunchService::enable() {
  if (platform::Status s = facility_.enable(); !s) throwPlatform(s);
  co_return true;
}

QCoro::Task<bool> AutoLaunchService::disable() {
  if (platform::Status s = facility_.disable(); !s) throwPlatform(s);
  co_return true;
}

AutoLaunchService& autolaunchService() {
  static AutoLaunchService service(platform::LaunchAtLogin(
      kAutolaunchName, autolaunchCommand(QCoreApplication::applicationFilePath()).toStdString()));
  return service;
}

void ensureStartupApprovedKey(platform::Registry& reg) {
  const platform::Status s =
      reg.createKey(platform::RegHive::CurrentUser, platform::regkeys::kStartupApprovedRun);
  if (!s)
    appLog(QStringLiteral("[autolaunch] 建 StartupApproved 键失败(继续尝试): ") +
           QString::fromStdString(s.message));
}

QCoro::Task<bool> enableAutolaunch(AutoLaunchService& service) {
  ensureStartupApprovedKey(service.facility().registry());
  QCoro::Task<std::optional<bool>> enabling =
      setAutolaunchLogged<bool>([&service] { return service.enable(); }, QStringLiteral("enable"));
  const std::optional<bool> done = co_await std::move(enabling);
  co_return done.value_or(false);
}

QCoro::Task<bool> disableAutolaunch(AutoLaunchService& service) {
  QCoro::Task<std::optional<bool>> disabling = setAutolaunchLogged<bool>(
      [&service] { return service.disable(); }, QStringLiteral("disable"));
  const std::optional<bool> done = co_await std::move(disabling);
  co_return done.value_or(false);
}

QCoro::Task<void> syncAutolaunch(AutoLaunchService& service, bool wanted) {
  QCoro::Task<std::optional<bool>> asking = setAutolaunchLogged<bool>(
      [&service] { return service.isEnabled(); }, QStringLiteral("isEnabled"));
  const std::optional<bool> enabled = co_await std::move(asking);
  if (enabled == wanted) co_return;
  if (wanted) {
    QCoro::Task<bool> enabling = enableAutolaunch(service);
    co_await std::move(enabling);
  } else {
    QCoro::Task<bool> disabling = disableAutolaunch(service);
    co_await std::move(disabling);
  }
}

}  // namespace vusk::shell
