#pragma once

// The process-wide panel SDK (the HTTP service and token manager of the current
// initialisation) and its provider: the build that picks the panel address, reads the panel
// type, the API prefix and the HTTP configuration, wires the failover to the endpoint health
// tracker, and afterwards keeps the fallback proxy current in place. Only a changed panel type
// or API prefix (or a failed in-place update) drops the build so that the next read rebuilds.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "panel/domain_racing.h"
#include "panel/endpoint_health_tracker.h"
#include "panel/http_service.h"
#include "panel/panel_http.h"

namespace vusk {
class DownloadBackoff;
class PreferencesStore;
namespace platform {
class CredentialStore;
}
}  // namespace vusk

namespace vusk::board {

class BoardConfig;
class RemoteConfigRefresher;

struct BoardSdkDeps {
  Clock* clock = nullptr;
  platform::CredentialStore* credentials = nullptr;
  PreferencesStore* prefs = nullptr;
  DownloadBackoff* backoff = nullptr;  // none: the process table
};

class BoardSdk {
 public:
  bool isInitialized() const { return initialized_; }
  // Throws BoardSdkException "BoardSDK is not initialized. Call initialize() first.".
  void requireSdkInitialized() const;
  QCoro::Task<void> initializeBoardSdk(QString baseUrl, QString apiPrefix, HttpConfig config,
                                       HttpService::NextCandidate nextCandidate,
                                       HttpService::ReportSuccess reportSuccess, QString panelType,
                                       BoardSdkDeps deps);
  std::shared_ptr<HttpService> httpService() const;  // requires initialisation
  std::shared_ptr<TokenManager> tokenManager() const;
  PanelType panelType() const;
  void updateSdkBaseUrl(const QString& address);
  std::optional<QString> currentPanelBaseUrl() const;
  void updateSdkFallbackProxy(const std::optional<QString>& proxyUrl);
  void releaseBoardSdkResources(bool deferred);
  std::optional<qint64> nodesFingerprintPauseUntilMs;

 private:
  bool initialized_ = false;
  std::shared_ptr<HttpService> http_;
  std::shared_ptr<TokenManager> tokens_;
  PanelType panelType_ = PanelType::xboard;
};

BoardSdk& boardSdk();

// What one provider build reads from the rest of the client.
struct SdkProviderDeps {
  BoardSdkDeps sdk;
  std::function<BoardConfig*()> board;                         // the process's BoardConfig
  std::function<QString()> selectedDomain;                     // currentPanelDomainProvider
  std::function<QList<DomainRacingResult>()> lastRaceResults;  // of the start-up
  std::function<QCoro::Task<void>()> refreshRemoteConfigNow;   // may be none
  std::function<QCoro::Task<HttpConfig>()> resolveHttpConfig;  // none: the default config
  std::function<QCoro::Task<std::optional<QString>>()> inboundProxyUrl;  // apiInboundProxyUrl
  // Puts a build's port-change reaction into the local inbound's one slot (may be none).
  std::function<void(std::function<void(int)>)> setInboundPortListener;
};

// The lines one caller of BoardSdkProvider::ensureSdkReady logs: before the rebuild and once
// the SDK is ready.
struct SdkReadyLogTexts {
  QString rebuilding;
  QString ready;
  // The screens' wait (the check-in card and the other page loads).
  static SdkReadyLogTexts screen();
  // The account and commerce operations' wait (sign-in, registration, orders, payments).
  static SdkReadyLogTexts commerce();
};

class BoardSdkProvider {
 public:
  explicit BoardSdkProvider(SdkProviderDeps deps);
  ~BoardSdkProvider();

  // The initialised SDK; concurrent readers share one build, a failed build fails them all.
  QCoro::Task<BoardSdk*> read();
  // Drops the value; the current build is disposed (deferred close) and the next read builds.
  void invalidate();
  // The failover step's candidate lookup of the current build.
  QCoro::Task<std::optional<QString>> failoverToHealthyDomain();
  // The reaction to a configuration change, 500 ms after the last one of a burst.
  void onRemoteConfigChanged();
  QCoro::Task<void> onRemoteConfigChangedForSdk();
  QCoro::Task<void> onLocalInboundPortChanged(int port);
  // Waits up to 10 s (checking every 200 ms) without building; throws SdkNotReadyException.
  QCoro::Task<void> waitForSdkReady();
  // Returns at once when the SDK is initialised; otherwise reads the provider (building when
  // needed) within 10 s and throws SdkNotReadyException when the SDK is still not initialised.
  // The screens and the account and commerce operations wait the same way and differ only in
  // the lines they log.
  QCoro::Task<void> ensureSdkReady(SdkReadyLogTexts texts);

  EndpointHealthTracker* healthTracker() { return tracker_.get(); }
  std::optional<QString> lastFallbackProxy() const { return lastFallbackProxy_; }
  int buildCount() const { return generation_; }

 private:
  QCoro::Task<BoardSdk*> buildBoardSdk(int generation);
  void ensureProviderBuildCurrent(int generation) const;
  QStringList allowedDomains() const;
  void disposeBuild();

  SdkProviderDeps deps_;
  Clock& clock_;
  int generation_ = 0;
  StartedPtr<BoardSdk*> build_;
  std::unique_ptr<EndpointHealthTracker> tracker_;
  QString currentPanelAddress_;
  std::optional<QString> lastConfigSignature_;
  std::optional<QString> lastFallbackProxy_;
  std::optional<Clock::TimerId> debounce_;
  QMetaObject::Connection configChanges_;
  // Whether the process's SDK is the one this provider built (it calls back into it).
  bool ownsSdk_ = false;
  // The services this provider built (the released ones may still finish requests).
  std::vector<std::weak_ptr<HttpService>> built_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The check-in card's status load: waits for the SDK (building it when needed, 10 s at most),
// then asks for the status; while the page is still shown it stores the answer, or the empty
// status (a default `Status`: not enabled, not checked in, streak 0) on any failure.
template <class Status>
QCoro::Task<void> loadAfterSdkReady(BoardSdkProvider& provider,
                                    std::function<QCoro::Task<Status>()> fetchStatus,
                                    std::function<bool()> stillShown,
                                    std::function<void(Status)> store) {
  std::optional<Status> loaded;
  try {
    // Started outside the co_await: GCC 12 destroys temporaries inside it twice.
    auto ready = provider.ensureSdkReady(SdkReadyLogTexts::screen());
    co_await std::move(ready);
    Status status = co_await fetchStatus();
    loaded = std::move(status);
  } catch (...) {
    loaded.reset();
  }
  if (stillShown && !stillShown()) co_return;
  store(loaded ? std::move(*loaded) : Status{});
}

// The configuration signature the provider compares: panel type U+0001 API prefix ("" when
// the configuration cannot be read).
QString configSignature(BoardConfig* board);

}  // namespace vusk::board

namespace vusk::board {

// The shipped security settings: pinning off.
struct SecuritySettings {
  std::optional<QString> path = QStringLiteral("assets/cer/client-cert.crt");
  bool enabled = false;
};
SecuritySettings builtInSecurityConfig();

// What the HTTP configuration of the next SDK initialisation is made from.
struct FallbackProxyInputs {
  SecuritySettings security = builtInSecurityConfig();
  QString apiProxySpec;                                   // of the remote configuration
  QString builtInApiProxyJson;                            // the built-in proxy nodes, "" when none
  std::function<QCoro::Task<QString>()> inboundSocksUrl;  // the core's authenticated inbound
  int inboundPort = 0;
  std::function<QCoro::Task<QString>()> userAgent;  // the panel user agent; may fail
  QString fallbackUserAgent;                        // the subscription user agent alone
  std::function<QCoro::Task<bool>()> coreRunning;
};
// Never fails: any failure gives the default configuration with an error line.
QCoro::Task<HttpConfig> resolveSdkFallbackProxy(FallbackProxyInputs inputs);

}  // namespace vusk::board
