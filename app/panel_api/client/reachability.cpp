#include "panel_api/client/reachability.h"

#include <QFuture>
#include <QPromise>
#include <QTcpSocket>
#include <memory>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "panel_api/account/sign_in.h"

namespace vusk::panel_api {

namespace {

// One probe: completes once, with true at the first success or false when the last attempt
// has failed.
struct ProbeRun {
  QPromise<bool> result;
  int outstanding = 0;
  bool open = true;

  void report(bool reachable) {
    --outstanding;
    if (!open) return;
    if (reachable || outstanding == 0) {
      open = false;
      result.addResult(reachable);
      result.finish();
    }
  }
};

// One connection attempt. It reports once: connected, refused, or out of time (the connect
// limit or its own overall limit, whichever comes first); its timers end with it.
struct ProbeAttempt : std::enable_shared_from_this<ProbeAttempt> {
  Clock& clock;
  std::shared_ptr<ProbeRun> run;
  QTcpSocket* socket = nullptr;
  std::optional<Clock::TimerId> connectTimer;
  std::optional<Clock::TimerId> overallTimer;
  DownloadCancelTokenPtr stop;
  CancelSignal::ListenerId listener = 0;
  bool reported = false;

  ProbeAttempt(Clock& c, std::shared_ptr<ProbeRun> r) : clock(c), run(std::move(r)) {}

  void finish(bool reachable) {
    if (reported) return;
    reported = true;
    // The timers and the socket hold the attempt; it stays alive until this report is done.
    const auto keep = shared_from_this();
    if (connectTimer) clock.cancel(*connectTimer);
    if (overallTimer) clock.cancel(*overallTimer);
    connectTimer.reset();
    overallTimer.reset();
    if (stop) stop->removeCancelListener(std::exchange(listener, 0));
    if (socket) {
      QObject::disconnect(socket, nullptr, nullptr, nullptr);
      socket->abort();
      socket->deleteLater();
      socket = nullptr;
    }
    run->report(reachable);
  }
};

void startAttempt(Clock& clock, const std::shared_ptr<ProbeRun>& run, const ProbeEndpoint& at,
                  const DownloadCancelTokenPtr& stop) {
  auto attempt = std::make_shared<ProbeAttempt>(clock, run);
  attempt->socket = new QTcpSocket();
  QObject::connect(attempt->socket, &QTcpSocket::connected, attempt->socket,
                   [attempt] { attempt->finish(true); });
  QObject::connect(attempt->socket, &QTcpSocket::errorOccurred, attempt->socket,
                   [attempt](QAbstractSocket::SocketError) { attempt->finish(false); });
  attempt->connectTimer = clock.schedule(kProbeConnectTimeout, [attempt] {
    attempt->connectTimer.reset();
    attempt->finish(false);
  });
  attempt->overallTimer = clock.schedule(kProbeAttemptLimit, [attempt] {
    attempt->overallTimer.reset();
    attempt->finish(false);
  });
  attempt->socket->connectToHost(at.host, at.port);
  // Taken last: a stop that came already ends the attempt at once.
  if (stop && !attempt->reported) {
    attempt->stop = stop;
    attempt->listener = stop->addCancelListener([weak = std::weak_ptr<ProbeAttempt>(attempt)] {
      if (const auto a = weak.lock()) a->finish(false);
    });
  }
}

}  // namespace

const std::vector<ProbeEndpoint>& internetProbeEndpoints() {
  static const std::vector<ProbeEndpoint> endpoints = {
      {QStringLiteral("223.5.5.5"), 443},
      {QStringLiteral("www.baidu.com"), 443},
      {QStringLiteral("cp.cloudflare.com"), 443},
      {QStringLiteral("www.gstatic.com"), 443},
  };
  return endpoints;
}

QCoro::Task<bool> probeInternet(Clock& clock, std::vector<ProbeEndpoint> endpoints,
                                DownloadCancelTokenPtr stop) {
  if (endpoints.empty()) co_return false;
  auto run = std::make_shared<ProbeRun>();
  run->outstanding = int(endpoints.size());
  run->result.start();
  QFuture<bool> answer = run->result.future();
  for (const ProbeEndpoint& at : endpoints) {
    if (!run->open) break;  // a connect can fail synchronously; the rest still count down
    startAttempt(clock, run, at, stop);
  }
  const bool reachable = co_await answer;
  co_return reachable;
}

QCoro::Task<bool> probeInternet() { return probeInternet(systemClock(), internetProbeEndpoints()); }

bool isFakeIpAddress(const QString& address) {
  const QStringList parts = address.split(u'.');
  if (parts.size() != 4) return false;
  return parts[0] == u"198" && (parts[1] == u"18" || parts[1] == u"19");
}

std::optional<QString> systemProxyPortText(const SystemProxySetting& setting) {
  const std::optional<int> port = parseProxyPort(setting.server);
  if (!port) return std::nullopt;
  return QString::number(*port);
}

std::optional<QString> boardSdkBaseUrl(const board::BoardSdk& sdk) {
  if (!sdk.isInitialized()) return std::nullopt;
  return sdk.currentPanelBaseUrl();
}

QCoro::Task<void> startLoadFailedProbe(QString errorText, ConnectivityProbe& probe,
                                       VerdictView view) {
  if (!loginErrorNeedsProbe(errorText)) co_return;
  try {
    const NetVerdict verdict = co_await probe.probeConnectivity();
    if (view.mounted && view.showVerdict) view.showVerdict(verdict);
  } catch (...) {
    // The view keeps its plain failure text.
  }
}

}  // namespace vusk::panel_api
