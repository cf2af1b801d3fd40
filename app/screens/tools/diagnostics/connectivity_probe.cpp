/*
 * Works out why the panel cannot be reached and turns the finding into a verdict, a one-line
 * summary and a hint for the user. probeConnectivity starts four checks together, waits for them
 * all, and passes their results to connectivityVerdict and connectivitySummary. The checks report
 * trouble as plain values such as "fail", "n/a", false or nullopt instead of throwing, so one
 * broken check does not hide the others. Inputs arrive as callables that may be empty, and a
 * shared cancel token lets the owner end the probe early. ConnectivityProbeService gathers those
 * inputs for each run and adds its own token when none is given.
 */
#include "screens/tools/diagnostics/connectivity_probe.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QUrl>

#include "core/core_session.h"
#include "foundation/logger.h"
#include "foundation/serial_chain.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/http_service.h"
#include "panel/panel_transport.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/client/reachability.h"
#include "state/app_holders.h"

namespace vusk::screens::tools {
namespace {

// Used when neither an override nor the stored configuration supplies a port.
constexpr int kFallbackMixedPort = 7890;

constexpr Msg kOffline{"netDiagOffline", "No network connection. Check your network settings."};
constexpr Msg kHijacked{"netDiagHijacked",
                        "The server address is intercepted by another proxy app. Quit it and "
                        "retry."};
constexpr Msg kOtherProxy{"netDiagOtherProxy",
                          "Unable to reach the server. Quit other proxy apps and retry."};
constexpr Msg kServerDown{"netDiagServerDown",
                          "Unable to reach the server. Please try again later."};

// A missing reader, a failing one and one slower than the limit all give nullopt.
QCoro::Task<std::optional<SystemProxySetting>> readProxyLimited(
    Clock& clock, std::function<QCoro::Task<std::optional<SystemProxySetting>>()> read) {
  if (!read) co_return std::nullopt;
  try {
    auto reading = read();
    auto limited = withTimeLimit<std::optional<SystemProxySetting>>(clock, kSystemProxyReadLimit,
                                                                    std::move(reading));
    std::optional<SystemProxySetting> setting = co_await std::move(limited);
    co_return setting;
  } catch (...) {
    // Unreadable or too slow: the summary leaves the proxy part out.
  }
  co_return std::nullopt;
}

constexpr Millis kPanelConnectLimit{3000};

// A missing or throwing check counts as no internet. No time limit is added here, so the callable
// itself must come to an end; `stop` is handed on so that it can be cut short.
QCoro::Task<bool> internetOrFalse(std::function<QCoro::Task<bool>(DownloadCancelTokenPtr)> internet,
                                  DownloadCancelTokenPtr stop) {
  if (!internet) co_return false;
  try {
    auto probing = internet(std::move(stop));
    const bool ok = co_await std::move(probing);
    co_return ok;
  } catch (...) {
  }
  co_return false;
}

}  // namespace

HostLookup systemHostLookup() {
  // The lambda is a coroutine and captures nothing. Captures would live in the lambda object,
  // which may be gone when the coroutine resumes; the host is a by-value parameter and is kept in
  // the coroutine's own frame.
  return [](QString host) -> QCoro::Task<std::optional<QStringList>> {
    SharedResult<std::optional<QStringList>> answer;
    // The callback is tied to the application object, so it can still run after the waiter was
    // dropped. It holds its own copy of `answer` and touches nothing else of the coroutine.
    QHostInfo::lookupHost(host, QCoreApplication::instance(), [answer](const QHostInfo& info) {
      // An error and an empty answer look the same to the caller: nullopt, which probePanelDns
      // reports as "fail".
      if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        answer.complete(std::optional<QStringList>());
        return;
      }
      QStringList out;
      for (const QHostAddress& a : info.addresses()) out << a.toString();
      answer.complete(std::optional<QStringList>(out));
    });
    std::optional<QStringList> result = co_await answer;
    co_return result;
  };
}

// Sums up the panel's name lookup in one word: "n/a" without a host, "ok", "fake-ip", or "fail"
// for a missing lookup, an error or a time-out.
QCoro::Task<QString> probePanelDns(Clock& clock, HostLookup lookup, std::optional<QString> host) {
  if (!host || host->isEmpty()) co_return QStringLiteral("n/a");
  // A literal IP address needs no lookup, so it is "ok" at once and is not put to the fake-ip
  // test.
  if (!QHostAddress(*host).isNull()) co_return QStringLiteral("ok");
  if (!lookup) co_return QStringLiteral("fail");
  try {
    auto looking = lookup(*host);
    auto limited =
        withTimeLimit<std::optional<QStringList>>(clock, kPanelDnsLimit, std::move(looking));
    const std::optional<QStringList> answers = co_await std::move(limited);
    if (!answers) co_return QStringLiteral("fail");
    // One fake address is enough, even if real ones stand beside it.
    for (const QString& a : *answers)
      if (panel_api::isFakeIpAddress(a)) co_return QStringLiteral("fake-ip");
    co_return QStringLiteral("ok");
  } catch (...) {
  }
  co_return QStringLiteral("fail");
}

// Takes the address from the SDK first and from the configuration if the SDK gives none. An
// address that does not parse strictly or has no host gives nullopt, which probePanelDns turns
// into "n/a".
std::optional<QString> panelHostForProbe(const board::BoardSdk* sdk,
                                         const board::BoardConfig* config) {
  try {
    std::optional<QString> address;
    if (sdk) address = panel_api::boardSdkBaseUrl(*sdk);
    if (!address && config) address = panel_api::panelConfigRequired(config);
    if (!address) return std::nullopt;
    const QUrl url(*address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url.host();
  } catch (...) {
    // No panel configuration loaded yet.
    return std::nullopt;
  }
}

std::optional<QString> panelCheckUrl(const board::BoardSdk* sdk, const board::BoardConfig* config) {
  try {
    std::optional<QString> address;
    QString prefix;
    // The SDK is used here only once it is initialized. Address and prefix come from the same
    // source, so a configured address is never joined with the SDK's prefix.
    if (sdk && sdk->isInitialized()) {
      address = panel_api::boardSdkBaseUrl(*sdk);
      if (address) prefix = sdk->httpService()->apiPrefix();
    }
    if (!address && config) {
      address = panel_api::panelConfigRequired(config);
      prefix = panel_api::panelApiPrefix(config);
    }
    if (!address) return std::nullopt;
    // Outer spaces and all trailing slashes are removed before joining, so a base ending in "//"
    // does not double the slash of the path that follows.
    QString base = address->trimmed();
    while (base.endsWith(u'/')) base.chop(1);
    const QUrl url(base, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return base + prefix + QStringLiteral("/guest/comm/config");
  } catch (...) {
    // No panel configuration loaded yet.
    return std::nullopt;
  }
}

// Asks the panel for one address and returns the HTTP status, whatever it is, or nullopt when no
// answer came. An error status is kept because it still proves that the server was reached.
QCoro::Task<std::optional<int>> askPanel(Clock& clock, QString url, DownloadCancelTokenPtr stop) {
  // The client is shared because the cancel listener keeps a copy and may run while the request is
  // in flight.
  auto client = std::make_shared<board::PanelPlatformClient>(clock, board::PlatformClientOptions{});
  // Closing the client ends the request in flight (its sender sees a cancel, no answer).
  const auto listener = stop ? stop->addCancelListener([client] { client->close(); }) : 0;
  auto request = std::make_shared<board::PanelRequest>();
  request->method = QStringLiteral("GET");
  request->path = url;
  request->keepTextBody = true;
  std::optional<int> status;
  try {
    auto sending = client->send(request, kPanelConnectLimit, kPanelAnswerLimit);
    const board::PanelResponse answer = co_await std::move(sending);
    status = answer.status;
  } catch (const board::HttpFailure& failure) {
    // An answer outside 2xx is still the panel answering.
    if (failure.response && failure.response->status > 0) status = failure.response->status;
  } catch (...) {
  }
  // The listener holds a reference to the client. Leaving it registered would keep the client
  // alive for as long as the token.
  if (stop) stop->removeCancelListener(listener);
  client->close();
  co_return status;
}

// Returns "n/a" when there is no check, the status as digits when the panel answered, and "fail"
// otherwise. connectivityVerdict relies on the digits to recognise an answer.
QCoro::Task<QString> probePanelAnswer(Clock& clock, PanelAnswerCheck check,
                                      DownloadCancelTokenPtr stop) {
  if (!check) co_return QStringLiteral("n/a");
  // The check's own stop: cancelled when the limit passes or the owner's stop comes.
  auto ask = newCancelToken();
  const auto listener = stop ? stop->addCancelListener([ask] { ask->cancel(); }) : 0;
  std::optional<int> status;
  try {
    auto asking = check(ask);
    auto limited = withTimeLimit<std::optional<int>>(clock, kPanelAnswerLimit, std::move(asking));
    status = co_await std::move(limited);
  } catch (...) {
  }
  if (stop) stop->removeCancelListener(listener);
  // Runs after every outcome. When the limit passed first, a check that handed this token to
  // askPanel has its client closed here and its request ended.
  ask->cancel();
  // A status of 0 or below is no answer: 502 gives "502", 0 gives "fail".
  if (status && *status > 0) co_return QString::number(*status);
  co_return QStringLiteral("fail");
}

// The start time must lie strictly in the past, so a session without one, or with one ahead of the
// clock, counts as not connected. A failing read does too.
bool isVpnSessionConnected(const VpnSession* session, Clock& clock) {
  try {
    if (!session || !session->connectedSince()) return false;
    return *session->connectedSince() < clock.now();
  } catch (...) {
    return false;
  }
}

int probeLocalMixedPort(state::Container* container) {
  try {
    // The override is looked at before the container, so it applies even when the container is
    // null.
    if (const auto taken = mixedPortOverride()) return int(*taken);
    if (!container) return kFallbackMixedPort;
    return int(container->read(holders::configHolder).patchClashConfig.mixedPort);
  } catch (...) {
    return kFallbackMixedPort;
  }
}

// Joins the results with spaces, for example "internet=ok panel_dns=fake-ip panel=fail
// os_proxy=:7891(other)". The proxy part is missing when the setting could not be read, and it
// shows the port but not the server's address. A port that cannot be told is written as "?".
QString connectivitySummary(bool internet, const QString& panelDns, const QString& panelAnswer,
                            const std::optional<SystemProxySetting>& proxy, bool otherProxy) {
  QStringList parts;
  parts << QStringLiteral("internet=") + (internet ? QStringLiteral("ok") : QStringLiteral("fail"));
  parts << QStringLiteral("panel_dns=") + panelDns;
  parts << QStringLiteral("panel=") + panelAnswer;
  if (proxy) {
    QString part = QStringLiteral("os_proxy=");
    if (!proxy->enabled) {
      part += QStringLiteral("off");
    } else {
      part += u':' + panel_api::systemProxyPortText(*proxy).value_or(QStringLiteral("?"));
      if (otherProxy) part += QStringLiteral("(other)");
    }
    parts << part;
  }
  return parts.join(u' ');
}

// The first matching rule wins, so the order matters. With the internet check failed but
// panelAnswer "502", the number parses and the verdict is serverReachable; with "fail" it would be
// offline.
NetVerdict connectivityVerdict(bool internet, const QString& panelDns, const QString& panelAnswer,
                               bool vpnConnected, bool otherProxy) {
  // A status is an answer: whatever failed before, the panel can be reached now.
  bool answered = false;
  panelAnswer.toInt(&answered);
  if (answered) return NetVerdict::serverReachable;
  if (!internet) return NetVerdict::offline;
  // A fake address is expected while the app's own VPN is connected, so it points to another app
  // only without it.
  if (panelDns == u"fake-ip" && !vpnConnected) return NetVerdict::hijacked;
  if (otherProxy) return NetVerdict::otherProxy;
  return NetVerdict::serverUnreachable;
}

QCoro::Task<ConnectivityReport> probeConnectivity(ConnectivityProbeDeps deps) {
  Clock& clock = deps.clock ? *deps.clock : systemClock();
  std::optional<QString> host;
  try {
    // A throwing host source leaves `host` empty, so the DNS part reads "n/a" and the other checks
    // still run.
    if (deps.panelHost) host = deps.panelHost();
  } catch (...) {
  }
  // All four start before the first wait, so the slowest decides the probe's time.
  auto internetCheck = internetOrFalse(deps.internet, deps.stop);
  auto dnsCheck = probePanelDns(clock, deps.lookup, host);
  auto panelCheck = probePanelAnswer(clock, deps.panelAnswer, deps.stop);
  auto proxyCheck = readProxyLimited(clock, deps.readProxy);
  // Each check deals with its own exceptions, so a failure in one does not keep the later results
  // from being collected.
  const bool internet = co_await std::move(internetCheck);
  const QString panelDns = co_await std::move(dnsCheck);
  const QString panelAnswer = co_await std::move(panelCheck);
  const std::optional<SystemProxySetting> proxy = co_await std::move(proxyCheck);
  // The probe's owner went while it waited (the client quitting): what the rest reads (the
  // session, the settings, the clock) may have gone with it.
  if (deps.stop && deps.stop->cancelled()) co_return ConnectivityReport{};

  bool otherProxy = false;
  if (proxy) {
    int port = kFallbackMixedPort;
    try {
      if (deps.localMixedPort) port = deps.localMixedPort();
    } catch (...) {
    }
    // Another app's proxy is recognised by comparison with the app's own port, which is why the
    // fallback must be in place when that port cannot be read.
    otherProxy = isOtherLocalProxyActive(*proxy, port);
  }
  bool connected = false;
  try {
    connected = deps.vpnConnected && deps.vpnConnected();
  } catch (...) {
  }
  ConnectivityReport report{
      connectivityVerdict(internet, panelDns, panelAnswer, connected, otherProxy),
      connectivitySummary(internet, panelDns, panelAnswer, proxy, otherProxy)};
  // The name's length is passed along because a string view need not end with a zero byte.
  logInfo(QStringLiteral("[NetDiag] verdict=") +
          QString::fromLatin1(enumName(report.verdict).data(),
                              qsizetype(enumName(report.verdict).size())) +
          u' ' + report.summary);
  co_return report;
}

QString connectivityHintText(NetVerdict verdict) {
  switch (verdict) {
    case NetVerdict::offline:
      return kOffline.text();
    case NetVerdict::hijacked:
      return kHijacked.text();
    case NetVerdict::otherProxy:
      return kOtherProxy.text();
    case NetVerdict::serverReachable:
      // Nothing is wrong, so there is nothing to tell the user.
      return QString();
    // Leaves the switch for the general text below, which also serves a value that no case names.
    case NetVerdict::serverUnreachable:
      break;
  }
  return kServerDown.text();
}

// The inputs are built anew for each run, so the probe works with the state of that moment. A
// token that came with them is kept; otherwise the service's own one lets it stop the probe.
QCoro::Task<ConnectivityReport> ConnectivityProbeService::connectivityReport() {
  ConnectivityProbeDeps deps = deps_ ? deps_() : ConnectivityProbeDeps{};
  if (!deps.stop) deps.stop = stop_;
  // The namespace is needed: the member function of the same name would otherwise hide the free
  // function.
  auto probing = tools::probeConnectivity(std::move(deps));
  ConnectivityReport r = co_await std::move(probing);
  co_return r;
}

QCoro::Task<NetVerdict> ConnectivityProbeService::probeConnectivity() {
  auto probing = connectivityReport();
  const ConnectivityReport r = co_await std::move(probing);
  co_return r.verdict;
}

// Gives a hint only for a missing connection or an intercepted address. The other verdicts return
// nullopt, although connectivityHintText has wording for two of them.
std::optional<QString> ConnectivityProbeService::hintFor(NetVerdict verdict) const {
  if (verdict == NetVerdict::offline || verdict == NetVerdict::hijacked)
    return connectivityHintText(verdict);
  return std::nullopt;
}

}  // namespace vusk::screens::tools
