/*
 * Keeps the application's remote configuration: fetches a document, turns it into typed fields and
 * announces changes through queued signals. A refresh prefers the primary answer to the backup,
 * normalizes the document and passes it to applyRemoteConfigJson, which builds a complete new set
 * of fields and swaps it in only if nothing threw. Listeners therefore run later from the event
 * loop, after the swap. A process-wide pointer gives the free functions their instance, and the
 * require functions throw StateError until setProcessBoardConfig has supplied one.
 */
#include "panel/board_config.h"

#include <QMetaObject>
#include <QPointer>
#include <cstdio>
#include <set>

#include "foundation/clock.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "panel/built_in_proxy.h"
#include "panel/panel_errors.h"
#include "panel/remote_config_manager.h"
#include "panel/remote_config_validator.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_config_accessor"));
  return l;
}

// Chat tokens are told only by presence and length.
QString presenceOf(const QString& value) {
  if (value.isEmpty()) return QStringLiteral("(empty)");
  return QStringLiteral("(set, ") + QString::number(value.size()) + QStringLiteral(" chars)");
}

// The configuration is borrowed and the accessor built over it is owned. setProcessBoardConfig
// changes both together, so they refer to the same object.
struct Process {
  BoardConfig* config = nullptr;
  std::unique_ptr<BoardConfigAccessor> accessor;
};
Process& process() {
  static Process p;
  return p;
}

const QString& notInitialized() {
  static const QString m = QStringLiteral("BoardConfig not initialized. Call initialize() first.");
  return m;
}

}  // namespace

QString toString(ConfigAccessorState s) {
  switch (s) {
    case ConfigAccessorState::uninitialized:
      return QStringLiteral("uninitialized");
    case ConfigAccessorState::loading:
      return QStringLiteral("loading");
    case ConfigAccessorState::ready:
      return QStringLiteral("ready");
    case ConfigAccessorState::error:
      return QStringLiteral("error");
  }
  // Reached only for a value outside the enumerators; the result is then an empty string.
  return {};
}

// Lists each protocol once, in order of first appearance: socks5, http, socks5 gives socks5, http.
QStringList ProxyService::protocols() const {
  QStringList out;
  for (const auto& p : proxies_)
    if (!out.contains(p.protocol)) out << p.protocol;
  return out;
}

// The manager is borrowed and may be null, in which case a refresh fails like an unsuccessful
// fetch. The clock is held by reference and must outlive this object.
BoardConfig::BoardConfig(RemoteConfigManager* manager, Clock& clock, QString defaultPanelType,
                         QString defaultApiPrefix, QObject* parent)
    : QObject(parent),
      manager_(manager),
      clock_(clock),
      defaultPanelType_(std::move(defaultPanelType)) {
  // Serves only until the first document is applied. After that the prefix comes from buildFields,
  // which has its own default for a document without one.
  f_.apiPrefix = std::move(defaultApiPrefix);
}

// Setting the current state again emits nothing. The state is captured by value, so loading
// followed quickly by ready reaches listeners as two separate values, although status_ already
// reads ready. Destroying this object drops emissions still in the queue.
void BoardConfig::setBoardConfigStatus(ConfigAccessorState s) {
  if (s == status_) return;
  status_ = s;
  QMetaObject::invokeMethod(
      this, [this, s] { emit statusStream(s); }, Qt::QueuedConnection);
}

// Failures are both recorded in lastError_ and rethrown, so the caller must handle the exception
// even when an earlier configuration is still in use.
QCoro::Task<void> BoardConfig::refreshBoardConfig() {
  const bool hadConfiguration = f_.parsedConfiguration.has_value();
  // Loading is shown only while there is nothing to use; a later refresh leaves the present state
  // visible while it runs.
  if (!hadConfiguration) setBoardConfigStatus(ConfigAccessorState::loading);
  lastError_.reset();
  std::exception_ptr failure;
  QString failureText;
  // Taken before the first suspension, since this object may be destroyed while the fetch is
  // running.
  const LifeWatch life = life_.watch();
  try {
    if (!manager_) throw PlainError(QStringLiteral("Remote config fetch failed"));
    const RemoteConfigFetchOutcome outcome = co_await manager_->fetchRemoteConfig();
    if (!life) throw OwnerGoneError();
    // Primary wins whenever it succeeded, even if the backup did too. With neither successful,
    // taken is null and the check on converted below throws.
    const RemoteConfigFetchResult* taken = outcome.primary.success  ? &outcome.primary
                                           : outcome.backup.success ? &outcome.backup
                                                                    : nullptr;
    std::optional<Json> converted;
    if (taken && taken->data) converted = normalizeLegacyRemoteConfig(*taken->data);
    if (!converted) throw PlainError(QStringLiteral("Remote config fetch failed"));
    applyRemoteConfigJson(*converted, taken->source);
    co_return;
  } catch (const std::exception& e) {
    failure = std::current_exception();
    failureText = errorText(e);
  }
  // With the owner gone no member may be touched, so the failure is passed on without recording
  // the text or changing the status.
  if (!life) std::rethrow_exception(failure);
  lastError_ = QStringLiteral("Configuration refresh failed: ") + failureText;
  // A failed refresh does not discard a working configuration: the state is ready if there was one
  // before and error only if there was none.
  setBoardConfigStatus(hadConfiguration ? ConfigAccessorState::ready : ConfigAccessorState::error);
  log().error(QStringLiteral("Configuration refresh failed"), LoggedError(failureText));
  std::rethrow_exception(failure);
}

// Works on a local value and changes no member, so an exception at any step leaves the current
// fields intact.
BoardConfigFields BoardConfig::buildFields(const Json& document, const QString& source) const {
  BoardConfigFields n;
  // Must come first: the panel and proxy services below are built from its result.
  n.parsedConfiguration = parseAndValidateConfiguration(document, defaultPanelType_, clock_.now());
  n.rawConfig = document;
  n.source = source;
  n.lastUpdated = clock_.now();
  n.panelService.emplace(n.parsedConfiguration->panels);
  n.proxyService.emplace(n.parsedConfiguration->proxies);

  const Json contact = jsonObjectOf(document.contains("contact") ? document["contact"] : Json());
  // A missing key gives an empty string, so the fields filled this way do not tell absent from
  // empty.
  auto contactText = [&](const char* key) {
    return contact.contains(key) ? textOf(contact[key]) : QString();
  };
  n.crispWebsiteId = contactText("crisp_website_id");
  n.crispProxyUrl = contactText("crisp_proxy_url");
  n.salesmartlyToken = contactText("salesmartly_token");
  n.chatwootBaseUrl = contactText("chatwoot_base_url");
  n.chatwootWebsiteToken = contactText("chatwoot_website_token");
  n.apiProxySpec = stripInvisibleCharacters(apiProxySpecFromContact(contact));
  n.customerServiceOrder = parseCustomerServiceOrder(
      contact.contains("customer_service_order") ? contact["customer_service_order"] : Json());

  // A missing top-level key reaches its parser as a default-constructed value, so each parser
  // decides what absence means.
  auto top = [&](const char* key) { return document.contains(key) ? document[key] : Json(); };
  n.recommendedApps = parseRecommendedApps(top("recommend_apps"));
  n.nodeLines = parseNodeLines(top("node_lines"));
  n.nodeLineKeep = parseNodeLineKeep(top("node_line_keep"));
  n.subscribeOrigins = parseSubscribeOrigins(top("subscribe_origins"));
  n.geoXUrls = parseGeoXUrls(top("geox_url"));

  // Only the names of the contact keys go into the log. The tokens are reduced to presence and
  // length, and the proxy address is redacted.
  QStringList keys;
  for (auto it = contact.begin(); it != contact.end(); ++it) keys << qstr(it.key());
  const QString crispProxy =
      n.crispProxyUrl.isEmpty()
          ? QStringLiteral("(empty, 用默认 ") + QLatin1String(kCrispDefaultAddress) + u')'
          : redactUrl(n.crispProxyUrl);
  log().info(QStringLiteral("contact parsed: salesmartlyToken=") + presenceOf(n.salesmartlyToken) +
             QStringLiteral(", crispWebsiteId=") + presenceOf(n.crispWebsiteId) +
             QStringLiteral(", crispProxyUrl=") + crispProxy +
             QStringLiteral(", raw contact keys: [") + keys.join(QStringLiteral(", ")) + u']');

  n.website = contactText("website");
  n.inviteDomain = contactText("invite_domain");
  n.fixedInviteCode = contactText("fixed_invite_code").trimmed();
  // "telegram" is read only when "telegram_group" is missing or empty.
  const QString group = contactText("telegram_group");
  n.telegramGroup = !group.isEmpty() ? group : contactText("telegram");
  const Json ticket = jsonObjectOf(top("ticket"));
  n.imgbbApiKey = ticket.contains("imgbb_api_key") ? textOf(ticket["imgbb_api_key"]) : QString();
  const QString prefix = textOf(top("api_prefix"));
  n.apiPrefix = prefix.isEmpty() ? QStringLiteral("/api/v1") : prefix;

  const Json features = jsonObjectOf(top("features"));
  // The default applies to a missing key and is also handed to parseFlag for a present one.
  // Features listed with true stay on unless the document turns them off; those with false need
  // the document to turn them on.
  auto flag = [&](const char* key, bool def) {
    return features.contains(key) ? parseFlag(features[key], def) : def;
  };
  n.trafficDetailsEnabled = flag("traffic_details_enabled", true);
  n.knowledgeBaseEnabled = flag("knowledge_base_enabled", true);
  n.giftCardEnabled = flag("gift_card_enabled", true);
  n.joinGroupEnabled = flag("join_group_enabled", true);
  n.couponEnabled = flag("coupon_enabled", true);
  n.inviteEnabled = flag("invite_enabled", true);
  n.checkinEnabled = flag("checkin_enabled", false);
  n.mailLoginEnabled = flag("mail_login_enabled", false);
  // Unlike the flags above, a missing key assigns nothing and leaves the field as
  // BoardConfigFields initialises it.
  if (features.contains("recharge_enabled"))
    n.rechargeEnabled = parseFlag(features["recharge_enabled"], false);
  n.renewResetTraffic = flag("renew_reset_traffic", false);
  n.changeResetTraffic = flag("change_reset_traffic", false);
  return n;
}

void BoardConfig::applyRemoteConfigJson(const Json& document, const QString& source) {
  // Must be compared before the new fields are moved in, because it reads the previous document.
  // The first document ever applied never counts as unchanged.
  const bool unchanged = f_.rawConfig && jsonDeepEqual(*f_.rawConfig, document);
  BoardConfigFields next;
  try {
    next = buildFields(document, source);
  } catch (const std::exception& e) {
    // Nothing was committed: the holder keeps the previous application whole.
    throw PlainError(QStringLiteral("Failed to process config data: ") + errorText(e));
  }
  // Also done for an unchanged document, so the source and the update time are renewed; only the
  // two configuration signals are skipped in that case.
  f_ = std::move(next);
  setBoardConfigStatus(ConfigAccessorState::ready);
  if (unchanged) {
    log().info(
        QStringLiteral("Configuration unchanged, skip configStream emit (免无谓 SDK 重建) from ") +
        source);
    return;
  }
  // The copy ties the queued configStream to this very application. changeSummary, in contrast, is
  // read at delivery: two changed documents applied before the event loop runs send two different
  // configurations but the second one's summary both times.
  const ParsedConfiguration parsed = *f_.parsedConfiguration;
  QPointer<BoardConfig> self(this);
  QMetaObject::invokeMethod(
      this,
      [self, parsed] {
        if (!self) return;
        emit self->configStream(parsed);
        emit self->remoteConfigChanges(self->changeSummary());
      },
      Qt::QueuedConnection);
  log().info(QStringLiteral("Configuration loaded from ") + source);
}

// Before a configuration has been applied the answer is the default given at construction.
QString BoardConfig::requirePanelType() const {
  return f_.parsedConfiguration ? f_.parsedConfiguration->panelType : defaultPanelType_;
}

std::vector<ConfigEntry> BoardConfig::configuredPanelEntries() const {
  if (!f_.panelService) return {};
  return f_.panelService->panelEntries();
}

Json BoardConfig::changeSummary() const {
  Json j = Json::object();
  // Without a configuration only these five keys exist, all 0. Once there is one, "updates"
  // becomes a boolean and further keys are added, so readers must cope with both shapes.
  if (!f_.parsedConfiguration) {
    for (const char* k : {"panels", "proxies", "webSockets", "updates", "subscriptionUrls"})
      j[k] = 0;
    return j;
  }
  const ParsedConfiguration& c = *f_.parsedConfiguration;
  size_t panels = 0;
  // Counts entries and not providers: one provider with two entries and another with one give 3.
  for (const auto& [type, entries] : c.panels.providers) panels += entries.size();
  j["panels"] = panels;
  j["proxies"] = c.proxies.size();
  j["webSockets"] = c.ws.size();
  j["updates"] = c.update && !c.update->platforms.empty();
  j["subscriptionUrls"] = c.subscription ? c.subscription->urls.size() : 0;
  size_t enc = 0;
  if (c.subscription)
    for (const auto& u : c.subscription->urls) enc += u.supportEncrypt ? 1 : 0;
  j["subscriptionEncryptUrls"] = enc;
  j["currentProvider"] = sstr(defaultPanelType_);
  j["lastUpdateTime"] =
      f_.lastUpdated ? Json(sstr(f_.lastUpdated->toString(Qt::ISODateWithMs))) : Json();
  j["sourceHash"] = sstr(c.sourceHash);
  return j;
}

void BoardConfig::logBoardConfigInfo(const QString& message) const { log().info(message); }

BoardConfig& requireBoardConfig() {
  if (!process().config) throw StateError(notInitialized());
  return *process().config;
}
// Gives null before setup, for callers that can do without a configuration; requireBoardConfig
// throws instead.
BoardConfig* boardConfigInstance() { return process().config; }
BoardConfigAccessor& requireBoardConfigAccessor() {
  if (!process().accessor) throw StateError(notInitialized());
  return *process().accessor;
}
// The caller keeps ownership and must pass null, or another instance, before destroying the
// current one. Each call replaces the accessor, so references obtained earlier from
// requireBoardConfigAccessor become invalid.
void setProcessBoardConfig(BoardConfig* config) {
  process().config = config;
  process().accessor = config ? std::make_unique<BoardConfigAccessor>(*config) : nullptr;
}

// An empty allow list means no restriction. Otherwise the list is applied to the normalized
// domains, so the counts below compare like with like.
QStringList allowedPanelDomains(const BoardConfig& config, const QStringList& allowList) {
  QStringList urls;
  for (const auto& e : config.configuredPanelEntries()) urls << e.url;
  const QStringList normalized = normalizePanelDomains(urls);
  if (allowList.isEmpty()) return normalized;
  const QStringList filtered = filterByPanelDomainAllowList(normalized, allowList);
  // With five domains of which three are kept, the printed count is 2/5.
  if (filtered.size() != normalized.size()) {
    // Printed on the console only.
    const QString line = QStringLiteral("[BoardConfig] 反投毒:面板域名白名单丢弃 ") +
                         QString::number(normalized.size() - filtered.size()) + u'/' +
                         QString::number(normalized.size()) +
                         QStringLiteral(" 个越界地址(不在 VUSK_ALLOWED_DOMAINS 内)");
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    // Output to a pipe or file is buffered, so the flush makes the line appear at once.
    std::fflush(stdout);
  }
  return filtered;
}

// Uses the process-wide configuration and therefore throws StateError before one has been set.
QStringList allowedPanelDomains() { return allowedPanelDomains(requireBoardConfig()); }

}  // namespace vusk::board
