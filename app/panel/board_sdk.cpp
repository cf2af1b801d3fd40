#include "panel/board_sdk.h"

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "models/exceptions.h"
#include "panel/board_config.h"
#include "panel/board_subscription_origins.h"
#include "panel/built_in_proxy.h"
#include "panel/panel_errors.h"
#include "platform/credential_store.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("sdk_provider"));
  return l;
}
const TaggedLogger& readyLog() {
  static const TaggedLogger l(QStringLiteral("sdk_ready_guard"));
  return l;
}
const TaggedLogger& sdkLog() {
  static const TaggedLogger l(QStringLiteral("board_sdk"));
  return l;
}

}  // namespace

// ---- the SDK ----------------------------------------------------------------------------------

BoardSdk& boardSdk() {
  static BoardSdk sdk;
  return sdk;
}

void BoardSdk::requireSdkInitialized() const {
  if (!initialized_)
    throw BoardSdkException(
        QStringLiteral("BoardSDK is not initialized. Call initialize() first."));
}

QCoro::Task<void> BoardSdk::initializeBoardSdk(QString baseUrl, QString apiPrefix,
                                               HttpConfig config,
                                               HttpService::NextCandidate nextCandidate,
                                               HttpService::ReportSuccess reportSuccess,
                                               QString panelType, BoardSdkDeps deps) {
  if (initialized_) {
    sdkLog().warn(QStringLiteral(
        "SDK is already initialized. Call dispose() first if you want to re-initialize."));
    co_return;
  }
  if (baseUrl.isEmpty()) throw BoardSdkException(QStringLiteral("Base URL cannot be empty"));
  if (panelType.isEmpty()) throw BoardSdkException(QStringLiteral("Panel type cannot be empty"));
  const PanelType type = parsePanelType(panelType);
  baseUrl = trimOneTrailingSlash(baseUrl);
  auto tokens = std::make_shared<TokenManager>(
      deps.credentials ? *deps.credentials : platform::credentialStore(), *deps.prefs);
  startTask<bool>([](std::shared_ptr<TokenManager> t) -> QCoro::Task<bool> {
    co_await t->initTokenState();
    co_return true;
  }(tokens));
  HttpService::Params p;
  p.baseUrl = baseUrl;
  p.apiPrefix = apiPrefix;
  p.config = std::move(config);
  p.nextCandidate = std::move(nextCandidate);
  p.reportSuccess = std::move(reportSuccess);
  p.tokens = tokens;
  p.isXboardFlavour = isXboardFlavour(type);
  p.clock = deps.clock;
  p.backoff = deps.backoff;
  auto http = co_await HttpService::create(std::move(p));
  http_ = http;
  tokens_ = tokens;
  panelType_ = type;
  initialized_ = true;
  sdkLog().info(QStringLiteral("BoardSDK initialized with panel type: ") + toString(type));
}

std::shared_ptr<HttpService> BoardSdk::httpService() const {
  requireSdkInitialized();
  return http_;
}
std::shared_ptr<TokenManager> BoardSdk::tokenManager() const {
  requireSdkInitialized();
  return tokens_;
}
PanelType BoardSdk::panelType() const {
  requireSdkInitialized();
  return panelType_;
}

void BoardSdk::updateSdkBaseUrl(const QString& address) {
  if (initialized_ && http_) http_->setBaseUrl(address);
  nodesFingerprintPauseUntilMs.reset();
}

std::optional<QString> BoardSdk::currentPanelBaseUrl() const {
  if (!initialized_ || !http_) return std::nullopt;
  return http_->baseUrl();
}

void BoardSdk::updateSdkFallbackProxy(const std::optional<QString>& proxyUrl) {
  if (!initialized_ || !http_) return;
  http_->updateFallbackProxyInPlace(proxyUrl);
}

void BoardSdk::releaseBoardSdkResources(bool deferred) {
  nodesFingerprintPauseUntilMs.reset();
  if (!initialized_) return;
  if (tokens_) tokens_->closeStateStream();
  // Deferred, the requests in flight finish on what they were given; otherwise they end now
  // and nothing of theirs touches the SDK's dependencies again.
  if (http_) {
    if (deferred)
      http_->close(true);
    else
      http_->detach();
  }
  http_.reset();
  tokens_.reset();
  initialized_ = false;
}

// ---- the provider -----------------------------------------------------------------------------

QString configSignature(BoardConfig* board) {
  if (!board) return {};
  try {
    return board->requirePanelType() + QChar(0x0001) + board->apiPrefix();
  } catch (...) {
    return {};
  }
}

namespace {
QCoro::Task<std::optional<QString>> noFailover() { co_return std::nullopt; }
}  // namespace

BoardSdkProvider::BoardSdkProvider(SdkProviderDeps deps)
    : deps_(std::move(deps)), clock_(deps_.sdk.clock ? *deps_.sdk.clock : systemClock()) {}

BoardSdkProvider::~BoardSdkProvider() {
  *alive_ = false;
  QObject::disconnect(configChanges_);
  if (debounce_) clock_.cancel(*debounce_);
  // The SDK this provider built asks it for a failover and reports to its tracker: it goes with
  // the provider, so that a later one builds its own instead of calling into this one.
  if (ownsSdk_) boardSdk().releaseBoardSdkResources(true);
  // Every service this provider built runs on its dependencies (clock, stores, backoff table),
  // which may go with it: a request of theirs still in flight ends without touching them.
  for (const std::weak_ptr<HttpService>& built : built_)
    if (auto service = built.lock()) service->detach();
}

QStringList BoardSdkProvider::allowedDomains() const {
  BoardConfig* board = deps_.board ? deps_.board() : nullptr;
  return board ? allowedPanelDomains(*board) : QStringList{};
}

void BoardSdkProvider::ensureProviderBuildCurrent(int generation) const {
  if (generation != generation_) throw vusk::SdkBuildSuperseded();
}

QCoro::Task<BoardSdk*> BoardSdkProvider::read() {
  auto build = build_;
  if (!build) {
    build = startTask<BoardSdk*>(buildBoardSdk(generation_));
    build_ = build;
  }
  BoardSdk* sdk = co_await resultOf<BoardSdk*>(build);
  co_return sdk;
}

void BoardSdkProvider::disposeBuild() {
  ++generation_;
  build_.reset();
  QObject::disconnect(configChanges_);
  if (debounce_) {
    clock_.cancel(*debounce_);
    debounce_.reset();
  }
  ownsSdk_ = false;
  try {
    boardSdk().releaseBoardSdkResources(true);
    log().info(QStringLiteral("[BoardSdkProvider] onDispose: SDK 已 dispose(在途请求不打断)"));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("[BoardSdkProvider] onDispose: SDK dispose 抛错 (忽略): ") +
               QString::fromUtf8(e.what()));
  }
  tracker_.reset();
  lastConfigSignature_.reset();
  lastFallbackProxy_.reset();
}

void BoardSdkProvider::invalidate() { disposeBuild(); }

QCoro::Task<BoardSdk*> BoardSdkProvider::buildBoardSdk(int generation) {
  // After each wait: the provider may have gone (nothing of it is touched then), or a newer
  // build may have taken over.
  const std::weak_ptr<bool> live = alive_;
  const auto stillCurrent = [this, live, generation] {
    if (live.expired() || !*live.lock()) throw vusk::SdkBuildSuperseded();
    ensureProviderBuildCurrent(generation);
  };
  // Once per process; the URL pool or an import may have installed them first.
  installSubscriptionOriginHooks();
  // This build hears the local inbound's port changes (a newer build takes the slot over) and
  // the configuration's changes, until it is disposed.
  if (deps_.setInboundPortListener) {
    deps_.setInboundPortListener([this, generation](int port) {
      if (generation != generation_) return;
      startTask<bool>([](BoardSdkProvider* p, int newPort) -> QCoro::Task<bool> {
        co_await p->onLocalInboundPortChanged(newPort);
        co_return true;
      }(this, port));
    });
  }
  QObject::disconnect(configChanges_);
  if (BoardConfig* board = deps_.board ? deps_.board() : nullptr)
    configChanges_ = QObject::connect(board, &BoardConfig::remoteConfigChanges, board,
                                      [this](const Json&) { onRemoteConfigChanged(); });
  try {
    log().info(QStringLiteral("[BoardSdkProvider] 开始初始化SDK"));
    const QString selected = deps_.selectedDomain ? deps_.selectedDomain() : QString();
    QString address;
    if (!selected.isEmpty()) {
      const QStringList list = allowedDomains();
      QStringList measured;
      if (deps_.lastRaceResults)
        for (const auto& r : deps_.lastRaceResults()) measured << r.domain;
      const QString chosen = choosePanelAddress(selected, list, measured);
      if (chosen == selected && !panelListAccepts(list, selected)) {
        log().warn(
            QStringLiteral("[BoardSdkProvider] 已选定的地址 ") + maskHost(selected) +
            QStringLiteral(" 不在当前面板列表,新列表暂无已实测可达地址 → 先沿用,等后台竞速切换"));
      } else if (chosen != selected) {
        log().warn(QStringLiteral("[BoardSdkProvider] 已选定的地址 ") + maskHost(selected) +
                   QStringLiteral(" 不在当前面板列表 → 改用已实测可达的 ") + maskHost(chosen));
      }
      address = chosen;
      log().info(QStringLiteral("[BoardSdkProvider] 使用已选定的域名: ") + maskHost(address));
    } else {
      log().warn(QStringLiteral(
          "[BoardSdkProvider] ⚠️ domainStatusProvider 无域名，执行降级方案"));
      if (allowedDomains().isEmpty() && deps_.refreshRemoteConfigNow) {
        log().info(QStringLiteral("[BoardSdkProvider] 面板URL列表为空，先加载远程配置..."));
        std::optional<QString> failed;
        try {
          co_await deps_.refreshRemoteConfigNow();
        } catch (const std::exception& e) {
          failed = QString::fromUtf8(e.what());
        }
        stillCurrent();
        if (failed)
          log().warn(QStringLiteral("[BoardSdkProvider] 远程配置加载失败: ") + *failed);
        else
          log().info(QStringLiteral("[BoardSdkProvider] 远程配置加载完成，面板数: ") +
                     QString::number(allowedDomains().size()));
      }
      const QStringList list = allowedDomains();
      if (!list.isEmpty()) {
        address = list.first();
        log().info(QStringLiteral("[BoardSdkProvider] 降级使用第一个面板URL: ") +
                   maskHost(address));
      }
    }
    if (address.isEmpty()) throw PlainError(QStringLiteral("无法连接服务器，请检查网络后重试"));
    log().info(QStringLiteral("[BoardSdkProvider] 使用域名: ") + maskHost(address));
    BoardConfig* board = deps_.board ? deps_.board() : nullptr;
    QString type;
    try {
      type = board ? board->requirePanelType() : QString();
    } catch (...) {
    }
    if (type.isEmpty()) throw PlainError(QStringLiteral("无法获取面板类型，请检查配置"));
    log().info(QStringLiteral("[BoardSdkProvider] 面板类型: ") + type);
    log().info(QStringLiteral("[BoardSdkProvider] 使用直连"));
    log().info(QStringLiteral("[BoardSdkProvider] 加载HTTP配置..."));
    HttpConfig config;
    if (deps_.resolveHttpConfig) config = co_await deps_.resolveHttpConfig();
    stillCurrent();
    log().info(QStringLiteral("[BoardSdkProvider] HTTP配置加载完成"));
    const QString prefix = board ? board->apiPrefix() : QStringLiteral("/api/v1");
    log().info(QStringLiteral("[BoardSdkProvider] API前缀: ") + prefix);
    tracker_ = std::make_unique<EndpointHealthTracker>(clock_);
    currentPanelAddress_ = ensureScheme(address);
    lastConfigSignature_ = configSignature(board);
    lastFallbackProxy_ = config.fallbackProxyUrl;
    ensureProviderBuildCurrent(generation);
    const bool builtHere = !boardSdk().isInitialized();
    // A request still in flight when the provider has gone fails over to nothing. The callbacks
    // and the task are named first: GCC 12 destroys temporaries inside a co_await twice.
    std::weak_ptr<bool> alive = alive_;
    HttpService::NextCandidate next = [this, alive]() -> QCoro::Task<std::optional<QString>> {
      if (alive.expired() || !*alive.lock()) return noFailover();
      return failoverToHealthyDomain();
    };
    HttpService::ReportSuccess reported = [this, alive](const QString& u) {
      if (!alive.expired() && *alive.lock() && tracker_) tracker_->onPanelRequestSucceeded(u);
    };
    QCoro::Task<void> initializing = boardSdk().initializeBoardSdk(
        address, prefix, config, std::move(next), std::move(reported), type, deps_.sdk);
    co_await std::move(initializing);
    if (alive.expired() || !*alive.lock()) {
      // The provider went while the SDK was being built: nobody calls back into it.
      if (builtHere && boardSdk().isInitialized()) boardSdk().releaseBoardSdkResources(false);
      throw vusk::SdkBuildSuperseded();
    }
    if (builtHere && boardSdk().isInitialized()) {
      ownsSdk_ = true;
      built_.push_back(boardSdk().httpService());
    }
    ensureProviderBuildCurrent(generation);
    log().info(QStringLiteral("[BoardSdkProvider] SDK初始化成功（当前可达域名 ") +
               QString::number(deps_.lastRaceResults ? deps_.lastRaceResults().size() : 0) +
               QStringLiteral("，后台仍在补充）"));
    co_return &boardSdk();
  } catch (const vusk::SdkBuildSuperseded&) {
    log().info(QStringLiteral("[BoardSdkProvider] 本次构建已被更新的一次取代,退出"));
    throw;
  } catch (const std::exception& e) {
    log().error(QStringLiteral("[BoardSdkProvider] SDK初始化失败"), LoggedError::fromException(e));
    if (generation == generation_) build_.reset();  // the next read tries again
    throw;
  }
}

QCoro::Task<std::optional<QString>> BoardSdkProvider::failoverToHealthyDomain() {
  if (!tracker_) co_return std::nullopt;
  if (const auto base = boardSdk().currentPanelBaseUrl(); base && !base->isEmpty())
    currentPanelAddress_ = ensureScheme(*base);
  tracker_->recordEndpointFailure(currentPanelAddress_);
  const QStringList allowed = allowedDomains();
  QStringList candidates;
  const QList<DomainRacingResult> races =
      deps_.lastRaceResults ? deps_.lastRaceResults() : QList<DomainRacingResult>{};
  for (const auto& r : races) {
    // Only addresses the current panel list names: measured results of addresses that have
    // since left the list (or of a list that is now empty) are never failed over to.
    if (!panelListContains(allowed, r.domain) || candidates.contains(r.domain)) continue;
    candidates << r.domain;
    if (!tracker_->recordOf(r.domain)) tracker_->resetEndpointHealth(r.domain, r.responseTime);
  }
  for (const QString& d : allowed) {
    const QString withScheme = ensureScheme(d);
    if (!candidates.contains(withScheme)) candidates << withScheme;
  }
  const auto pick = tracker_->pickNextEndpoint(candidates, {currentPanelAddress_});
  if (pick && tracker_->isEndpointAvailable(*pick)) {
    currentPanelAddress_ = *pick;
    log().warn(QStringLiteral("[BoardSdkProvider] 🔄 故障转移(健康感知)→ ") + maskHost(*pick) +
               QStringLiteral(" [") + toString(tracker_->endpointStateOf(*pick)) + u']');
    co_return pick;
  }
  log().warn(QStringLiteral("[BoardSdkProvider] 所有候选均在冷却或已试尽,放弃本次故障转移"));
  co_return std::nullopt;
}

void BoardSdkProvider::onRemoteConfigChanged() {
  if (debounce_) clock_.cancel(*debounce_);
  debounce_ = clock_.schedule(Millis(500), [this] {
    debounce_.reset();
    startTask<bool>([](BoardSdkProvider* p) -> QCoro::Task<bool> {
      co_await p->onRemoteConfigChangedForSdk();
      co_return true;
    }(this));
  });
}

QCoro::Task<void> BoardSdkProvider::onRemoteConfigChangedForSdk() {
  if (!lastConfigSignature_) {
    log().info(QStringLiteral(
        "[BoardSdkProvider] OSS 配置变化:本次构建还没读配置,会直接用上最新的,不重建"));
    co_return;
  }
  BoardConfig* board = deps_.board ? deps_.board() : nullptr;
  if (configSignature(board) != *lastConfigSignature_) {
    log().info(
        QStringLiteral("[BoardSdkProvider] OSS 配置变化(面板类型 / API 前缀变了), 触发 SDK "
                       "invalidate (下次访问重建)"));
    invalidate();
    co_return;
  }
  const int generation = generation_;
  std::optional<QString> proxy;
  if (deps_.inboundProxyUrl) proxy = co_await deps_.inboundProxyUrl();
  const QString value = proxy.value_or(QString());
  if (generation != generation_) co_return;
  if (value == lastFallbackProxy_.value_or(QString())) {
    log().info(QStringLiteral(
        "[BoardSdkProvider] OSS 配置变化但不影响 SDK(面板地址原地换址,兜底代理没变),不重建"));
    co_return;
  }
  lastFallbackProxy_ = value;
  try {
    boardSdk().updateSdkFallbackProxy(value.isEmpty() ? std::nullopt : std::optional(value));
    log().info(
        QStringLiteral("[BoardSdkProvider] OSS 里内置代理变了:已原地更新兜底代理,不重建 SDK"));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("[BoardSdkProvider] 原地更新兜底代理失败,改为重建: ") +
               QString::fromUtf8(e.what()));
    invalidate();
  }
}

QCoro::Task<void> BoardSdkProvider::onLocalInboundPortChanged(int) {
  if (!lastFallbackProxy_) co_return;
  try {
    const int generation = generation_;
    std::optional<QString> proxy;
    if (deps_.inboundProxyUrl) proxy = co_await deps_.inboundProxyUrl();
    const QString value = proxy.value_or(QString());
    if (generation == generation_ && value != *lastFallbackProxy_) {
      lastFallbackProxy_ = value;
      boardSdk().updateSdkFallbackProxy(value.isEmpty() ? std::nullopt : std::optional(value));
      log().info(QStringLiteral("[BoardSdkProvider] 本机兜底入口换了端口,已原地更新"));
    }
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("[BoardSdkProvider] 更新本机兜底入口端口失败(忽略): ") +
               QString::fromUtf8(e.what()));
  }
}

QCoro::Task<void> BoardSdkProvider::waitForSdkReady() {
  if (boardSdk().isInitialized()) co_return;
  readyLog().info(QStringLiteral("SDK 未就绪（service-poll），等待 init…"));
  const Millis startedAt = clock_.monotonic();
  while (!boardSdk().isInitialized() && clock_.monotonic() - startedAt < Millis(10'000))
    co_await clock_.sleep(Millis(200));
  if (!boardSdk().isInitialized()) throw vusk::SdkNotReadyException();
}

SdkReadyLogTexts SdkReadyLogTexts::screen() {
  return {QStringLiteral("SDK 未就绪（widget），主动 read boardSdkProvider 触发重建…"),
          QStringLiteral("SDK 就绪（widget），继续")};
}

SdkReadyLogTexts SdkReadyLogTexts::commerce() {
  return {QStringLiteral("SDK 未就绪，主动 read boardSdkProvider 触发重建…"),
          QStringLiteral("SDK 就绪，继续")};
}

QCoro::Task<void> BoardSdkProvider::ensureSdkReady(SdkReadyLogTexts texts) {
  if (boardSdk().isInitialized()) co_return;
  readyLog().info(texts.rebuilding);
  auto reading = startTask<BoardSdk*>(read());
  const bool done = co_await waitWithin<BoardSdk*>(reading, clock_, Millis(10'000));
  if (!done) {
    readyLog().warn(QStringLiteral("boardSdkProvider 重建失败/超时: timeout after 10000ms"));
  } else if (reading->error) {
    QString reason = QStringLiteral("unknown error");
    try {
      std::rethrow_exception(reading->error);
    } catch (const std::exception& e) {
      reason = QString::fromUtf8(e.what());
    } catch (...) {
    }
    readyLog().warn(QStringLiteral("boardSdkProvider 重建失败/超时: ") + reason);
  }
  if (!boardSdk().isInitialized()) throw vusk::SdkNotReadyException();
  readyLog().info(texts.ready);
}

}  // namespace vusk::board

namespace vusk::board {

SecuritySettings builtInSecurityConfig() { return SecuritySettings{}; }

QCoro::Task<HttpConfig> resolveSdkFallbackProxy(FallbackProxyInputs in) {
  try {
    HttpConfig c;
    const QString configured = configuredApiProxyUrl(in.apiProxySpec);
    if (!configured.isEmpty()) {
      c.fallbackProxyUrl = configured;
      log().info(QStringLiteral("[BoardSdkProvider] OSS 配了 SOCKS5 URL，SDK 直连优先，兜底走: ") +
                 redactUrl(configured));
    } else {
      // The task is named before it is awaited: an await inside a conditional expression
      // corrupts the heap with this compiler.
      if (in.inboundSocksUrl) {
        QCoro::Task<QString> socks = in.inboundSocksUrl();
        c.fallbackProxyUrl = co_await std::move(socks);
      }
      if (!in.builtInApiProxyJson.isEmpty())
        log().info(QStringLiteral("[BoardSdkProvider] OSS 配了 Clash 节点（type=") +
                   proxyTypesSummary(in.builtInApiProxyJson) +
                   QStringLiteral("），SDK 直连优先，兜底走 mihomo 本地入口 127.0.0.1:") +
                   QString::number(in.inboundPort) + QStringLiteral("(带认证)"));
      else
        log().info(QStringLiteral("[BoardSdkProvider] OSS 没配内置代理，SDK "
                                  "直连优先，兜底借用户节点(本地入口 127.0.0.1:") +
                   QString::number(in.inboundPort) + u')');
      if (in.coreRunning) c.fallbackProbe = in.coreRunning;
    }
    std::optional<QString> ua;
    if (in.userAgent) {
      try {
        ua = co_await in.userAgent();
      } catch (...) {
      }
    }
    c.userAgent = ua ? *ua : in.fallbackUserAgent;
    c.enableCertificatePinning = in.security.enabled && in.security.path.has_value();
    c.certificatePath = in.security.enabled ? in.security.path : std::nullopt;
    c.ignoreCertificateHostname = false;
    co_return c;
  } catch (const std::exception& e) {
    log().error(QStringLiteral("[BoardSdkProvider] 加载HTTP配置失败，使用默认配置"),
                LoggedError::fromException(e));
  }
  HttpConfig defaults;
  defaults.ignoreCertificateHostname = true;
  co_return defaults;
}

}  // namespace vusk::board
