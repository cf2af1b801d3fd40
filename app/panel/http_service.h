#pragma once

// The HTTP service that carries every panel request. Its primary client runs these steps in
// order: the data-path replay, the route (sticky route through the built-in proxy, the TLS and
// network fallback), the auth step and, last, the domain failover. A second client, the
// fallback client, sends through the built-in proxy (SOCKS5) and runs the auth and failover
// steps only. Every resend reuses the same request object, so its extras travel with it.

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "panel/panel_http.h"
#include "panel/panel_transport.h"
#include "panel/simple_http_client.h"
#include "panel/token_manager.h"

namespace vusk {
class DownloadBackoff;
}

namespace vusk::board {

// Hooks the application installs at start. Without the data-path hooks nothing is replayed.
struct DataPathHooks {
  std::function<std::optional<qint64>()> currentEpoch;
  std::function<QCoro::Task<bool>()> waitStable;  // true when a rebuild was awaited or recent
};
void installDataPathHooks(DataPathHooks hooks);
void installLocaleHook(std::function<QString()> currentLocale);  // none: no Content-Language

class HttpService : public std::enable_shared_from_this<HttpService> {
 public:
  using NextCandidate = std::function<QCoro::Task<std::optional<QString>>()>;
  using ReportSuccess = std::function<void(const QString& baseUrl)>;

  struct Params {
    QString baseUrl;
    QString apiPrefix;
    HttpConfig config;
    NextCandidate nextCandidate;
    ReportSuccess reportSuccess;
    std::shared_ptr<TokenManager> tokens;
    bool isXboardFlavour = true;
    Clock* clock = nullptr;
    DownloadBackoff* backoff = nullptr;  // sticky hosts; none: the process table
  };
  // The ready service (the pinned certificate loaded when pinning is on).
  static QCoro::Task<std::shared_ptr<HttpService>> create(Params params);
  ~HttpService();

  // Sends a request through the primary client's steps.
  QCoro::Task<PanelResponse> send(PanelRequestPtr request);
  PanelRequestPtr newRequest(const QString& method, const QString& path,
                             Json extras = Json::object()) const;
  QCoro::Task<PanelResponse> sendPanelPost(QString path, Json body, Json extras = Json::object(),
                                           std::optional<Millis> receiveTimeout = std::nullopt);
  // The panel API's calls: the decoded answer, failures mapped to the SdkError family.
  QCoro::Task<Json> getJson(QString path, Json extras = Json::object());
  QCoro::Task<Json> postJson(QString path, Json body, Json extras = Json::object(),
                             std::optional<Millis> receiveTimeout = std::nullopt);
  QCoro::Task<PanelResponse> requestServerList();

  const QString& baseUrl() const { return baseUrl_; }
  const QString& apiPrefix() const { return apiPrefix_; }
  const HttpConfig& config() const { return config_; }
  bool isXboardFlavour() const { return xboard_; }
  TokenManager& tokenManager() { return *tokens_; }
  // Moves the base address in place (clears the recent switch).
  void setBaseUrl(const QString& address);
  // Replaces the fallback proxy without a rebuild (none or empty: removed).
  void updateFallbackProxyInPlace(const std::optional<QString>& url);
  // Closes both clients (30 s later when deferred; requests in flight finish first).
  void close(bool deferred);
  // The owner of what this service was made over (its clock, the stores of its token manager,
  // the backoff table) is going: both clients close now, and a request that resumes afterwards
  // ends with the failure or answer it has without touching any of them again.
  void detach();
  bool detached() const { return detached_; }

  // State the tests and the SDK look at.
  std::optional<SocksSettings> fallbackSocks() const { return fallbackSocks_; }
  std::optional<QString> fallbackProxyUrl() const { return fallbackProxyUrl_; }
  bool hasFallbackClient() const { return fallbackClient_ != nullptr; }
  QCoro::Task<void> waitForPrecheck();
  bool pinnedCertificateFailed() const { return pinnedFailed_; }

  static constexpr Millis kConnectTimeout{10'000};
  static constexpr Millis kReceiveTimeout{30'000};
  static constexpr Millis kFailoverBudget{45'000};
  static constexpr int kMaxFailovers = 3;
  static constexpr Millis kSwitchReuseWindow{2000};

 private:
  explicit HttpService(Params params);
  QCoro::Task<void> precheckFallbackProxy(QString url);
  void startPrecheck(const QString& url);
  PlatformClientOptions clientOptions(std::optional<SocksSettings> socks);
  QCoro::Task<Json> timedJson(PanelRequestPtr request);
  PanelRequestPtr newPostRequest(const QString& path, const Json& body, Json extras,
                                 std::optional<Millis> receiveTimeout) const;
  QCoro::Task<bool> fallbackProxyUsable();
  std::shared_ptr<PanelPlatformClient> fallbackClient();
  QCoro::Task<PanelResponse> sendOn(PanelPlatformClient& client, PanelRequestPtr request);

  // Ends a request of a detached service with kind cancel.
  void throwIfDetached(const PanelRequestPtr& request) const;
  // Throws UnauthorizedError ("Please log in first") for an account request without a token.
  static void requireSignedInFor(const PanelRequest& request);
  QCoro::Task<PanelResponse> primaryChain(PanelRequestPtr request);
  QCoro::Task<PanelResponse> fallbackChain(PanelRequestPtr request);
  // Error steps: an answer ends the request; none passes `failure` on (maybe replaced);
  // a throw ends the request with that failure.
  QCoro::Task<std::optional<PanelResponse>> replayAfterDataPathRebuild(HttpFailure& failure);
  QCoro::Task<std::optional<PanelResponse>> onRequestRoute(PanelRequestPtr request);
  QCoro::Task<std::optional<PanelResponse>> onErrorTlsOrNetworkFallback(HttpFailure& failure);
  QCoro::Task<std::optional<PanelResponse>> onErrorFailover(HttpFailure& failure);
  QCoro::Task<std::optional<QString>> lookupNextCandidate();
  PanelResponse onResponseStickyOff(const PanelRequestPtr& request, PanelResponse response);
  PanelResponse fallbackOnResponse(const PanelRequestPtr& request, PanelResponse response);
  QString stickyKeyOf(const PanelRequest& request) const;
  bool failoverBudgetSpent(const PanelRequest& request) const;
  bool validateCertificate(const std::optional<QSslCertificate>& cert, const QString& host,
                           int port) const;
  bool verifyPinnedCertificate(const QSslCertificate& cert, const QString& host, int port) const;
  void loadPinnedCertificate();
  DownloadBackoff& backoff() const;

  Clock& clock_;
  QString baseUrl_;
  QString apiPrefix_;
  HttpConfig config_;
  NextCandidate nextCandidate_;
  ReportSuccess reportSuccess_;
  std::shared_ptr<TokenManager> tokens_;
  AuthInterceptor auth_;
  bool xboard_;
  bool detached_ = false;
  DownloadBackoff* backoff_;
  std::shared_ptr<PanelPlatformClient> primary_;
  std::shared_ptr<PanelPlatformClient> fallbackClient_;
  // Fallback clients replaced in place, closed a while later or with the service.
  std::vector<std::weak_ptr<PanelPlatformClient>> retiredFallbacks_;
  std::optional<QString> pinnedCertificate_;
  bool pinnedFailed_ = false;
  std::optional<qint64> lastSwitchAtMs_;
  std::optional<QString> lastSwitchTarget_;
  StartedPtr<std::optional<QString>> pendingCandidate_;
  std::optional<SocksSettings> fallbackSocks_;
  int fallbackGeneration_ = 0;
  StartedPtr<bool> pendingPrecheck_;
  std::optional<QString> fallbackProxyUrl_;
  std::map<QByteArray, QByteArray> baseHeaders_;
};

}  // namespace vusk::board
