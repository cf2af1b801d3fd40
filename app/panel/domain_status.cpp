#include "panel/domain_status.h"

#include "foundation/clock.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "panel/panel_errors.h"

namespace vusk::board {
namespace {

const TaggedLogger& notifierLog() {
  static const TaggedLogger l(QStringLiteral("domain_status_provider"));
  return l;
}
const TaggedLogger& serviceLog() {
  static const TaggedLogger l(QStringLiteral("domain_status_service"));
  return l;
}

QString plainText(const std::exception& e) {
  if (auto b = dynamic_cast<const BoardError*>(&e)) return b->message();
  return QString::fromUtf8(e.what());
}

}  // namespace

QString toString(DomainStatus s) {
  switch (s) {
    case DomainStatus::checking:
      return QStringLiteral("checking");
    case DomainStatus::success:
      return QStringLiteral("success");
    case DomainStatus::failed:
      return QStringLiteral("failed");
  }
  return {};
}

QString DomainStatusState::toString() const {
  auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("DomainStatusState(status: ") + vusk::board::toString(status) +
         QStringLiteral(", currentDomain: ") +
         (currentDomain ? maskHost(*currentDomain) : QStringLiteral("null")) +
         QStringLiteral(", isReady: ") + flag(isReady()) + QStringLiteral(", latency: ") +
         (latency ? QString::number(*latency) : QStringLiteral("null")) +
         QStringLiteral(", availableDomains: ") + QString::number(availableDomains.size()) +
         QStringLiteral(", hasError: ") + flag(hasError()) + u')';
}

DomainStatusState copyDomainStatusState(const DomainStatusState& state,
                                        const DomainStatusChange& change) {
  DomainStatusState next;
  next.status = change.status.value_or(state.status);
  next.currentDomain = change.currentDomain ? change.currentDomain : state.currentDomain;
  next.errorMessage = change.errorMessage ? change.errorMessage : state.errorMessage;
  next.lastChecked = change.lastChecked ? change.lastChecked : state.lastChecked;
  next.availableDomains = change.availableDomains.value_or(state.availableDomains);
  return next;
}

// ---- service ----------------------------------------------------------------------------------

DomainStatusService::DomainStatusService(std::function<bool()> hasBoardConfig,
                                         std::function<QCoro::Task<void>()> registerConfigModule)
    : hasBoardConfig_(std::move(hasBoardConfig)),
      registerConfigModule_(std::move(registerConfigModule)) {}

QCoro::Task<void> DomainStatusService::initDomainStatusService() {
  if (initialized_) co_return;
  try {
    serviceLog().info(QStringLiteral("开始初始化"));
    const bool present = hasBoardConfig_ && hasBoardConfig_();
    if (!present) {
      if (!registerConfigModule_) throw StateError(QStringLiteral("no configuration module"));
      co_await registerConfigModule_();
    }
    serviceLog().info(QStringLiteral("V2配置模块初始化成功"));
    initialized_ = true;
    serviceLog().info(QStringLiteral("初始化完成"));
  } catch (const std::exception& e) {
    serviceLog().error(QStringLiteral("初始化失败"), errorText(e));
    throw;
  }
}

void DomainStatusService::dispose() {
  serviceLog().info(QStringLiteral("释放资源"));
  initialized_ = false;
}

// ---- notifier ---------------------------------------------------------------------------------

DomainStatusNotifier::DomainStatusNotifier(Clock& clock) : clock_(clock) {}

DomainStatusNotifier::DomainStatusNotifier(Clock& clock,
                                           std::shared_ptr<DomainStatusService> service,
                                           ErrorText friendlyText)
    : clock_(clock), service_(std::move(service)), friendlyText_(std::move(friendlyText)) {
  // Started, not awaited: the first state is "checking" until the service has started.
  initDomainStatus();
}

DomainStatusNotifier::~DomainStatusNotifier() {
  *alive_ = false;
  if (service_) service_->dispose();
}

QCoro::Task<void> DomainStatusNotifier::initDomainStatus() {
  if (!service_) co_return;
  auto alive = alive_;
  auto service = service_;
  std::optional<QString> failure;
  try {
    co_await service->initDomainStatusService();
  } catch (const std::exception& e) {
    failure = friendlyText_ ? friendlyText_(e) : plainText(e);
  } catch (...) {
    failure = QStringLiteral("unknown error");
  }
  if (!*alive) co_return;
  if (failure) {
    notifierLog().error(QStringLiteral("初始化失败"), *failure);
    DomainStatusChange change;
    change.status = DomainStatus::failed;
    change.errorMessage = QStringLiteral("域名服务初始化失败: ") + *failure;
    setState(copyDomainStatusState(state_, change));
    co_return;
  }
  setState(copyDomainStatusState(state_));
  notifierLog().info(QStringLiteral("初始化完成"));
}

void DomainStatusNotifier::setState(DomainStatusState next) {
  state_ = std::move(next);
  for (const Listener& l : listeners_) l(state_);
}

void DomainStatusNotifier::setPanelDomainDirectly(const QString& domain) {
  notifierLog().info(QStringLiteral("直接设置域名: ") + maskHost(domain));
  DomainStatusChange change;
  change.status = DomainStatus::success;
  change.currentDomain = domain;
  change.availableDomains = QStringList{domain};
  change.lastChecked = clock_.now();
  setState(copyDomainStatusState(state_, change));
}

void DomainStatusNotifier::setFailed(const QString& error) {
  DomainStatusChange change;
  change.status = DomainStatus::failed;
  change.errorMessage = error;
  setState(copyDomainStatusState(state_, change));
}

}  // namespace vusk::board
