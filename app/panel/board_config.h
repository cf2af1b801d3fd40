#pragma once

// BoardConfig: the process-wide holder of the remote configuration. It keeps the parsed
// configuration and the settings read straight from the document, its status, the source and
// time of the last application and the last refresh error, and tells listeners (asynchronously,
// after the current step, without replay) when the configuration or the status changes.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/lifetime.h"
#include "panel/remote_config_document.h"

namespace vusk {
class Clock;
}

namespace vusk::board {

class RemoteConfigManager;

enum class ConfigAccessorState { uninitialized, loading, ready, error };
QString toString(ConfigAccessorState s);

// The panel entries of the current panel type and that type.
class PanelService {
 public:
  explicit PanelService(PanelConfiguration c) : config_(std::move(c)) {}
  QString panelType() const { return config_.currentProvider; }
  std::vector<ConfigEntry> panelEntries() const {
    return config_.entriesOf(config_.currentProvider);
  }
  const PanelConfiguration& configuration() const { return config_; }

 private:
  PanelConfiguration config_;
};

class ProxyService {
 public:
  explicit ProxyService(std::vector<ProxyInfo> p) : proxies_(std::move(p)) {}
  const std::vector<ProxyInfo>& proxies() const { return proxies_; }
  QStringList protocols() const;

 private:
  std::vector<ProxyInfo> proxies_;
};

// Everything one application of a document sets, built completely before it is committed.
struct BoardConfigFields {
  std::optional<ParsedConfiguration> parsedConfiguration;
  std::optional<Json> rawConfig;
  std::optional<QString> source;
  std::optional<QDateTime> lastUpdated;
  std::optional<PanelService> panelService;
  std::optional<ProxyService> proxyService;
  QString crispWebsiteId, crispProxyUrl, salesmartlyToken, chatwootBaseUrl, chatwootWebsiteToken;
  QString apiProxySpec;
  QStringList customerServiceOrder;
  std::vector<RecommendedApp> recommendedApps;
  std::vector<NodeLine> nodeLines;
  QStringList nodeLineKeep;
  QStringList subscribeOrigins;
  NamedList<QString> geoXUrls;
  QString website, inviteDomain, fixedInviteCode, telegramGroup;
  QString imgbbApiKey;
  QString apiPrefix;
  bool trafficDetailsEnabled = true, knowledgeBaseEnabled = true, giftCardEnabled = true,
       joinGroupEnabled = true, couponEnabled = true, inviteEnabled = true;
  bool checkinEnabled = false, mailLoginEnabled = false, renewResetTraffic = false,
       changeResetTraffic = false;
  std::optional<bool> rechargeEnabled;
};

// The chat service's own address, used when no Crisp proxy address is configured.
inline constexpr const char* kCrispDefaultAddress = "https://client.crisp.chat";

class BoardConfig : public QObject {
  Q_OBJECT
 public:
  BoardConfig(RemoteConfigManager* manager, Clock& clock, QString defaultPanelType,
              QString defaultApiPrefix, QObject* parent = nullptr);

  // Fetches and applies; on failure records "Configuration refresh failed: ..." and rethrows.
  QCoro::Task<void> refreshBoardConfig();
  // Applies a converted document. Throws PlainError("Failed to process config data: ...");
  // a failed application leaves every field as it was.
  void applyRemoteConfigJson(const Json& document, const QString& source);
  void setBoardConfigStatus(ConfigAccessorState s);

  ConfigAccessorState status() const { return status_; }
  std::optional<QString> boardConfigLastError() const { return lastError_; }
  const BoardConfigFields& fields() const { return f_; }
  const std::optional<ParsedConfiguration>& parsedConfiguration() const {
    return f_.parsedConfiguration;
  }
  const std::optional<Json>& rawConfig() const { return f_.rawConfig; }
  QString defaultPanelType() const { return defaultPanelType_; }
  QString apiPrefix() const { return f_.apiPrefix; }
  QString apiProxySpec() const { return f_.apiProxySpec; }
  RemoteConfigManager* remoteConfigManager() const { return manager_; }
  // The parsed panel type, or the default before the first application.
  QString requirePanelType() const;
  std::vector<ConfigEntry> configuredPanelEntries() const;
  // The summary object of remoteConfigChanges, built from the holder now.
  Json changeSummary() const;
  void logBoardConfigInfo(const QString& message) const;

 signals:
  void configStream(const vusk::board::ParsedConfiguration& configuration);
  void statusStream(vusk::board::ConfigAccessorState status);
  void remoteConfigChanges(const vusk::board::Json& summary);

 private:
  BoardConfigFields buildFields(const Json& document, const QString& source) const;

  RemoteConfigManager* manager_;
  Clock& clock_;
  QString defaultPanelType_;
  ConfigAccessorState status_ = ConfigAccessorState::uninitialized;
  std::optional<QString> lastError_;
  BoardConfigFields f_;
  Lifetime life_;
};

// The module start's wrapper of the holder.
class BoardConfigAccessor {
 public:
  explicit BoardConfigAccessor(BoardConfig& c) : config_(c) {}
  BoardConfig& config() const { return config_; }
  QString requirePanelType() const { return config_.requirePanelType(); }
  QString apiPrefix() const { return config_.apiPrefix(); }

 private:
  BoardConfig& config_;
};

// --- the process-wide instance (owned by the module start) ---
// Throws StateError("BoardConfig not initialized. Call initialize() first.").
BoardConfig& requireBoardConfig();
BoardConfig* boardConfigInstance();
BoardConfigAccessor& requireBoardConfigAccessor();
void setProcessBoardConfig(BoardConfig* config);  // null clears it (tests)

// The panel addresses of the applied configuration, normalised and filtered by the allow-list.
QStringList allowedPanelDomains(const BoardConfig& config,
                                const QStringList& allowList = panelDomainAllowList());
QStringList allowedPanelDomains();  // on the process-wide instance

}  // namespace vusk::board
