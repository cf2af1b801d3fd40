/*
 * Runs the service side of the tunnel. serviceMain prepares log, settings, controller client and
 * debouncer in that order, subscribes to network changes and, on request, starts the tunnel. Host
 * calls arrive at VpnChannelBridge, which passes network changes to ServiceEntry; from there
 * NetChangeDebouncer gathers bursts and runs the clean-up under a time limit. ServiceEntry and the
 * debouncer each share an alive flag with their coroutines and callbacks, which must test it after
 * a wait before touching members.
 */
#include "shell/service/service_entry.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <stdexcept>

#include "core/controller_client.h"
#include "core/ipv6_probes.h"
#include "core/ipv6_route.h"
#include "foundation/app_directories.h"
#include "foundation/file_log_sink.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/single_key_settings.h"
#include "foundation/uncaught_errors.h"
#include "net/async_slot.h"
#include "shell/boot/boot_sequence.h"
#include "state/global_app_state.h"

namespace vusk::shell {

namespace {

QString errorText(const std::exception_ptr& error) { return uncaughtErrorText(error); }

// A text argument, an absent or null one as none; anything else is refused.
bool optionalText(const nlohmann::json& arguments, const char* key, std::optional<QString>& out) {
  // Cleared first, so a refused or absent argument leaves none and not an earlier value. An empty
  // text is still a text, distinct from none.
  out.reset();
  if (!arguments.is_object() || !arguments.contains(key) || arguments[key].is_null()) return true;
  if (!arguments[key].is_string()) return false;
  out = QString::fromStdString(arguments[key].get<std::string>());
  return true;
}

}  // namespace

// ------------------------------------------------------------------ bridge

platform::MethodChannelHub& vpnHostCalls() {
  static platform::MethodChannelHub hub;
  return hub;
}

VpnChannelBridge::VpnChannelBridge(platform::MethodChannelHub& toHost,
                                   platform::MethodChannelHub& fromHost,
                                   std::function<void(const QString&)> log)
    : toHost_(platform::channels::kVpn, toHost), fromHost_(&fromHost), log_(std::move(log)) {
  fromHost_->setHandler(platform::channels::kVpn,
                        [this](const std::string& method, const nlohmann::json& arguments,
                               platform::MethodReply reply) {
                          onVpnChannelCall(method, arguments, std::move(reply));
                        });
}

// The registered handler captures this, so it is replaced by an empty one before the bridge goes;
// the hub must outlive the bridge.
VpnChannelBridge::~VpnChannelBridge() { fromHost_->setHandler(platform::channels::kVpn, {}); }

void VpnChannelBridge::addListener(NetChangeListener listener) {
  // An empty function is dropped here, since calling it later would throw.
  if (listener) listeners_.push_back(std::move(listener));
}

void VpnChannelBridge::log(const QString& line) const {
  if (log_)
    log_(line);
  else
    appLog(line);
}

// Every branch replies once, and an unknown method gets an empty success instead of an error, so
// the host is not left waiting for an answer.
void VpnChannelBridge::onVpnChannelCall(const std::string& method, const nlohmann::json& arguments,
                                        platform::MethodReply reply) {
  if (method == "status") {
    reply(platform::MethodResult::success(false));
  } else if (method == "log") {
    // A text is logged as it is and other values as their JSON, so the number 3 becomes "3".
    const QString text = arguments.is_string()
                             ? QString::fromStdString(arguments.get<std::string>())
                         : arguments.is_null() ? QStringLiteral("null")
                                               : QString::fromStdString(arguments.dump());
    log(QStringLiteral("[vpn-native] ") + text);
    reply(platform::MethodResult::success());
  } else if (method == "networkChanged") {
    std::optional<QString> dns;
    std::optional<QString> best;
    // Both arguments are checked before any listener runs, so a malformed call has no partial
    // effect.
    if (!optionalText(arguments, "dns", dns) || !optionalText(arguments, "best", best)) {
      reply(platform::MethodResult::error("bad_arguments", "dns and best must be texts"));
      return;
    }
    // a copy: a listener may add another
    const std::vector<NetChangeListener> listeners = listeners_;
    // A missing dns reaches the listeners as an empty text, while a missing best stays none, which
    // the debouncer treats as unknown.
    for (const auto& listener : listeners) listener(dns.value_or(QString()), best);
    reply(platform::MethodResult::success());
  } else {
    reply(platform::MethodResult::success());
  }
}

VpnChannelBridge& vpnChannelBridge() {
  static VpnChannelBridge bridge;
  return bridge;
}

VpnChannelBridge* bridgeInServiceMode(const GlobalAppState& global) {
  // The process-wide bridge is made on first use, so asking outside service mode does not create
  // it or register its handler.
  return global.serviceMode ? &vpnChannelBridge() : nullptr;
}

QCoro::Task<TunStack> readStoredTunStack(PreferencesStore* prefs) {
  const std::optional<Config> config = co_await readStoredConfig(prefs);
  // Without a stored configuration the stack falls back to mips.
  co_return config ? config->patchClashConfig.tun.stack : TunStack::mips;
}

// Sends the start call and suspends until the host answers. A boolean answer is returned, an error
// answer is thrown as runtime_error, and anything else gives none.
QCoro::Task<std::optional<bool>> sendVpnStart(VpnChannelBridge& bridge,
                                              const AndroidVpnOptions& options,
                                              PreferencesStore* prefs) {
  const TunStack stack = co_await readStoredTunStack(prefs);
  nlohmann::json arguments = {{"data", vpnOptionsJson(options, stack)}};
  // The slot is copied into the callbacks while this coroutine waits on its own copy, so the
  // copies have to share one state.
  AsyncSlot<platform::MethodResult> answer;
  bridge.channel().invokeMethod("start", std::move(arguments), [answer](platform::MethodResult r) {
    QObject* context = QCoreApplication::instance();
    if (!context) return;
    // The answer is posted to the application object, so the slot is set from its event loop and
    // not inside the host's callback.
    QMetaObject::invokeMethod(
        context, [answer, r = std::move(r)] { answer.set(r); }, Qt::QueuedConnection);
  });
  const platform::MethodResult result = co_await answer;
  if (result.kind == platform::MethodResult::Kind::Error)
    throw std::runtime_error("vpn start failed: " + result.errorCode + " " + result.errorMessage);
  if (result.ok() && result.value.is_boolean()) co_return result.value.get<bool>();
  co_return std::nullopt;
}

// ------------------------------------------------------------------ debouncer

NetChangeDebouncer::NetChangeDebouncer(Clock& clock, Run run,
                                       std::function<void(const QString&)> log)
    : clock_(clock), run_(std::move(run)), log_(std::move(log)) {}

// The timer callback and any suspended loop hold their own pointer to the flag, so they can still
// read it once this object is gone.
NetChangeDebouncer::~NetChangeDebouncer() {
  *alive_ = false;
  if (timer_) clock_.cancel(*timer_);
}

void NetChangeDebouncer::log(const QString& line) const {
  if (log_)
    log_(line);
  else
    appLog(line);
}

// Each call replaces the pending value and restarts the timer: A, B and C arriving within the
// delay lead to one run, with C, kDebounce after the last.
void NetChangeDebouncer::queueNetChange(const std::optional<QString>& best) {
  latestBest_ = best;
  pending_ = true;
  if (timer_) clock_.cancel(*timer_);
  timer_ = clock_.schedule(kDebounce, [this, alive = alive_] {
    if (*alive) startDetached(runNetChangeDebounced());
  });
}

QCoro::Task<void> NetChangeDebouncer::runNetChangeDebounced() {
  const std::shared_ptr<bool> alive = alive_;
  // Must come before the running_ test. The active loop takes a set timer_ as a promise that
  // another loop will start; left set here, it would make that loop stop with the notification
  // unhandled.
  timer_.reset();
  if (running_) co_return;  // the active loop sees the pending notification
  running_ = true;
  try {
    while (pending_) {
      bool switched = false;
      // The value is compared with the last known one: the first "a" gives false, a following "b"
      // gives true, another "b" false. None leaves lastBest_ as it is, so "a", none, "b" still
      // counts as a switch.
      if (latestBest_) {
        const std::optional<QString> previous = lastBest_;
        lastBest_ = latestBest_;
        switched = previous && *previous != *latestBest_;
      }
      // Cleared before the waits below, so a notification that arrives during them sets it again
      // and earns another pass.
      pending_ = false;

      // A run that overran earlier gets one more kLimit to finish before the next one starts.
      // After that it is forgotten, so a run that never ends cannot hold up later ones for good.
      if (const StartedPtr<bool> stalled = stalled_) {
        co_await waitWithin<bool>(stalled, clock_, kLimit);
        // The object is gone, so the coroutine leaves without resetting running_ or any other
        // member.
        if (!*alive) co_return;
        if (stalled_ == stalled) stalled_.reset();
      }

      // The run is held by a shared pointer, so it can be kept and watched after the wait on it
      // times out.
      const StartedPtr<bool> run = startTask(run_(switched));
      const bool ended = co_await waitWithin<bool>(run, clock_, kLimit);
      if (!*alive) co_return;
      if (!ended) {
        log(QStringLiteral("[netchange] 处理超时(忽略): ") +
            QStringLiteral("TimeoutError: the clean-up took longer than %1 ms")
                .arg(kLimit.count()));
        stalled_ = run;
        // Should the late run end by itself, the next pass need not wait for it. The comparison
        // keeps it from clearing a newer stalled run.
        whenDone<bool>(run, [this, alive, run] {
          if (*alive && stalled_ == run) stalled_.reset();
        });
      } else if (run->error) {
        log(QStringLiteral("[netchange] 处理失败(忽略): ") + errorText(run->error));
      }
      if (timer_) break;  // a newer notification's timer starts the next loop
    }
  } catch (...) {
    // Left true, running_ would turn away every later loop; after destruction there is no member
    // left to reset.
    if (*alive) running_ = false;
    throw;
  }
  running_ = false;
}

// ------------------------------------------------------------------ entry

ServiceEntry::ServiceEntry(ServiceEntryParts parts) : parts_(std::move(parts)) {
  // Parts that were given are kept and only empty ones are filled. Clock, state and preferences
  // come first because the defaults below capture them.
  if (!parts_.clock) parts_.clock = &systemClock();
  if (!parts_.global) parts_.global = &globalAppState();
  if (!parts_.prefs) parts_.prefs = &preferencesStore();
  GlobalAppState* global = parts_.global;
  PreferencesStore* prefs = parts_.prefs;
  if (!parts_.initLog)
    parts_.initLog = [](QString suffix) {
      return fileLogSinkInstance().initFileLogSink(std::move(suffix));
    };
  if (!parts_.loadRuntimeSettings)
    parts_.loadRuntimeSettings = [global, prefs] {
      return loadRuntimeSettings(*global, *prefs, {});
    };
  if (!parts_.appDataDir) parts_.appDataDir = [] { return appDirectories().appSupportDir(); };
  if (!parts_.reloadSettings)
    parts_.reloadSettings = [global, prefs] { return loadSettingsSnapshot(*global, *prefs, true); };
  if (!parts_.detectIpv6Route)
    parts_.detectIpv6Route = []() -> QCoro::Task<bool> {
      const Ipv6Detection found = co_await detectIpv6RouteWithBasis();
      logIpv6Availability(found.result, found.basis);
      co_return found.result;
    };
  if (!parts_.lanBypass) parts_.lanBypass = [] { return lanBypassSetting().value(); };
  // Built after detectIpv6Route has its default, because the hooks take a copy of it.
  if (!parts_.networkChange) {
    Clock* clock = parts_.clock;
    network_ = std::make_unique<ServiceNetworkChange>(
        *clock, ServiceNetworkChange::Hooks{parts_.detectIpv6Route,
                                            [prefs] { return readStoredConfigSetting(prefs); },
                                            [global] { return global->serviceMode; },
                                            [this, clock](bool enable) -> QCoro::Task<bool> {
                                              // Looked up on each call and not at construction,
                                              // since service mode is switched on only in
                                              // serviceMain; without a bridge setCoreIpv6 gets a
                                              // null channel.
                                              VpnChannelBridge* b = bridge();
                                              platform::MethodChannel* channel = nullptr;
                                              if (b) channel = &b->channel();
                                              QCoro::Task<bool> call =
                                                  setCoreIpv6(channel, enable, *clock);
                                              const bool sent = co_await std::move(call);
                                              co_return sent;
                                            },
                                            {},
                                            parts_.log});
    // The function holds a plain pointer to network_, which the entry owns, so it must not be
    // called after the entry is gone.
    parts_.networkChange = [network = network_.get()](ControllerSource client, bool switched) {
      return network->serviceNetworkChange(std::move(client), switched);
    };
  }
}

ServiceEntry::~ServiceEntry() { *alive_ = false; }

void ServiceEntry::log(const QString& line) const {
  if (parts_.log)
    parts_.log(line);
  else
    appLog(line);
}

VpnChannelBridge* ServiceEntry::bridge() const {
  // Service mode decides first: outside it even a bridge handed in through the parts is not used.
  if (!parts_.global->serviceMode) return nullptr;
  return parts_.bridge ? parts_.bridge : bridgeInServiceMode(*parts_.global);
}

QCoro::Task<void> ServiceEntry::serviceMain(QStringList arguments) {
  // Set before anything else, because bridge() gives null until then and neither the listener nor
  // the tunnel start would find a channel.
  parts_.global->serviceMode = true;
  // A local copy keeps the flag readable when the entry is destroyed during one of the waits
  // below.
  const std::shared_ptr<bool> alive = alive_;
  // The toolkit's binding is the application object the host created before calling in.
  {
    QCoro::Task<void> init = parts_.initLog(QStringLiteral("service"));
    co_await std::move(init);
    if (!*alive) co_return;
  }
  {
    QCoro::Task<void> settings = parts_.loadRuntimeSettings();
    co_await std::move(settings);
    if (!*alive) co_return;
  }
  QCoro::Task<std::filesystem::path> dirTask = parts_.appDataDir();
  const std::filesystem::path dir = co_await std::move(dirTask);
  if (!*alive) co_return;
  ControllerClientOptions options;
  options.host = QStringLiteral("localhost");
  options.port = 0;
  // The core's controller listens on this socket only; requests name the host localhost.
  options.pipeName = QString::fromStdString((dir / kControlSocket).string());
  client_ = std::make_unique<ControllerClient>(*parts_.clock, std::move(options));

  debouncer_ = std::make_unique<NetChangeDebouncer>(
      *parts_.clock,
      [this](bool switched) {
        // The client is passed as a function, so the pointer is read when the work asks for it.
        return parts_.networkChange([this] { return client_.get(); }, switched);
      },
      parts_.log);
  // The bridge can outlive this entry and keeps its listeners, so the listener holds the flag
  // weakly and ignores calls once it is false or expired. It is added after the debouncer exists
  // and before the tunnel starts, so changes during the start are already queued.
  if (VpnChannelBridge* b = bridge())
    b->addListener([this, alive = std::weak_ptr<bool>(alive_)](const QString& dns,
                                                               const std::optional<QString>& best) {
      if (const auto live = alive.lock(); live && *live) onNetworkChanged(dns, best);
    });

  if (arguments.contains(QStringLiteral("quick"))) {
    QCoro::Task<void> quick = startTunnelQuick();
    co_await std::move(quick);
  } else {
    log(QStringLiteral("[service] 隧道由界面或原生发起,本入口不自动建"));
  }
}

// Reloads the settings, settles whether IPv6 is offered, and sends the start call. A failed reload
// is only logged and the loaded snapshot serves instead, but a failed start is thrown on to the
// caller of serviceMain.
QCoro::Task<void> ServiceEntry::startTunnelQuick() {
  const std::shared_ptr<bool> alive = alive_;
  try {
    QCoro::Task<void> reload = parts_.reloadSettings();
    co_await std::move(reload);
  } catch (...) {
    if (!*alive) co_return;
    log(QStringLiteral("[service] 重读配置失败,沿用当前快照: ") +
        errorText(std::current_exception()));
  }
  if (!*alive) co_return;
  // A copy, so settings that change during the IPv6 detection cannot mix into the options built
  // below.
  const Config config = parts_.global->config;
  bool ipv6 = false;
  // IPv6 needs both the setting and a detected route: with the setting off nothing is probed, and
  // with it on but no route the tunnel starts without IPv6.
  if (config.patchClashConfig.ipv6) {
    QCoro::Task<bool> detect = parts_.detectIpv6Route();
    ipv6 = co_await std::move(detect);
    if (!*alive) co_return;
    if (!ipv6) log(QStringLiteral("[ipv6] 底层网络无可用 IPv6,本次隧道不宣告 IPv6(降级为纯 IPv4)"));
  }
  const AndroidVpnOptions options = vpnOptionsFor(
      config.vpnProps.accessControl, ipv6, config.patchClashConfig.tun.mtu, parts_.lanBypass());
  if (VpnChannelBridge* b = bridge()) {
    QCoro::Task<std::optional<bool>> start = sendVpnStart(*b, options, parts_.prefs);
    co_await std::move(start);
  }
}

// An unchanged DNS text only skips the log line; the change is still queued, since best may
// differ.
void ServiceEntry::onNetworkChanged(const QString& dns, const std::optional<QString>& best) {
  if (dns != lastSystemDns_) {
    lastSystemDns_ = dns;
    log(QStringLiteral("[netchange] 底层网络系统 DNS: ") +
        (dns.isEmpty() ? QStringLiteral("(空)") : dns));
  }
  if (debouncer_) debouncer_->queueNetChange(best);
}

QCoro::Task<void> serviceMain(QStringList arguments) {
  // The entry is static because the bridge's listener and the debouncer go on using it after this
  // coroutine has ended.
  static ServiceEntry entry{ServiceEntryParts{}};
  QCoro::Task<void> run = entry.serviceMain(std::move(arguments));
  co_await std::move(run);
}

}  // namespace vusk::shell
