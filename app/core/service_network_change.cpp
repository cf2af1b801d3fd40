/*
 * Reacts to a network change by flushing the core's DNS cache, on a real switch also closing its
 * connections and scheduling a later provider check, and then deciding IPv6 anew. The IPv6
 * decision goes to the core through a hook in service mode, and a named port tells its registered
 * receiver to rebuild. Failures of the core calls end as false or a skipped step, so one failing
 * call does not stop the next. Work resumed after a wait tests a shared life flag before it
 * touches the object.
 */
#include "core/service_network_change.h"

#include <QJsonObject>
#include <stdexcept>

#include <platform/method_channel.h>

#include "core/controller_client.h"
#include "core/quit_coordinator.h"
#include "foundation/correlation.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "models/config.h"
#include "net/async_slot.h"

namespace vusk {

namespace {
QString boolText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

// ------------------------------------------------------------------ port names

void PortNameRegistry::registerPort(const QString& name, Port port) {
  std::lock_guard lock(mutex_);
  // An empty port erases the name, so lookup does not hand out a function that would throw when
  // called.
  if (port)
    ports_[name] = std::move(port);
  else
    ports_.erase(name);
}

void PortNameRegistry::removePort(const QString& name) {
  std::lock_guard lock(mutex_);
  ports_.erase(name);
}

std::optional<PortNameRegistry::Port> PortNameRegistry::lookup(const QString& name) const {
  std::lock_guard lock(mutex_);
  const auto it = ports_.find(name);
  if (it == ports_.end()) return std::nullopt;
  // Returns a copy, so the caller runs the port after the lock is released and the port may itself
  // register or remove names.
  return it->second;
}

PortNameRegistry& portNameRegistry() {
  static PortNameRegistry registry;
  return registry;
}

// True means only that the port was called, not that a rebuild finished; no registered port and a
// throwing port both give false.
bool requestIpv6Rebuild() {
  try {
    const auto port = portNameRegistry().lookup(QString::fromLatin1(kIpv6RebuildPortName));
    if (!port) return false;
    (*port)(QStringLiteral("ipv6"));
    return true;
  } catch (...) {
    return false;
  }
}

// ------------------------------------------------------------------ channel and store

QCoro::Task<bool> setCoreIpv6(platform::MethodChannel* channel, bool enable, Clock& clock,
                              Millis limit) {
  if (!channel) throw std::logic_error("the method channel \"vpn\" is not set up");
  // The reply and the timer share this slot, so a reply that never comes still ends the wait with
  // false after the limit.
  AsyncSlot<bool> answer;
  nlohmann::json arguments = nlohmann::json::object();
  arguments["enable"] = enable;
  channel->invokeMethod(
      "setCoreIpv6", std::move(arguments), [answer](platform::MethodResult result) {
        // The type is tested before get, which would throw on a null or non-boolean value.
        const bool ok = result.ok() && result.value.is_boolean() && result.value.get<bool>();
        QObject* context = QCoreApplication::instance();
        if (!context) return;
        // Queued to the application object's thread, so the slot is set there whichever thread
        // delivers the reply.
        QMetaObject::invokeMethod(
            context, [answer, ok] { answer.set(ok); }, Qt::QueuedConnection);
      });
  const Clock::TimerId timer = clock.schedule(limit, [answer] { answer.set(false); });
  const LifeWatch clockLife = clock.life();
  const bool ok = co_await answer;
  // The clock may have been destroyed during the wait, and the timer can be cancelled only while
  // it exists.
  if (clockLife) clock.cancel(timer);
  co_return ok;
}

QCoro::Task<std::optional<Config>> readStoredConfig(PreferencesStore* store) {
  if (!store) co_return std::nullopt;
  try {
    const bool ready = co_await store->prefsReady();
    if (!ready) co_return std::nullopt;
    // Another engine of the app may have written the file since this one loaded it.
    std::shared_ptr<SharedPreferences> current = co_await store->instance();
    if (!current) co_return std::nullopt;
    const std::shared_ptr<SharedPreferences> fresh = SharedPreferences::load(current->file());
    const std::optional<QString> text = fresh->getString(QStringLiteral("config"));
    if (!text || text->trimmed().isEmpty()) co_return std::nullopt;
    const Json json = Json::parse(text->toStdString());
    co_return std::optional<Config>(fromJson<Config>(json));
  } catch (...) {
    // Malformed JSON ends here too, so callers see the same empty result as for a missing config.
    co_return std::nullopt;
  }
}

// Empty means no readable config, which differs from a stored false.
QCoro::Task<std::optional<bool>> readStoredConfigSetting(PreferencesStore* store) {
  const std::optional<Config> config = co_await readStoredConfig(store);
  if (!config) co_return std::nullopt;
  co_return config->patchClashConfig.ipv6;
}

// ------------------------------------------------------------------ handler

ServiceNetworkChange::ServiceNetworkChange(Clock& clock, Hooks hooks)
    : clock_(clock), hooks_(std::move(hooks)) {
  if (!hooks_.requestIpv6Rebuild) hooks_.requestIpv6Rebuild = [] { return requestIpv6Rebuild(); };
}

// Coroutines and timers hold their own copy of this pointer, so they can still read the flag after
// the object is gone.
ServiceNetworkChange::~ServiceNetworkChange() { *alive_ = false; }

void ServiceNetworkChange::log(const QString& line) const {
  if (hooks_.log)
    hooks_.log(line);
  else
    appLog(line);
}

namespace {
// The re-probe runs on its own; the frame frees itself when it ends.
CorrelatedTask<void> detached(std::function<QCoro::Task<void>()> job) {
  // The job is a by-value parameter and so lives in this frame; the coroutine it returns reads the
  // lambda's captures from there until it ends.
  QCoro::Task<void> running = job();
  co_await std::move(running);
}
}  // namespace

QCoro::Task<void> ServiceNetworkChange::serviceNetworkChange(ControllerSource client,
                                                             bool isSwitch) {
  auto alive = alive_;
  bool dns = false;
  if (ControllerClient* c = client ? client() : nullptr) {
    try {
      QCoro::Task<bool> flush = c->flushDnsCache();
      dns = co_await std::move(flush);
    } catch (...) {
      dns = false;
    }
  }
  if (!*alive) co_return;
  if (isSwitch) {
    bool conn = false;
    // The client is asked for again because the core may have changed during the flush.
    if (ControllerClient* c = client ? client() : nullptr) {
      try {
        QCoro::Task<bool> close = c->closeAllConnections();
        conn = co_await std::move(close);
      } catch (...) {
        conn = false;
      }
    }
    if (!*alive) co_return;
    log(QStringLiteral("[netchange] 切网清理: dns=") + boolText(dns) + QStringLiteral(" conn=") +
        boolText(conn));
    // The delayed check is not awaited, so the IPv6 decision below does not wait for it.
    clock_.schedule(kProviderReprobeDelay, [this, alive, client] {
      if (!*alive) return;
      CorrelatedTask<void> run = detached([this, alive, client]() -> QCoro::Task<void> {
        if (!*alive) co_return;
        co_await reprobeProviders(client);
      });
    });
  } else {
    log(QStringLiteral("[netchange] 网络事件(非切网),只清 DNS 缓存: ") + boolText(dns));
  }
  co_await rejudgeIpv6();
}

// Checks the providers one after another and counts the successes: of three, with one answering
// false and one throwing, the count is 1 and the log reports 1.
QCoro::Task<void> ServiceNetworkChange::reprobeProviders(ControllerSource client) {
  auto alive = alive_;
  int count = 0;
  ControllerClient* c = client ? client() : nullptr;
  if (c) {
    QJsonObject providers;
    try {
      QCoro::Task<QJsonObject> fetch = c->fetchProxyProviders();
      // If the fetch throws, the object stays empty and the loop has nothing to check.
      providers = co_await std::move(fetch);
    } catch (...) {
    }
    for (const QString& name : providers.keys()) {
      if (!*alive) co_return;
      // The client may have gone with its core meanwhile.
      if (!client || client() != c) break;
      try {
        QCoro::Task<bool> check = c->healthCheckProvider(name);
        const bool ok = co_await std::move(check);
        if (ok) ++count;
      } catch (...) {
      }
    }
  }
  if (!*alive) co_return;
  if (count > 0) log(QStringLiteral("[health-check] 切网后重探 %1 个 provider").arg(count));
  // Counts completed runs, including those without a client or with no healthy provider.
  ++reprobesDone_;
}

QCoro::Task<void> ServiceNetworkChange::rejudgeIpv6() {
  auto alive = alive_;
  std::exception_ptr error;
  try {
    // Without a detection hook this stays false, and the branch for no IPv6 route runs.
    bool has = false;
    if (hooks_.detectIpv6Route) {
      QCoro::Task<bool> detect = hooks_.detectIpv6Route();
      has = co_await std::move(detect);
    }
    if (!*alive) co_return;
    const bool serviceMode = hooks_.runningInServiceMode && hooks_.runningInServiceMode();
    // Gives false without any call outside service mode. The lambda must outlive the tasks it
    // returns, since their coroutines read its captures.
    auto push = [this, serviceMode](bool enable) -> QCoro::Task<bool> {
      if (!serviceMode || !hooks_.setCoreIpv6) co_return false;
      QCoro::Task<bool> call = hooks_.setCoreIpv6(enable);
      const bool ok = co_await std::move(call);
      co_return ok;
    };
    if (has) {
      std::optional<bool> wants;
      if (hooks_.readStoredConfigSetting) {
        QCoro::Task<std::optional<bool>> read = hooks_.readStoredConfigSetting();
        wants = co_await std::move(read);
      }
      if (!*alive) co_return;
      // A stored false and an unreadable config both stop here: a usable route alone does not turn
      // IPv6 on, and nothing is pushed, logged or notified.
      if (wants == true) {
        QCoro::Task<bool> pushing = push(true);
        const bool ok = co_await std::move(pushing);
        if (!*alive) co_return;
        log(QStringLiteral("[ipv6] 切网后底层有可用 IPv6 且用户开着 → 恢复 ipv6=true (") +
            (ok ? QStringLiteral("已下发") : QStringLiteral("未下发:下发失败,见原生日志")) +
            QStringLiteral(")"));
        // Sent even when the push failed, because the receiver makes its own decision.
        notifyIpv6Recheck([this](const QString& l) { log(l); }, hooks_.requestIpv6Rebuild);
      }
    } else {
      QCoro::Task<bool> pushing = push(false);
      const bool ok = co_await std::move(pushing);
      if (!*alive) co_return;
      log(QStringLiteral("[ipv6] 切网后底层无可用 IPv6 → 降级 ipv6=false (下发") +
          (ok ? QStringLiteral("成功") : QStringLiteral("失败,下次切网再试")) +
          QStringLiteral(")"));
      notifyIpv6Recheck([this](const QString& l) { log(l); }, hooks_.requestIpv6Rebuild);
    }
  } catch (...) {
    error = std::current_exception();
  }
  // Logging uses the hooks, so an error that arrives after destruction is dropped.
  if (error && *alive)
    log(QStringLiteral("[ipv6] 切网重判失败(忽略,下次切网再试): ") + quitErrorText(error));
}

// An empty request falls back to the registered port; a throwing one counts as not sent and
// selects the second message.
void notifyIpv6Recheck(const std::function<void(const QString&)>& log,
                       const std::function<bool()>& request) {
  bool sent = false;
  try {
    sent = request ? request() : requestIpv6Rebuild();
  } catch (...) {
    sent = false;
  }
  const QString line =
      sent ? QStringLiteral(
                 "[ipv6] 已发出重判通知(界面在的话按新网络重判 IPv6,DNS 层不一致时重载配置)")
           : QStringLiteral(
                 "[ipv6] 界面引擎不在,本次只热改了内核自己的 IPv6;应用侧 DNS 等下次生成配置时对齐");
  if (log)
    log(line);
  else
    appLog(line);
}

}  // namespace vusk
