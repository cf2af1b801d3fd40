#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "core/exit_handler.h"
#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/screen_state.h"
#include "platform/method_channel.h"
#include "platform/registry.h"

namespace vusk {

// The applier follows the models' ProxyState: connected (a run time is present), system proxy
// wanted, the bypass list and the effective mixed port. Equal when all four fields are.
bool sameProxyState(const ProxyState& a, const ProxyState& b);

// The user's current Windows proxy setting.
struct SystemProxySetting {
  bool enabled = false;
  QString server;  // trimmed
  bool operator==(const SystemProxySetting&) const = default;
};
std::optional<SystemProxySetting> readSystemProxySetting(
    platform::Registry& registry = platform::registry());

// The port of a proxy text: the first ":" that is followed by 2 to 5 digits and then a
// non-digit or the end.
std::optional<int> parseProxyPort(const QString& text);
// Whether the server text names exactly `endpoint` ("127.0.0.1:7890"): the text is split into
// its entries at ";" and blanks, a "scheme=" in front of an entry is dropped, and each entry
// is compared whole, so "127.0.0.1:789" does not claim "127.0.0.1:7890".
bool proxyServerNamesEndpoint(const QString& server, const QString& endpoint);
// Another program replaced our setting: it was read, is enabled, the marker is not empty, and
// the server text no longer names the marker's endpoint. Shared by the release and the exit
// order.
bool proxyChangedByOthers(const std::optional<SystemProxySetting>& setting, const QString& marker);
// Another local proxy program is in force: enabled, a loopback host and a port that is not ours.
bool isOtherLocalProxyActive(const SystemProxySetting& setting, int port);

// The ownership marker under HKCU "Software\VuskSysProxy": a REG_SZ value named after the
// client executable's stem with the data "127.0.0.1:<port>".
class SystemProxyMarker {
 public:
  explicit SystemProxyMarker(QString valueName,
                             platform::Registry& registry = platform::registry());
  // The stem of the running executable.
  static QString defaultValueName();
  bool mark(int port);  // errors reported as false, otherwise ignored by callers
  std::optional<QString> read() const;
  void remove();
  const QString& valueName() const { return valueName_; }

 private:
  QString valueName_;
  platform::Registry* registry_;
};

struct SystemProxyCallError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct SystemProxyTimeout : std::runtime_error {
  SystemProxyTimeout() : std::runtime_error("StopProxy timed out") {}
};

// The system-proxy plug-in.
class SystemProxyFacade {
 public:
  virtual ~SystemProxyFacade() = default;
  // The plug-in's truth value, none when it gave none; throws when the call failed.
  virtual QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypass) = 0;
  // With a limit, running out throws SystemProxyTimeout.
  virtual QCoro::Task<std::optional<bool>> stopProxy(std::optional<Millis> limit) = 0;
};

// The facade over the method channel "proxy": "StartProxy" {"port", "bypassDomain"} and
// "StopProxy". The reply may come from any thread; the task resumes on the UI thread.
class SystemProxyChannel final : public SystemProxyFacade {
 public:
  explicit SystemProxyChannel(Clock& clock,
                              platform::MethodChannelHub& hub = platform::methodChannels());
  QCoro::Task<std::optional<bool>> startProxy(int port, QStringList bypass) override;
  QCoro::Task<std::optional<bool>> stopProxy(std::optional<Millis> limit) override;

 private:
  QCoro::Task<std::optional<bool>> call(std::string method, nlohmann::json arguments,
                                        std::optional<Millis> limit);
  Clock* clock_;
  platform::MethodChannel channel_;
  Lifetime life_;
};

// Applies and releases the system proxy with the ownership marker.
class SystemProxyApplier {
 public:
  SystemProxyApplier(SystemProxyFacade& facade, SystemProxyMarker& marker, Clock& clock,
                     platform::Registry& registry = platform::registry());

  // The marker is written before StartProxy and taken back when it does not answer true (or
  // throws), so a crash in between never leaves a proxy on that nobody owns. Gives the
  // plug-in's result.
  QCoro::Task<std::optional<bool>> applySystemProxy(int port, QStringList bypass);
  // Switches the proxy off only when our marker is present and nobody replaced the setting;
  // true when it switched it off. A timeout ends the wait with SystemProxyTimeout and keeps
  // the marker.
  QCoro::Task<bool> releaseOwnSystemProxy(std::optional<Millis> timeout = std::nullopt);

  SystemProxyMarker& marker() { return *marker_; }

 private:
  SystemProxyFacade* facade_;
  SystemProxyMarker* marker_;
  Clock* clock_;
  platform::Registry* registry_;
  Lifetime life_;
};

// Follows the connection state: each change is applied in order through one queue.
class ProxyManager {
 public:
  struct Hooks {
    // The failure toast and report when StartProxy did not answer true.
    std::function<void()> applyFailed;
  };
  ProxyManager(SystemProxyApplier& applier, Hooks hooks = {});
  ~ProxyManager();

  // A new state from the state holder (the first one at start, with no previous state).
  void onProxyState(const ProxyState& state);
  // Exit order: queued applications do nothing from now on.
  void freeze() { exiting_ = true; }
  bool frozen() const { return exiting_; }
  // Resumes when every queued application has ended.
  QCoro::Task<void> whenIdle();
  int applications() const { return applications_; }

  QCoro::Task<void> _updateProxy(ProxyState state);

 private:
  QCoro::Task<void> runQueue();

  SystemProxyApplier* applier_;
  Hooks hooks_;
  std::optional<ProxyState> previous_;
  std::vector<ProxyState> queue_;
  bool running_ = false;
  bool exiting_ = false;
  int applications_ = 0;
  std::unique_ptr<QCoro::Task<void>> runner_;
  std::vector<std::function<void()>> idleWaiters_;
  Lifetime life_;
};

// The exit order's system-proxy steps over the proxy manager and the applier.
class ExitProxyRelease final : public ExitProxySteps {
 public:
  // Both outlive the release.
  ExitProxyRelease(ProxyManager& manager, SystemProxyApplier& applier)
      : manager_(manager), applier_(applier) {}

  QCoro::Task<void> freezeProxyManager() override;
  // The marker holds the port the client set; the applier checks the setting against it.
  QCoro::Task<bool> releaseOwnSystemProxy(int port, Millis limit) override;

 private:
  ProxyManager& manager_;
  SystemProxyApplier& applier_;
};

}  // namespace vusk
