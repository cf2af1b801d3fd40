#include "shell/update/update_check.h"

#include <QPointer>

#include "foundation/error_text.h"
#include "foundation/gate.h"
#include "foundation/logger.h"
#include "panel/board_config.h"
#include "panel/board_sdk.h"
#include "panel/injected_deps.h"
#include "panel/panel_errors.h"
#include "panel/token_manager.h"
#include "panel_api/client/panel_request.h"
#include "panel_api/commerce/payment_state.h"
#include "shell/update/update_notifier.h"

namespace vusk::update {

namespace {

bool g_updateInProgress = false;
std::optional<bool> g_panelVersionKnown;

const TaggedLogger& serviceLog() {
  static const TaggedLogger log(QStringLiteral("update_service"));
  return log;
}
const TaggedLogger& checkLog() {
  static const TaggedLogger log(QStringLiteral("update_check_provider"));
  return log;
}

QString optText(const std::optional<QString>& s) {
  return s ? QStringLiteral("\"") + *s + u'"' : QStringLiteral("null");
}

}  // namespace

QString toString(UpdateCheckFailure kind) {
  switch (kind) {
    case UpdateCheckFailure::configNotReady:
      return QStringLiteral("UpdateCheckFailure.configNotReady");
    case UpdateCheckFailure::noPlatformInfo:
      return QStringLiteral("UpdateCheckFailure.noPlatformInfo");
    case UpdateCheckFailure::noUpdateConfig:
      return QStringLiteral("UpdateCheckFailure.noUpdateConfig");
    case UpdateCheckFailure::unknown:
      return QStringLiteral("UpdateCheckFailure.unknown");
  }
  return QStringLiteral("UpdateCheckFailure.unknown");
}

UpdateCheckState UpdateCheckState::copyWith(const UpdateCheckChange& c) const {
  UpdateCheckState next = *this;
  if (c.isChecking) next.isChecking = *c.isChecking;
  if (c.hasUpdate) next.hasUpdate = *c.hasUpdate;
  if (c.currentVersion) next.currentVersion = c.currentVersion;
  if (c.forceUpdate) next.forceUpdate = *c.forceUpdate;
  next.errorKind = c.errorKind;
  next.errorMessage = c.errorMessage;
  return next;
}

QString UpdateCheckState::toString() const {
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  return QStringLiteral("UpdateCheckState(isChecking: ") + b(isChecking) +
         QStringLiteral(", hasUpdate: ") + b(hasUpdate) + QStringLiteral(", currentVersion: ") +
         optText(currentVersion) + QStringLiteral(", latestVersion: ") + optText(latestVersion) +
         QStringLiteral(", forceUpdate: ") + b(forceUpdate) + QStringLiteral(", errorKind: ") +
         (errorKind ? update::toString(*errorKind) : QStringLiteral("null")) + u')';
}

UpdateCheckException::UpdateCheckException(UpdateCheckFailure kind, QString message)
    : std::runtime_error((QStringLiteral("UpdateCheckException(") + update::toString(kind) +
                          QStringLiteral(": ") + message + u')')
                             .toStdString()),
      kind_(kind),
      message_(std::move(message)) {}

QString UpdateCheckException::toString() const { return QString::fromStdString(what()); }

bool updateInProgress() { return g_updateInProgress; }
void setUpdateInProgress(bool value) { g_updateInProgress = value; }
std::optional<bool> panelVersionKnown() { return g_panelVersionKnown; }
void setPanelVersionKnown(std::optional<bool> value) { g_panelVersionKnown = value; }

std::optional<board::UpdateRichConfig> remoteUpdateSection() {
  board::BoardConfig* config = board::boardConfigInstance();
  if (!config || !config->parsedConfiguration()) return std::nullopt;
  return config->parsedConfiguration()->update;
}

// ---- holders ----

const state::HolderDef<UpdateDeps> updateDepsProvider = board::injectedDepsHolder<UpdateDeps>(
    QStringLiteral("updateDepsProvider"),
    QStringLiteral("the clock, the preference store, the panel version source, the remote "
                   "configuration refresh and the connection probe"));

const UpdateDeps& updateDeps(state::Container& container) {
  const UpdateDeps& d = container.read(updateDepsProvider);
  board::requireWired("updateDepsProvider", {{"clock", d.clock},
                                             {"prefs", d.prefs},
                                             {"panel", d.panel},
                                             {"remoteConfig", d.remoteConfig},
                                             {"connection", d.connection}});
  return d;
}

const state::HolderDef<std::shared_ptr<UpdateService>> updateServiceProvider{
    QStringLiteral("updateServiceProvider"),
    [](state::Ref&) { return std::make_shared<UpdateService>(); }};

const state::HolderDef<std::shared_ptr<UpdateCheckNotifier>> updateCheckProvider{
    QStringLiteral("updateCheckProvider"), [](state::Ref& ref) {
      auto service = ref.read(updateServiceProvider);
      return std::make_shared<UpdateCheckNotifier>(ref.container(), std::move(service));
    }};

UpdateCheckNotifier& updateCheckNotifier(state::Container& container) {
  return *container.read(updateCheckProvider);
}

UpdateCheckState updateCheckState(state::Container& container) {
  return updateCheckNotifier(container).state();
}

QCoro::Task<void> checkForUpdate(state::Container& container) {
  std::shared_ptr<UpdateCheckNotifier> notifier = container.read(updateCheckProvider);
  co_await notifier->checkForUpdate();
}

// ---- the resolution ----

QCoro::Task<void> ensureUpdateConfigReady(Clock& clock, Millis limit) {
  board::BoardConfig& config = board::requireBoardConfig();
  if (config.status() == board::ConfigAccessorState::ready) co_return;
  auto gate = std::make_shared<Gate>();
  QObject listener;
  QObject::connect(&config, &board::BoardConfig::statusStream, &listener,
                   [gate](board::ConfigAccessorState s) {
                     if (s == board::ConfigAccessorState::ready) gate->open();
                   });
  const bool timedOut = co_await waitGate(gate, clock, limit);
  if (timedOut)
    throw UpdateCheckException(UpdateCheckFailure::configNotReady,
                               QStringLiteral("OSS 配置在 30 秒内未加载完成（网络不通？）"));
}

QCoro::Task<LatestVersion> UpdateService::resolveLatestVersion(Clock& clock, QString current,
                                                               PanelVersionSource& panel) {
  co_await ensureUpdateConfigReady(clock);
  const std::optional<board::UpdateRichConfig> cfg = remoteUpdateSection();
  const bool fromPanelSource = cfg && cfg->source == u"panel";
  if (!cfg || (cfg->platforms.empty() && !fromPanelSource))
    throw UpdateCheckException(UpdateCheckFailure::noUpdateConfig,
                               QStringLiteral("OSS 配置已加载但不包含 update 字段"));
  std::optional<board::UpdatePlatformInfo> oss = latestPlatformEntry(*cfg);
  if (oss && oss->version.isEmpty()) oss.reset();

  setPanelVersionKnown(std::nullopt);
  std::optional<board::UpdatePlatformInfo> fromPanel;
  if (fromPanelSource) {
    try {
      auto fetch = panel.fetchPanelVersionIfSignedIn();
      const PanelVersionMap map = co_await std::move(fetch);
      setPanelVersionKnown(!map.empty());
      fromPanel = platformUpdateEntry(map);
    } catch (const std::exception& e) {
      setPanelVersionKnown(false);
      serviceLog().warn(QStringLiteral("读面板版本号失败,只用 OSS: ") +
                        QString::fromStdString(e.what()));
      fromPanel.reset();
    }
  }
  const std::optional<board::UpdatePlatformInfo> entry = newerPlatformEntry(oss, fromPanel);
  // Which side won, for the log line: the panel's entry is taken only when it is the one there is
  // or strictly newer than the remote configuration's.
  const bool isPanel =
      entry && fromPanel && (!oss || compareVersions(oss->version, entry->version));
  if (!entry)
    throw UpdateCheckException(UpdateCheckFailure::noPlatformInfo,
                               fromPanelSource
                                   ? QStringLiteral("OSS 和面板里都没有 windows 的版本")
                                   : QStringLiteral("OSS update 字段里没有 windows 的版本"));
  const QString latest = entry->version;
  const bool hasUpdate = compareVersions(current, latest);
  const QString min = cfg->minVersion.value_or(QString());
  // A minimum above the latest entry cannot be reached by updating: it forces nothing then.
  const bool minAboveLatest = !min.isEmpty() && compareVersions(latest, min);
  const bool belowMin = !min.isEmpty() && !minAboveLatest && compareVersions(current, min);
  const bool force = (entry->force || belowMin) && hasUpdate && !entry->url.trimmed().isEmpty();
  if (minAboveLatest)
    serviceLog().warn(QStringLiteral("⚠️ OSS update 配置矛盾: min_version(") + min +
                      QStringLiteral(") > latest.version(") + latest +
                      QStringLiteral(")。强制更新升不到 min_version,低于 min 的用户不会弹更新。"
                                     "请把 latest.version 设成 ≥ min_version 的实际发布版本"
                                     "(并同步 url)。"));
  auto b = [](bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); };
  serviceLog().info(QStringLiteral("更新检查: 当前=") + current + QStringLiteral(", 最新=") +
                    latest + QStringLiteral(", hasUpdate=") + b(hasUpdate) +
                    QStringLiteral(", force=") + b(force) + QStringLiteral(", 来源=") +
                    (isPanel ? QStringLiteral("面板") : QStringLiteral("OSS")));
  LatestVersion r;
  r.currentVersion = current;
  r.latestVersion = latest;
  r.hasUpdate = hasUpdate;
  r.updateUrl = entry->url;
  r.sha256 = entry->sha256;
  r.releaseNotes = isPanel ? QString() : cfg->changelog.value_or(QString());
  r.forceUpdate = force;
  co_return r;
}

QCoro::Task<PanelVersionMap> fetchPanelAppVersion(board::BoardSdk& sdk, Clock& clock) {
  sdk.requireSdkInitialized();
  const board::Json extras{{board::extra::kSkipAuthError, true}};
  std::shared_ptr<board::HttpService> http = sdk.httpService();
  const board::Json subscribe =
      co_await panel_api::getJson(*http, clock, QStringLiteral("/user/getSubscribe"), extras);
  QString token;
  const auto data = subscribe.find("data");
  if (data != subscribe.end() && data->is_object()) {
    const auto t = data->find("token");
    if (t != data->end() && t->is_string()) token = QString::fromStdString(*t).trimmed();
  }
  if (token.isEmpty()) throw board::ApiError(QStringLiteral("getSubscribe 没有返回 token"));
  const QString path = QStringLiteral("/client/app/getVersion?token=") +
                       QString::fromLatin1(QUrl::toPercentEncoding(token));
  const board::Json answer = co_await panel_api::getJson(*http, clock, path, extras);
  PanelVersionMap map;
  const auto d = answer.find("data");
  if (d == answer.end() || !d->is_object()) co_return map;
  for (auto it = d->begin(); it != d->end(); ++it) {
    if (it->is_null()) continue;
    const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                          : QString::fromStdString(it->dump());
    map[QString::fromStdString(it.key())] = value.trimmed();
  }
  co_return map;
}

QCoro::Task<PanelVersionMap> SdkPanelVersionSource::fetchPanelVersionIfSignedIn() {
  const LifeWatch life = life_.watch();
  co_await readiness_.ensureSdkReady(board::SdkReadyLogTexts::commerce());
  if (!life) co_return PanelVersionMap{};
  std::shared_ptr<board::TokenManager> tokens = sdk_.tokenManager();
  if (!tokens) co_return PanelVersionMap{};
  auto reading = tokens->getToken();
  const std::optional<QString> token = co_await std::move(reading);
  if (!life || !token || token->isEmpty()) co_return PanelVersionMap{};
  auto fetching = fetchPanelAppVersion(sdk_, clock_);
  co_return co_await std::move(fetching);
}

// ---- the notifier ----

UpdateCheckNotifier::UpdateCheckNotifier(state::Container& container,
                                         std::shared_ptr<UpdateService> service)
    : container_(container), service_(std::move(service)) {}

UpdateCheckNotifier::~UpdateCheckNotifier() { *alive_ = false; }

void UpdateCheckNotifier::setState(UpdateCheckState next) {
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged();
}

QCoro::Task<void> UpdateCheckNotifier::checkForUpdate() {
  const std::shared_ptr<bool> alive = alive_;
  setState(state_.copyWith({.isChecking = true}));
  try {
    const UpdateDeps& deps = updateDeps(container_);
    Clock& clock = *deps.clock;
    PanelVersionSource& panel = *deps.panel;
    const QString current = deps.appVersion;
    checkLog().info(QStringLiteral("当前版本: ") + current);
    setState(state_.copyWith({.currentVersion = current}));
    std::shared_ptr<UpdateService> service = service_;
    auto resolving = service->resolveLatestVersion(clock, current, panel);
    const LatestVersion r = co_await std::move(resolving);
    if (!*alive) co_return;
    UpdateCheckState next;
    next.hasUpdate = r.hasUpdate;
    next.currentVersion = state_.currentVersion;
    next.latestVersion = r.latestVersion;
    next.updateUrl = r.updateUrl;
    next.sha256 = r.sha256;
    next.releaseNotes = r.releaseNotes;
    next.forceUpdate = r.forceUpdate;
    setState(std::move(next));
    if (r.hasUpdate)
      checkLog().info(QStringLiteral("发现新版本: ") + r.latestVersion);
    else
      checkLog().info(QStringLiteral("已是最新版本"));
  } catch (const UpdateCheckException& e) {
    if (!*alive) co_return;
    checkLog().warn(QStringLiteral("检查更新失败 (") + update::toString(e.kind()) +
                    QStringLiteral("): ") + e.message());
    setState(state_.copyWith({.isChecking = false,
                              .hasUpdate = false,
                              .errorKind = e.kind(),
                              .errorMessage = sanitizeErrorText(e.message())}));
  } catch (const std::exception& e) {
    if (!*alive) co_return;
    const QString text = QString::fromStdString(e.what());
    checkLog().error(QStringLiteral("检查更新异常"), text);
    setState(state_.copyWith({.isChecking = false,
                              .hasUpdate = false,
                              .forceUpdate = false,
                              .errorKind = UpdateCheckFailure::unknown,
                              .errorMessage = friendlyErrorText(text)}));
  }
}

}  // namespace vusk::update
