#pragma once

// The quick check that runs when a panel request failed: does the panel answer now (then the
// network is not the cause), is there no internet at all, has another proxy program taken over
// DNS, is another local proxy program in the system proxy setting, or is the panel server just
// unreachable. It answers a verdict and a one-line summary for the log, and never fails.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "helper_client/system_proxy_applier.h"
#include "models/enums.h"
#include "net/cancel_signal.h"
#include "panel_api/account/login_hooks.h"
#include "ui_kit/views/load_failed_view.h"

namespace vusk {
class VpnSession;
namespace board {
class BoardConfig;
class BoardSdk;
}  // namespace board
namespace state {
class Container;
}
}  // namespace vusk

namespace vusk::screens::tools {

using panel_api::ConnectivityReport;

inline constexpr Millis kPanelDnsLimit{3000};
inline constexpr Millis kSystemProxyReadLimit{5000};
inline constexpr Millis kPanelAnswerLimit{5000};

// One name lookup with the system resolver: the addresses it answered, none when it failed.
// The caller puts the time limit around it.
using HostLookup = std::function<QCoro::Task<std::optional<QStringList>>(QString host)>;
// The system resolver (QHostInfo); an answer without addresses counts as failed.
HostLookup systemHostLookup();

// "n/a" without a host, "ok" for an IP literal (no lookup), else a lookup of at most 3 s on
// `clock`: "fake-ip" when any answer lies in 198.18.0.0/15, "ok" otherwise, "fail" when it
// failed or ran out of time.
QCoro::Task<QString> probePanelDns(Clock& clock, HostLookup lookup, std::optional<QString> host);

// The host of the panel address in use: the SDK's current base address while it is
// initialised, else the first configured panel address; none when neither is known, when no
// panel configuration is loaded, or when the address has no host.
std::optional<QString> panelHostForProbe(const board::BoardSdk* sdk,
                                         const board::BoardConfig* config);

// The address the panel check asks: the panel address in use (as for panelHostForProbe) with
// the API prefix and "/guest/comm/config", the panel's public configuration; none when no panel
// address is known.
std::optional<QString> panelCheckUrl(const board::BoardSdk* sdk, const board::BoardConfig* config);

// The panel check: the HTTP status of the panel's answer (a 401 or a 404 is an answer too), none
// when nothing answered. Once `stop` is cancelled the check gives up at once, its request closed.
using PanelAnswerCheck =
    std::function<QCoro::Task<std::optional<int>>(DownloadCancelTokenPtr stop)>;

// One GET of `url` straight to the panel (no proxy, the panel client's roots), its connect and
// answer limits on `clock`: the status of the answer, none when nothing answered (or when `stop`
// was cancelled first).
QCoro::Task<std::optional<int>> askPanel(Clock& clock, QString url,
                                         DownloadCancelTokenPtr stop = nullptr);

// "n/a" without a check, else the status of the panel's answer ("200"), "fail" when none came
// within 5 s on `clock`. A check still out then, or when `stop` is cancelled, is stopped: no
// request outlives the probe.
QCoro::Task<QString> probePanelAnswer(Clock& clock, PanelAnswerCheck check,
                                      DownloadCancelTokenPtr stop = nullptr);

// Connected since a time before now; false without a session.
bool isVpnSessionConnected(const VpnSession* session, Clock& clock);

// The port the core took when it took another, else the configured mixed port, 7890 when the
// settings cannot be read.
int probeLocalMixedPort(state::Container* container);

// The summary line of the four results (the proxy part only when the setting was read).
QString connectivitySummary(bool internet, const QString& panelDns, const QString& panelAnswer,
                            const std::optional<SystemProxySetting>& proxy, bool otherProxy);

// The verdict, first match wins: the panel answered (the network is not the cause), no
// internet, a fake-ip answer while our own session is down, another local proxy, else the
// server.
NetVerdict connectivityVerdict(bool internet, const QString& panelDns, const QString& panelAnswer,
                               bool vpnConnected, bool otherProxy);

// What the probe reads; every part is replaceable so tests use loopback peers and scripted
// answers.
struct ConnectivityProbeDeps {
  Clock* clock = nullptr;  // none: the system clock
  // Whether the internet answers; once `stop` is cancelled it gives up at once.
  std::function<QCoro::Task<bool>(DownloadCancelTokenPtr stop)> internet;
  std::function<std::optional<QString>()> panelHost;
  HostLookup lookup;
  PanelAnswerCheck panelAnswer;  // none: the summary says "panel=n/a"
  // The user's system proxy setting, none when unreadable; limited to 5 s.
  std::function<QCoro::Task<std::optional<SystemProxySetting>>()> readProxy;
  std::function<bool()> vpnConnected;
  std::function<int()> localMixedPort;
  // Cancelled when the probe's owner goes: the checks still out give up.
  DownloadCancelTokenPtr stop;
};

// The four checks at once, then the verdict and the summary (also written to the log).
QCoro::Task<ConnectivityReport> probeConnectivity(ConnectivityProbeDeps deps);

// The hint text of a verdict, in the current language; empty for serverReachable, whose
// failure the network does not explain (the failure's own text stays).
QString connectivityHintText(NetVerdict verdict);

// The probe as the sign-in road and the failure views ask for it; `deps` is read at each run.
class ConnectivityProbeService final : public ui::LoadFailedProbe {
 public:
  explicit ConnectivityProbeService(std::function<ConnectivityProbeDeps()> deps)
      : deps_(std::move(deps)) {}
  // The probes still running give up their requests: none outlives the client.
  ~ConnectivityProbeService() override { stop_->cancel(); }
  QCoro::Task<ConnectivityReport> connectivityReport() override;
  QCoro::Task<NetVerdict> probeConnectivity() override;
  // The hint only when the network itself is the cause (offline or hijacked).
  std::optional<QString> hintFor(NetVerdict verdict) const override;

 private:
  std::function<ConnectivityProbeDeps()> deps_;
  DownloadCancelTokenPtr stop_ = newCancelToken();
};

}  // namespace vusk::screens::tools
