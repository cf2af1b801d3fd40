#pragma once

// Why the panel cannot be reached, the parts that live beside the panel client: whether the
// internet answers at all, whether a DNS answer is another proxy program's fake address, the
// port of the system proxy setting, the panel address in use, and when the two failure views
// run the connectivity probe.

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "helper_client/system_proxy_applier.h"
#include "models/enums.h"
#include "net/cancel_signal.h"
#include "panel/board_sdk.h"
#include "panel_api/account/login_hooks.h"

namespace vusk::panel_api {

// One place the reachability probe opens a TCP connection to.
struct ProbeEndpoint {
  QString host;  // an address or a host name
  quint16 port = 443;
  bool operator==(const ProbeEndpoint&) const = default;
};

// The four endpoints, in order: a public DNS resolver, a large search engine's web host in
// mainland China, a CDN's connectivity-check host and a large web company's static host, all on
// 443 (spread over owners and regions, so one blocked or down does not decide).
const std::vector<ProbeEndpoint>& internetProbeEndpoints();

inline constexpr Millis kProbeConnectTimeout{3000};
inline constexpr Millis kProbeAttemptLimit{4000};

// True as soon as one endpoint accepts a connection; false once every attempt has failed or run
// out of time (each at most 4 s, all at once), or when `stop` is cancelled (the attempts still
// out end at once). Never fails. Every timer is on `clock`.
QCoro::Task<bool> probeInternet(Clock& clock, std::vector<ProbeEndpoint> endpoints,
                                DownloadCancelTokenPtr stop = nullptr);
// The same over the system clock and the four endpoints above.
QCoro::Task<bool> probeInternet();

// A dotted IPv4 text in 198.18.0.0/15, the range proxy programs answer DNS with.
bool isFakeIpAddress(const QString& address);

// The port text of the system proxy's server ("7890"), none when it names no port.
std::optional<QString> systemProxyPortText(const SystemProxySetting& setting);

// The panel base URL the SDK talks to, none while it is not initialised.
std::optional<QString> boardSdkBaseUrl(const board::BoardSdk& sdk);

// A failure view as the probe starts see it. `mounted` is the view (null once it is removed; a
// result that arrives after that is dropped). `showVerdict` stores the check's result (the
// verdict, or a report that carries one) and rebuilds; `setChecking` sets or clears the
// "Checking network…" flag and rebuilds.
template <class Result>
struct CheckedView {
  QPointer<QObject> mounted;
  std::function<void(Result)> showVerdict;
  std::function<void(bool)> setChecking;
};
using VerdictView = CheckedView<NetVerdict>;

// The load-failed view's start: no probe for an error text with an error-code note or for the
// "Please log in first" text; otherwise runs the probe and shows its verdict (a failing probe
// changes nothing).
QCoro::Task<void> startLoadFailedProbe(QString errorText, ConnectivityProbe& probe,
                                       VerdictView view);

// The start of the error view that carries a pending network check: nothing without one;
// otherwise checking until it ends, then its result (none when it failed). The network error
// dialog runs it over the whole report, the other views over the verdict.
template <class Result>
QCoro::Task<void> startErrorViewProbe(
    std::optional<QCoro::Task<std::type_identity_t<Result>>> pendingCheck,
    CheckedView<Result> view) {
  if (!pendingCheck) co_return;
  if (view.setChecking) view.setChecking(true);
  std::optional<Result> result;
  try {
    result.emplace(co_await std::move(*pendingCheck));
  } catch (...) {
    result.reset();
  }
  if (!view.mounted) co_return;
  if (result && view.showVerdict) view.showVerdict(std::move(*result));
  if (view.setChecking) view.setChecking(false);
}

}  // namespace vusk::panel_api
