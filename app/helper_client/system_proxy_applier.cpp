#include "helper_client/system_proxy_applier.h"

#include "helper_client/system_proxy_cleanup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QRegularExpression>
#include <coroutine>

#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk {

std::optional<SystemProxySetting> readSystemProxySetting(platform::Registry& registry) {
  using platform::RegHive;
  if (!registry.keyExists(RegHive::CurrentUser, platform::regkeys::kInternetSettings))
    return std::nullopt;
  SystemProxySetting setting;
  auto enable =
      registry.getDword(RegHive::CurrentUser, platform::regkeys::kInternetSettings, "ProxyEnable");
  if (!enable && enable.code() != platform::win32::kFileNotFound) return std::nullopt;
  setting.enabled = enable && *enable != 0;
  auto server =
      registry.getString(RegHive::CurrentUser, platform::regkeys::kInternetSettings, "ProxyServer");
  if (!server && server.code() != platform::win32::kFileNotFound) return std::nullopt;
  if (server) setting.server = QString::fromStdString(*server).trimmed();
  return setting;
}

std::optional<int> parseProxyPort(const QString& text) {
  static const QRegularExpression port(QStringLiteral(":(\\d{2,5})(?!\\d)"));
  const auto m = port.match(text);
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

bool proxyServerNamesEndpoint(const QString& server, const QString& endpoint) {
  if (endpoint.isEmpty()) return false;
  static const QRegularExpression separators(QStringLiteral("[;\\s]+"));
  for (QString entry : server.split(separators, Qt::SkipEmptyParts)) {
    if (const qsizetype eq = entry.indexOf(u'='); eq >= 0) entry = entry.mid(eq + 1);
    // A scheme written as a URL ("http://127.0.0.1:7890") names the same endpoint.
    if (const qsizetype scheme = entry.indexOf(QStringLiteral("://")); scheme >= 0)
      entry = entry.mid(scheme + 3);
    while (entry.endsWith(u'/')) entry.chop(1);
    if (entry.compare(endpoint, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

bool proxyChangedByOthers(const std::optional<SystemProxySetting>& setting, const QString& marker) {
  return setting && setting->enabled && !marker.isEmpty() &&
         !proxyServerNamesEndpoint(setting->server, marker);
}

bool isOtherLocalProxyActive(const SystemProxySetting& setting, int port) {
  static const QRegularExpression local(
      QStringLiteral("(^|[=/\\s;])(127\\.0\\.0\\.1|localhost|\\[::1\\])(:|$)"));
  if (!setting.enabled || !local.match(setting.server).hasMatch()) return false;
  const auto serverPort = parseProxyPort(setting.server);
  return serverPort && *serverPort != port;
}

// ---------------------------------------------------------------------------- marker

SystemProxyMarker::SystemProxyMarker(QString valueName, platform::Registry& registry)
    : valueName_(std::move(valueName)), registry_(&registry) {}

QString SystemProxyMarker::defaultValueName() {
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

bool SystemProxyMarker::mark(int port) {
  return registry_
      ->setString(platform::RegHive::CurrentUser, platform::regkeys::kSysProxyMarker,
                  valueName_.toStdString(), "127.0.0.1:" + std::to_string(port))
      .ok();
}

std::optional<QString> SystemProxyMarker::read() const {
  auto value = registry_->getValue(platform::RegHive::CurrentUser,
                                   platform::regkeys::kSysProxyMarker, valueName_.toStdString());
  if (!value || value->type != platform::RegType::String) return std::nullopt;
  return QString::fromStdString(value->string);
}

void SystemProxyMarker::remove() {
  registry_->deleteValue(platform::RegHive::CurrentUser, platform::regkeys::kSysProxyMarker,
                         valueName_.toStdString());
}

// ---------------------------------------------------------------------------- channel

namespace {

struct ChannelCall {
  bool finished = false;
  bool timedOut = false;
  platform::MethodResult result;
  std::coroutine_handle<> waiter;

  void finish(platform::MethodResult r, bool timeout) {
    if (finished) return;
    finished = true;
    timedOut = timeout;
    result = std::move(r);
    if (auto h = std::exchange(waiter, {})) h.resume();
  }
};

struct ChannelCallAwaiter {
  ChannelCall* call;
  bool await_ready() const noexcept { return call->finished; }
  void await_suspend(std::coroutine_handle<> h) noexcept { call->waiter = h; }
  void await_resume() noexcept {}
  ~ChannelCallAwaiter() {
    if (!call->finished) {
      call->waiter = {};
      call->finished = true;
    }
  }
};

std::optional<bool> channelOutcome(const std::string& method, const ChannelCall& call) {
  if (call.timedOut) throw SystemProxyTimeout();
  if (!call.result.ok())
    throw SystemProxyCallError(method + " failed: " + call.result.errorCode + " " +
                               call.result.errorMessage);
  if (call.result.value.is_boolean()) return call.result.value.get<bool>();
  return std::nullopt;
}

}  // namespace

SystemProxyChannel::SystemProxyChannel(Clock& clock, platform::MethodChannelHub& hub)
    : clock_(&clock), channel_(platform::channels::kProxy, hub) {}

QCoro::Task<std::optional<bool>> SystemProxyChannel::call(std::string method,
                                                          nlohmann::json arguments,
                                                          std::optional<Millis> limit) {
  auto call = std::make_shared<ChannelCall>();
  channel_.invokeMethod(method, std::move(arguments), [call](platform::MethodResult result) {
    QObject* context = QCoreApplication::instance();
    if (!context) return;
    QMetaObject::invokeMethod(
        context,
        [call, result = std::move(result)]() mutable { call->finish(std::move(result), false); },
        Qt::QueuedConnection);
  });
  Clock::TimerId timer = 0;
  if (limit && !call->finished)
    timer = clock_->schedule(*limit, [call] { call->finish({}, true); });
  const LifeWatch life = life_.watch();
  co_await ChannelCallAwaiter{call.get()};
  if (timer && life) clock_->cancel(timer);
  co_return channelOutcome(method, *call);
}

QCoro::Task<std::optional<bool>> SystemProxyChannel::startProxy(int port, QStringList bypass) {
  nlohmann::json list = nlohmann::json::array();
  for (const QString& domain : bypass) list.push_back(domain.toStdString());
  nlohmann::json arguments = nlohmann::json::object();
  arguments["port"] = port;
  arguments["bypassDomain"] = std::move(list);
  auto pending = call(std::string("StartProxy"), std::move(arguments), std::nullopt);
  co_return co_await std::move(pending);
}

QCoro::Task<std::optional<bool>> SystemProxyChannel::stopProxy(std::optional<Millis> limit) {
  auto pending = call(std::string("StopProxy"), nlohmann::json(), limit);
  co_return co_await std::move(pending);
}

// ---------------------------------------------------------------------------- applier

SystemProxyApplier::SystemProxyApplier(SystemProxyFacade& facade, SystemProxyMarker& marker,
                                       Clock& clock, platform::Registry& registry)
    : facade_(&facade), marker_(&marker), clock_(&clock), registry_(&registry) {}

QCoro::Task<std::optional<bool>> SystemProxyApplier::applySystemProxy(int port,
                                                                      QStringList bypass) {
  marker_->mark(port);
  const LifeWatch life = life_.watch();
  std::optional<bool> result;
  try {
    auto pending = facade_->startProxy(port, std::move(bypass));
    result = co_await std::move(pending);
  } catch (...) {
    if (life) marker_->remove();
    throw;
  }
  if (!life) co_return result;
  if (result != true) marker_->remove();
  co_return result;
}

QCoro::Task<bool> SystemProxyApplier::releaseOwnSystemProxy(std::optional<Millis> timeout) {
  const auto marker = marker_->read();
  const auto setting =
      marker ? readSystemProxySetting(*registry_) : std::optional<SystemProxySetting>();
  switch (decideSystemProxyCleanup(marker, setting)) {
    case SysProxyRelease::noMarker:
      logInfo(QStringLiteral("[sysproxy] 没有本 App 设过系统代理的标记,不动用户的代理设置"));
      co_return false;
    case SysProxyRelease::takenOver:
      logInfo(QStringLiteral("[sysproxy] 系统代理已被别的程序改成 ") + setting->server +
              QStringLiteral(",不清除"));
      marker_->remove();
      co_return false;
    case SysProxyRelease::stop:
      break;
  }
  const LifeWatch life = life_.watch();
  co_await facade_->stopProxy(timeout);
  if (life) marker_->remove();
  co_return true;
}

// ---------------------------------------------------------------------------- manager

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString resultText(const std::optional<bool>& r) {
  return r ? boolText(*r) : QStringLiteral("null");
}

void defaultApplyFailed() {
  showErrorToast(userMessage(
      "systemProxyApplyFailed",
      "Could not apply the system proxy, so browsers and other apps are not going through the "
      "VPN. Disconnect and reconnect, or switch to TUN mode."));
  reportIssue(QStringLiteral("sysproxy_apply_failed"), QStringLiteral("windows|other|"));
}

struct IdleAwaiter {
  std::vector<std::function<void()>>* waiters;
  bool ready;
  bool await_ready() const noexcept { return ready; }
  void await_suspend(std::coroutine_handle<> h) {
    waiters->push_back([h] { h.resume(); });
  }
  void await_resume() noexcept {}
};

}  // namespace

ProxyManager::ProxyManager(SystemProxyApplier& applier, Hooks hooks)
    : applier_(&applier), hooks_(std::move(hooks)) {
  if (!hooks_.applyFailed) hooks_.applyFailed = defaultApplyFailed;
  logInfo(QStringLiteral("[ProxyManager] initState called, proxy=exists"));
}

ProxyManager::~ProxyManager() = default;

void ProxyManager::onProxyState(const ProxyState& state) {
  logInfo(QStringLiteral("[ProxyManager] proxyStateProvider changed: prev=") +
          (previous_ ? boolText(previous_->isStart) : QStringLiteral("null")) +
          QStringLiteral(", next=") + boolText(state.isStart) + QStringLiteral(", systemProxy=") +
          boolText(state.systemProxy));
  if (previous_ && sameProxyState(*previous_, state)) return;
  previous_ = state;
  queue_.push_back(state);
  if (!running_) {
    running_ = true;
    runner_ = std::make_unique<QCoro::Task<void>>(runQueue());
  }
}

QCoro::Task<void> ProxyManager::runQueue() {
  const LifeWatch life = life_.watch();
  while (!queue_.empty()) {
    ProxyState next = queue_.front();
    queue_.erase(queue_.begin());
    try {
      auto pending = _updateProxy(std::move(next));
      co_await std::move(pending);
    } catch (const std::exception& e) {
      logWarn(QStringLiteral("[ProxyManager] _updateProxy error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
      logWarn(QStringLiteral("[ProxyManager] _updateProxy error: unknown"));
    }
    if (!life) co_return;
  }
  running_ = false;
  auto waiters = std::move(idleWaiters_);
  idleWaiters_.clear();
  for (auto& resume : waiters) resume();
}

QCoro::Task<void> ProxyManager::whenIdle() { co_await IdleAwaiter{&idleWaiters_, !running_}; }

bool sameProxyState(const ProxyState& a, const ProxyState& b) {
  return a.isStart == b.isStart && a.systemProxy == b.systemProxy && a.bassDomain == b.bassDomain &&
         a.port == b.port;
}

QCoro::Task<void> ProxyManager::_updateProxy(ProxyState state) {
  if (exiting_) co_return;
  ++applications_;
  logInfo(QStringLiteral("[ProxyManager] _updateProxy called: isStart=") + boolText(state.isStart) +
          QStringLiteral(", systemProxy=") + boolText(state.systemProxy) +
          QStringLiteral(", port=") + QString::number(state.port) +
          QStringLiteral(", proxy=exists"));
  if (state.isStart && state.systemProxy) {
    logInfo(QStringLiteral("[ProxyManager] >>> Calling startProxy(port=") +
            QString::number(state.port) + QStringLiteral(", bypass=") +
            QString::number(state.bassDomain.size()) + QStringLiteral(" domains)"));
    QStringList bypass;
    for (const std::string& domain : state.bassDomain) bypass << QString::fromStdString(domain);
    const LifeWatch life = life_.watch();
    auto pending = applier_->applySystemProxy(static_cast<int>(state.port), std::move(bypass));
    const auto result = co_await std::move(pending);
    logInfo(QStringLiteral("[ProxyManager] <<< startProxy result: ") + resultText(result));
    if (result != true && life) {
      logWarn(QStringLiteral("[ProxyManager] startProxy 失败(result=") + resultText(result) +
              QStringLiteral("),系统代理未生效;原因: 未知"));
      hooks_.applyFailed();
    }
    co_return;
  }
  logInfo(QStringLiteral("[ProxyManager] >>> releaseOwnSystemProxy (isStart=") +
          boolText(state.isStart) + QStringLiteral(", systemProxy=") + boolText(state.systemProxy) +
          u')');
  co_await applier_->releaseOwnSystemProxy();
}

QCoro::Task<void> ExitProxyRelease::freezeProxyManager() {
  manager_.freeze();
  co_await manager_.whenIdle();
}

QCoro::Task<bool> ExitProxyRelease::releaseOwnSystemProxy(int, Millis limit) {
  const bool released = co_await applier_.releaseOwnSystemProxy(limit);
  co_return released;
}

}  // namespace vusk
