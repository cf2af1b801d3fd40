#pragma once

// The panel connection start-up: from the stored copy of the remote configuration when it has
// panels, otherwise from a live fetch with the direct object-storage fetch as the last resort;
// then the race of the panel addresses and the SDK build. Afterwards it keeps the choice
// current (background refresh, reselection when the address in use leaves the list, and the
// full race whose results feed the failover). The domain-status holder publishes the selected
// panel domain.

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "panel/domain_racing.h"
#include "panel/domain_status.h"

namespace vusk {
class PreferencesStore;
}

namespace vusk::board {

class BoardConfig;

// The failure of a start-up run (its text without a leading "Exception:").
struct PanelStartupError : std::runtime_error {
  explicit PanelStartupError(const QString& m) : std::runtime_error(m.toStdString()) {}
};

enum class InitializationStatus { idle, checkingDomain, initializingSDK, ready, failed };
QString toString(InitializationStatus s);

struct InitializationState {
  InitializationStatus status = InitializationStatus::idle;
  std::optional<QString> currentDomain;
  std::optional<QString> errorMessage;
  std::optional<qint64> latency;
  std::optional<QDateTime> lastChecked;
  std::optional<QString> currentStepDescription;
  bool operator==(const InitializationState&) const = default;
  QString toString() const;
};

struct StartupDeps {
  Clock* clock = nullptr;
  PreferencesStore* prefs = nullptr;
  std::function<BoardConfig*()> board;
  std::function<QCoro::Task<void>()> refreshRemoteConfigNow;
  std::function<QCoro::Task<void>()> persistRemoteConfigSnapshot;
  std::function<QCoro::Task<void>()> fetchFallbackOssConfig;  // the direct fetch; may be none
  std::function<QCoro::Task<void>()> clearRacingCache;        // may be none
  std::function<QCoro::Task<void>(QString)> writePanelDiagnosticLog;
  std::function<QCoro::Task<std::optional<QString>>()> inboundProxyUrl;  // may be none
  std::function<QCoro::Task<void>()> readBoardSdk;  // waits for boardSdkProvider's value
  std::function<void(QString)> updateSdkBaseUrl;
  std::function<void()> reconcileNodeLines;  // may be none
  QString apiPrefix = QStringLiteral("/api/v1");
};

class InitializationNotifier {
 public:
  using Listener = std::function<void(const InitializationState&)>;
  InitializationNotifier(StartupDeps deps, DomainStatusNotifier& domainStatus);
  ~InitializationNotifier();

  const InitializationState& state() const { return state_; }
  void listen(Listener l) { listeners_.push_back(std::move(l)); }
  const QList<DomainRacingResult>& lastRaceResults() const { return lastRaceResults_; }
  const std::optional<std::set<QString>>& knownPanelDomains() const { return known_; }

  QCoro::Task<void> initializePanelConnection(bool bypassCache = false);
  // The forced refresh: back to idle (the caller drops the SDK and the stored copy).
  void resetToIdle();
  QCoro::Task<bool> reselectPanelOnce();
  // Runs queued background work (tests); production queues it on the event loop.
  QCoro::Task<void> backgroundRemoteConfigRefresh();
  // Full races still collecting in the background.
  int backgroundRaces() const { return *backgroundRaces_; }

  static constexpr Millis kRefreshLimit{20'000};
  static constexpr Millis kFallbackLimit{15'000};

 private:
  // Every change of the remote configuration: a changed set of panel domains clears the race
  // cache (and, once ready, reselects when the address in use left the list); the node lines
  // are reconciled unless the change came from the stored copy.
  void onRemoteConfigDomainsChanged();
  QCoro::Task<void> run(bool bypassCache);
  QCoro::Task<bool> loadRemoteConfigSnapshot();
  QCoro::Task<void> fullInitialization();
  QCoro::Task<void> raceAndStartSdk();
  QCoro::Task<bool> reselectPanelIfRemoved();
  void logBackgroundRaceResult(QList<DomainRacingResult> results, int raced);
  void setState(InitializationState s);
  void startBackgroundFullRace(QStringList list, QStringList proxies,
                               std::function<void(QList<DomainRacingResult>)> done);
  QStringList allowed() const;
  std::set<QString> allowedSet() const;

  StartupDeps deps_;
  Clock& clock_;
  DomainStatusNotifier& domainStatus_;
  std::shared_ptr<DomainRacer> racer_;
  std::shared_ptr<int> backgroundRaces_ = std::make_shared<int>(0);
  InitializationState state_;
  std::vector<Listener> listeners_;
  std::optional<std::set<QString>> known_;
  QList<DomainRacingResult> lastRaceResults_;
  StartedPtr<bool> initInFlight_;
  StartedPtr<bool> reselectInFlight_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  QMetaObject::Connection configChanges_;
};

}  // namespace vusk::board
