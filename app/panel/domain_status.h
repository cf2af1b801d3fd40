#pragma once

// The selected panel domain as the rest of the client sees it, and the small service whose
// start makes sure the configuration module (and with it BoardConfig) exists.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace vusk {
class Clock;
}

namespace vusk::board {

enum class DomainStatus { checking, success, failed };
QString toString(DomainStatus s);

struct DomainStatusState {
  DomainStatus status = DomainStatus::checking;
  std::optional<QString> currentDomain;
  std::optional<QString> errorMessage;
  std::optional<QDateTime> lastChecked;
  std::optional<qint64> latency;  // never measured; every copy leaves it empty
  QStringList availableDomains;
  bool isReady() const { return status == DomainStatus::success && currentDomain.has_value(); }
  bool hasError() const { return errorMessage.has_value(); }
  bool operator==(const DomainStatusState&) const = default;
  QString toString() const;
};

// The fields to replace; an empty one keeps the old value. The latency is never carried.
struct DomainStatusChange {
  std::optional<DomainStatus> status;
  std::optional<QString> currentDomain;
  std::optional<QString> errorMessage;
  std::optional<QDateTime> lastChecked;
  std::optional<QStringList> availableDomains;
};
DomainStatusState copyDomainStatusState(const DomainStatusState& state,
                                        const DomainStatusChange& change = {});

class DomainStatusService {
 public:
  // `hasBoardConfig`: whether the process-wide BoardConfig exists; `registerConfigModule`: the
  // configuration module start without settings (the fallback settings).
  DomainStatusService(std::function<bool()> hasBoardConfig,
                      std::function<QCoro::Task<void>()> registerConfigModule);
  QCoro::Task<void> initDomainStatusService();
  void dispose();
  bool isInitialized() const { return initialized_; }

 private:
  std::function<bool()> hasBoardConfig_;
  std::function<QCoro::Task<void>()> registerConfigModule_;
  bool initialized_ = false;
};

class DomainStatusNotifier {
 public:
  using Listener = std::function<void(const DomainStatusState&)>;
  using ErrorText = std::function<QString(const std::exception&)>;

  // A notifier without a service (its state only moves through the setters).
  explicit DomainStatusNotifier(Clock& clock);
  // buildDomainStatusNotifier: owns the service, starts initDomainStatus without waiting and
  // disposes the service when it goes away. `friendlyText` turns a failure into the user's text.
  DomainStatusNotifier(Clock& clock, std::shared_ptr<DomainStatusService> service,
                       ErrorText friendlyText = {});
  ~DomainStatusNotifier();
  DomainStatusNotifier(const DomainStatusNotifier&) = delete;
  DomainStatusNotifier& operator=(const DomainStatusNotifier&) = delete;

  const DomainStatusState& state() const { return state_; }
  void listen(Listener l) { listeners_.push_back(std::move(l)); }
  QCoro::Task<void> initDomainStatus();
  void setPanelDomainDirectly(const QString& domain);
  void setFailed(const QString& error);
  // currentPanelDomainProvider: the current domain of the state, empty when none.
  QString currentPanelDomain() const { return state_.currentDomain.value_or(QString()); }
  DomainStatusService* service() const { return service_.get(); }

 private:
  void setState(DomainStatusState next);

  Clock& clock_;
  std::shared_ptr<DomainStatusService> service_;
  ErrorText friendlyText_;
  DomainStatusState state_;
  std::vector<Listener> listeners_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::board
