#include "subscription/encrypted_subscription_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <stdexcept>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "subscription/download_error.h"
#include "subscription/download_support.h"
#include "subscription/panel_codec.h"
#include "subscription/profile_files.h"
#include "subscription/profile_records.h"
#include "subscription/subscription_downloader.h"

namespace vusk {

namespace {

// The usage figures in the subscription-userinfo header's form, kept with the payload.
std::optional<QString> usageHeaderText(const std::optional<SubscriptionInfo>& info) {
  if (!info) return std::nullopt;
  return QStringLiteral("upload=%1; download=%2; total=%3; expire=%4")
      .arg(info->upload)
      .arg(info->download)
      .arg(info->total)
      .arg(info->expire);
}

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("encrypted_subscription_service"));
  return logger;
}
const TaggedLogger& importLog() {
  static const TaggedLogger logger(QStringLiteral("profile_import_service"));
  return logger;
}

int lineCount(const QString& text) { return int(text.split(QLatin1Char('\n')).size()); }
int nonBlankLines(const QString& text) {
  int n = 0;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (!line.trimmed().isEmpty()) ++n;
  }
  return n;
}

std::optional<int> statusOf(const DownloadError& e) {
  static const QRegularExpression re(QStringLiteral("^HTTP (\\d{3})$"));
  const auto m = re.match(e.message());
  if (!m.hasMatch()) return std::nullopt;
  return m.captured(1).toInt();
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

SubscriptionSection SubscriptionSection::fromJson(const nlohmann::json& j) {
  if (!j.is_object()) throw std::invalid_argument("subscription section is not an object");
  SubscriptionSection out;
  if (j.contains("enableEncrypt")) {
    if (!j["enableEncrypt"].is_boolean()) throw std::invalid_argument("enableEncrypt");
    out.enableEncrypt = j["enableEncrypt"].get<bool>();
  }
  if (!j.contains("urls")) return out;
  if (!j["urls"].is_array()) throw std::invalid_argument("urls is not a list");
  for (const auto& e : j["urls"]) {
    if (!e.is_object() || !e.contains("url") || !e["url"].is_string()) {
      throw std::invalid_argument("a subscription entry has no url");
    }
    SubscriptionSectionEntry info;
    info.url = QString::fromStdString(e["url"].get<std::string>());
    info.supportEncrypt = e.value("supportEncrypt", false);
    auto endpoint = [](const std::string& name, const nlohmann::json& ep) {
      if (!ep.is_object() || !ep.contains("path") || !ep["path"].is_string()) {
        throw std::invalid_argument("an endpoint has no path");
      }
      return SubscriptionSectionEndpoint{QString::fromStdString(name),
                                         QString::fromStdString(ep["path"].get<std::string>()),
                                         ep.value("isEncrypt", false)};
    };
    if (e.contains("endpoints")) {
      const auto& eps = e["endpoints"];
      if (eps.is_object()) {
        for (auto it = eps.begin(); it != eps.end(); ++it) {
          info.endpoints.push_back(endpoint(it.key(), it.value()));
        }
      } else if (eps.is_array()) {
        for (const auto& ep : eps) info.endpoints.push_back(endpoint(ep.value("name", ""), ep));
      } else {
        throw std::invalid_argument("endpoints");
      }
    }
    out.urls.push_back(std::move(info));
  }
  return out;
}

std::optional<SubscriptionSectionEndpoint> plainEndpointOf(const SubscriptionSectionEntry& entry) {
  for (const auto& e : entry.endpoints) {
    if (!e.isEncrypt) return e;
  }
  for (const auto& e : entry.endpoints) {
    if (e.name == QLatin1String("v1")) return e;
  }
  if (!entry.endpoints.empty()) return entry.endpoints.front();
  return std::nullopt;
}

std::optional<SubscriptionSectionEndpoint> encryptedEndpointOf(
    const SubscriptionSectionEntry& entry) {
  for (const auto& e : entry.endpoints) {
    if (e.isEncrypt) return e;
  }
  for (const auto& e : entry.endpoints) {
    if (e.name == QLatin1String("v2")) return e;
  }
  if (!entry.endpoints.empty()) return entry.endpoints.front();
  return std::nullopt;
}

std::optional<SubscriptionSectionEntry> encryptCapableUrlInfo(const SubscriptionSection& s) {
  for (const auto& e : s.urls) {
    if (e.supportEncrypt) return e;
  }
  if (!s.urls.empty()) return s.urls.front();
  return std::nullopt;
}

QString subscriptionEntryUrl(const SubscriptionSectionEntry& entry, const QString& token,
                             bool encrypted) {
  const auto ep = encrypted ? encryptedEndpointOf(entry) : plainEndpointOf(entry);
  if (!ep) return entry.url;
  QString path = ep->path;
  // The token lands in a path segment: percent-encode it so that it cannot add segments or a
  // query of its own.
  path.replace(QStringLiteral("{token}"), QString::fromLatin1(QUrl::toPercentEncoding(token)));
  QString joined;
  if (entry.url.endsWith(QLatin1Char('/'))) {
    joined = entry.url + (path.startsWith(QLatin1Char('/')) ? path.mid(1) : path);
  } else {
    joined = entry.url + (path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path);
  }
  if (encrypted) return withMetaFlag(joined);
  return joined + (joined.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) +
         QStringLiteral("flag=meta");
}

std::optional<QString> configuredSubscriptionUrl(const SubscriptionSection& s, const QString& token,
                                                 bool wantEncrypted) {
  if (s.urls.empty()) return std::nullopt;
  SubscriptionSectionEntry entry = s.urls.front();
  if (wantEncrypted || s.enableEncrypt) {
    if (auto e = encryptCapableUrlInfo(s)) entry = *e;
  }
  return subscriptionEntryUrl(entry, token, s.enableEncrypt);
}

std::optional<QString> extractSubscriptionToken(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid()) {
    log().error(QStringLiteral("提取订阅token失败"), LoggedError(QStringLiteral("invalid URL")));
    return std::nullopt;
  }
  const QUrlQuery q(u);
  if (q.hasQueryItem(QStringLiteral("token"))) {
    return q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
  }
  const QStringList segs = u.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (!segs.isEmpty() && segs.last().size() >= 16) return segs.last();
  return std::nullopt;
}

std::optional<QString> subscriptionTokenFromUrl(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid()) return std::nullopt;
  const QUrlQuery q(u);
  if (q.hasQueryItem(QStringLiteral("token"))) {
    return q.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
  }
  static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{16,}$"));
  const QStringList segs = u.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (!segs.isEmpty() && hex.match(segs.last()).hasMatch()) return segs.last();
  return std::nullopt;
}

bool isEncryptedSubscriptionUrl(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid()) return false;
  return u.path().toLower().contains(QStringLiteral("encrypt"));
}

EncryptedPayload extractEncryptedData(const QString& body, std::optional<QString> header) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(body.toUtf8(), &err);
  if (err.error == QJsonParseError::NoError && doc.isObject() &&
      doc.object().contains(QStringLiteral("data"))) {
    log().debug(QStringLiteral("[数据获取] 📄 检测到JSON格式响应，提取data字段"));
    const auto data = doc.object().value(QStringLiteral("data"));
    if (data.isString()) {
      log().debug(QStringLiteral("[数据获取] 🔐 提取到加密数据长度: ") +
                  QString::number(data.toString().size()));
      return {true, data.toString(), std::move(header), std::nullopt};
    }
    log().debug(QStringLiteral("[数据获取] 📄 非JSON格式响应，直接返回原始内容"));
  } else if (err.error != QJsonParseError::NoError) {
    log().debug(QStringLiteral("[数据获取] 📄 非JSON格式响应，直接返回原始内容"));
  }
  log().debug(QStringLiteral("[数据获取] 🔐 返回原始响应内容作为加密数据"));
  return {true, body, std::move(header), std::nullopt};
}

SubscriptionInfo usageFromHeaderText(const std::optional<QString>& header) {
  if (header && !header->isEmpty()) return parseSubscriptionUserinfo(*header);
  return SubscriptionInfo{};
}

// ---------------------------------------------------------------------------------------------

EncryptedSubscriptionService::EncryptedSubscriptionService(Clock& clock,
                                                           SubscriptionDownloader& downloader,
                                                           ProfileFileStore& files,
                                                           EncryptedSubscriptionEnvironment env)
    : clock_(&clock), downloader_(&downloader), files_(&files), env_(std::move(env)) {}

bool EncryptedSubscriptionService::encryptedFlowWanted() const {
  if (!env_.encryptedFlowWanted) return false;
  try {
    return env_.encryptedFlowWanted();
  } catch (...) {
    return true;
  }
}

std::optional<SubscriptionSection> EncryptedSubscriptionService::remoteSubscriptionConfig() const {
  if (!env_.subscriptionConfig) {
    throw std::logic_error("BoardConfig not initialized. Call initialize() first.");
  }
  return env_.subscriptionConfig();
}

QCoro::Task<EncryptedPayload> EncryptedSubscriptionService::fetchEncryptedPayload(QString url) {
  log().info(QStringLiteral("[数据获取] 开始获取加密数据，最大重试次数: 3"));
  const LifeWatch life = life_.watch();
  const EncryptedPayload cancelled{false, std::nullopt, std::nullopt, QStringLiteral("cancelled")};
  for (int j = 1; j <= kMaxAttempts; ++j) {
    log().debug(QStringLiteral("[数据获取] 第 ") + QString::number(j) +
                QStringLiteral("/3 次请求: ") + redactUrl(url));
    const bool last = j == kMaxAttempts;
    const Millis wait{2000 * j};
    const QString next = QString::number(j + 1);
    std::optional<DownloadResponse> response;
    std::optional<DownloadError> failure;
    QString otherError;
    try {
      const QString target = withMetaFlag(url);
      const DownloadCancelTokenPtr cancel = newCancelToken();
      DownloadResponse r = co_await downloader_->httpDownloadTask(target, cancel, std::nullopt,
                                                                  false, kRequestTimeout);
      response = std::move(r);
    } catch (const DownloadError& e) {
      failure = e;
    } catch (const std::exception& e) {
      otherError = QStringLiteral("Exception: ") + QString::fromUtf8(e.what());
    }
    if (!life) co_return cancelled;
    if (response) {
      log().debug(QStringLiteral("[数据获取] HTTP状态码: ") + QString::number(response->status));
      if (response->status == 200) {
        log().debug(QStringLiteral("[数据获取] ✅ 响应成功，数据长度: ") +
                    QString::number(response->text.size()));
        const std::optional<QString> header = usageHeaderText(response->subscriptionInfo);
        if (header) log().debug(QStringLiteral("[数据获取] 📊 获取到订阅信息: ") + *header);
        co_return extractEncryptedData(response->text, header);
      }
      // Only 200 and 403 come back as a response: 403 is a client error, final at once.
      co_return EncryptedPayload{
          false, std::nullopt, std::nullopt,
          QStringLiteral("HTTP请求失败: ") + QString::number(response->status)};
    }
    const std::optional<int> status = failure ? statusOf(*failure) : std::nullopt;
    if (status) {
      log().debug(QStringLiteral("[数据获取] HTTP状态码: ") + QString::number(*status));
      if (*status >= 400 && *status <= 499) {
        co_return EncryptedPayload{false, std::nullopt, std::nullopt,
                                   QStringLiteral("HTTP请求失败: ") + QString::number(*status)};
      }
      if (last) {
        log().error(QStringLiteral("[数据获取] 💥 请求最终失败，状态码: ") +
                    QString::number(*status) + QStringLiteral("，已达到最大重试次数"));
        co_return EncryptedPayload{false, std::nullopt, std::nullopt,
                                   QStringLiteral("HTTP请求失败: ") + QString::number(*status)};
      }
      log().warn(QStringLiteral("[数据获取] ⚠️ 请求失败，状态码: ") +
                 QString::number(*status) + QStringLiteral("，") + QString::number(2 * j) +
                 QStringLiteral("秒后进行第") + next + QStringLiteral("次重试..."));
    } else if (failure && failure->kind() == DownloadErrorKind::timeout) {
      if (last) {
        log().error(QStringLiteral("[数据获取] 💥 请求最终超时，已达到最大重试次数"));
        const QString reason = QStringLiteral("请求超时");
        EncryptedPayload routed = co_await fetchEncryptedViaFallback(url, reason);
        co_return routed;
      }
      log().warn(QStringLiteral("[数据获取] ⏰ 请求超时，") + QString::number(2 * j) +
                 QStringLiteral("秒后进行第") + next + QStringLiteral("次重试..."));
    } else {
      const QString text = failure ? failure->text() : otherError;
      if (last) {
        log().error(QStringLiteral("[数据获取] 💥 请求最终异常: ") + text +
                    QStringLiteral("，已达到最大重试次数"));
        const QString reason = QStringLiteral("请求异常: ") + text;
        EncryptedPayload routed = co_await fetchEncryptedViaFallback(url, reason);
        co_return routed;
      }
      log().warn(QStringLiteral("[数据获取] ⚠️ 请求异常: ") + text +
                 QStringLiteral("，") + QString::number(2 * j) + QStringLiteral("秒后进行第") +
                 next + QStringLiteral("次重试..."));
    }
    co_await clock_->sleep(wait);
    if (!life) co_return cancelled;
  }
  co_return EncryptedPayload{false, std::nullopt, std::nullopt, QStringLiteral("unreachable")};
}

QCoro::Task<EncryptedPayload> EncryptedSubscriptionService::fetchEncryptedViaFallback(
    QString url, QString reason) {
  log().info(QStringLiteral(
      "[数据获取] 🛟 直连失败,改走兜底线路(内置代理 / 本机内核)"));
  std::optional<QString> proxy = env_.apiInboundProxyUrl ? env_.apiInboundProxyUrl() : std::nullopt;
  std::optional<DownloadResult> d;
  QString failure;
  try {
    const QString target = withMetaFlag(url);
    DownloadResult r = co_await downloader_->downloadDirectFirst(target, proxy);
    d = std::move(r);
  } catch (const std::exception& e) {
    failure = downloadErrorText(e);
  }
  if (!d) {
    log().error(QStringLiteral("[数据获取] 兜底线路也失败: ") + failure);
    co_return EncryptedPayload{false, std::nullopt, std::nullopt, reason};
  }
  const std::optional<QString> header = usageHeaderText(d->subscriptionInfo);
  co_return extractEncryptedData(QString::fromUtf8(d->bytes), header);
}

QCoro::Task<std::optional<QString>> EncryptedSubscriptionService::raceSubscriptionEndpoints(
    QString token, bool encrypted) {
  const auto section = remoteSubscriptionConfig();
  if (!section || section->urls.empty()) co_return std::nullopt;
  std::vector<QString> candidates;
  for (const auto& e : section->urls) {
    QString u = subscriptionEntryUrl(e, token, encrypted);
    if (!u.isEmpty()) candidates.push_back(u);
  }
  if (candidates.empty()) co_return std::nullopt;
  if (!env_.raceCandidates) co_return candidates.front();
  auto race = env_.raceCandidates;
  std::optional<QString> winner = co_await race(candidates);
  co_return winner;
}

QCoro::Task<EncryptedSubscriptionResult> EncryptedSubscriptionService::fetchSubscriptionWithToken(
    QString token, bool race, bool encrypted) {
  using R = EncryptedSubscriptionResult;
  log().info(QStringLiteral("开始获取加密订阅，token: ") + maskToken(token) +
             QStringLiteral(", 竞速模式: ") + boolText(race));
  const LifeWatch life = life_.watch();
  try {
    const auto section = remoteSubscriptionConfig();
    if (!section) {
      co_return R::failure(
          userMessage("esNoSubscriptionConfig", "Subscription config info not found"));
    }
    std::optional<QString> url;
    if (race && section->urls.size() >= 2) {
      log().info(QStringLiteral("[订阅竞速] 检测到 ") + QString::number(section->urls.size()) +
                 QStringLiteral(" 个订阅源，启动竞速选择..."));
      url = co_await raceSubscriptionEndpoints(token, encrypted);
      if (!life) co_return R::failure(QStringLiteral("cancelled"));
      if (!url) url = configuredSubscriptionUrl(*section, token, encrypted);
      log().info(QStringLiteral("[订阅竞速] 🏆 竞速完成，最快URL: ") + redactUrl(url.value_or("")));
    } else {
      url = configuredSubscriptionUrl(*section, token, encrypted);
      log().debug(QStringLiteral("[订阅服务] 使用默认URL（无需竞速）: ") +
                  redactUrl(url.value_or("")));
    }
    if (!url) {
      co_return R::failure(userMessage("esBuildUrlFailed", "Failed to build subscription URL"));
    }
    log().debug(QStringLiteral("[订阅服务] 最终使用URL: ") + redactUrl(*url));
    const EncryptedPayload p = co_await fetchEncryptedPayload(*url);
    if (!p.success) co_return R::failure(p.error.value_or(QString()));
    log().debug(QStringLiteral("[订阅服务] 获取到加密数据，长度: ") +
                QString::number(p.data.value_or("").size()));
    log().info(QStringLiteral("[订阅服务] 🔐 开始解密获取到的加密数据..."));
    const DecryptionResult d = decryptPanelSubscription(p.data.value_or(QString()));
    if (d.success) {
      log().info(QStringLiteral("[订阅服务] 🎉 解密成功！解密内容长度: ") +
                 QString::number(d.text.size()));
      log().debug(QStringLiteral("[订阅服务] 解密内容统计: 总行数 ") +
                  QString::number(lineCount(d.text)) + QStringLiteral(", 非空行数 ") +
                  QString::number(nonBlankLines(d.text)));
      R r;
      r.success = true;
      r.content = d.text;
      r.encrypted = true;
      r.decryptionKey = d.key;
      r.usageHeader = p.usageHeader;
      co_return r;
    }
    log().error(QStringLiteral("[订阅服务] 💥 解密失败: ") + d.message);
    co_return R::failure(userMessage("esDecryptFailed", "Decryption failed: {1}", d.message));
  } catch (const std::exception& e) {
    log().error(QStringLiteral("处理过程异常"), LoggedError::fromException(e));
    co_return R::failure(QStringLiteral("获取加密订阅异常: ") + downloadErrorText(e));
  }
}

QCoro::Task<EncryptedSubscriptionResult>
EncryptedSubscriptionService::encryptedSubscriptionViaLogin(bool race, bool encrypted) {
  using R = EncryptedSubscriptionResult;
  log().info(QStringLiteral("从登录数据获取加密订阅"));
  const LifeWatch life = life_.watch();
  QString url;
  QString failure;
  bool failed = false;
  try {
    if (!env_.loginSubscribeUrl) throw std::runtime_error("SDK not ready");
    auto fetch = env_.loginSubscribeUrl;
    QString got = co_await fetch();
    url = got;
  } catch (const std::exception& e) {
    failed = true;
    failure = downloadErrorText(e);
  }
  if (failed) {
    log().error(QStringLiteral("从登录数据获取订阅失败"), LoggedError(failure));
    co_return R::failure(QStringLiteral("从登录数据获取订阅失败: ") + failure);
  }
  if (url.isEmpty()) co_return R::failure(userMessage("esUrlEmpty", "Subscription URL is empty"));
  log().info(QStringLiteral("获取到订阅URL: ") + redactUrl(url));
  const auto token = extractSubscriptionToken(url);
  if (!token || token->isEmpty()) {
    co_return R::failure(
        userMessage("esTokenExtractFailed", "Can't extract token from subscription URL: {1}",
                    redactUrl(url)));
  }
  log().info(QStringLiteral("从订阅URL提取到订阅token: ") + maskToken(*token));
  if (!life) co_return R::failure(QStringLiteral("cancelled"));
  co_return co_await fetchSubscriptionWithToken(*token, race, encrypted);
}

QCoro::Task<EncryptedSubscriptionResult> EncryptedSubscriptionService::plainSubscriptionFallback(
    QString token, bool race) {
  using R = EncryptedSubscriptionResult;
  log().info(QStringLiteral("回退到普通订阅模式"));
  const LifeWatch life = life_.watch();
  try {
    const auto section = remoteSubscriptionConfig();
    if (!section) {
      co_return R::failure(
          userMessage("esNoSubscriptionConfig", "Subscription config info not found"));
    }
    std::optional<QString> url;
    if (race && section->urls.size() >= 2) {
      log().info(QStringLiteral("[普通订阅竞速] 启动竞速选择普通端点..."));
      url = co_await raceSubscriptionEndpoints(token, false);
      if (!life) co_return R::failure(QStringLiteral("cancelled"));
    } else {
      url = configuredSubscriptionUrl(*section, token, false);
    }
    if (!url) co_return R::failure(QStringLiteral("无法构建普通订阅URL"));
    const EncryptedPayload p = co_await fetchEncryptedPayload(*url);
    if (!p.success) co_return R::failure(p.error.value_or(QString()));
    R r;
    r.success = true;
    r.content = p.data;
    r.usageHeader = p.usageHeader;
    co_return r;
  } catch (const std::exception& e) {
    co_return R::failure(QStringLiteral("普通订阅获取失败: ") + downloadErrorText(e));
  }
}

QCoro::Task<EncryptedSubscriptionResult> EncryptedSubscriptionService::smartSubscriptionFetch(
    std::optional<QString> token, bool race, bool encrypted) {
  if (!token || token->isEmpty()) {
    log().info(QStringLiteral("未提供token，从登录数据获取"));
    co_return co_await encryptedSubscriptionViaLogin(race, encrypted);
  }
  if (!encrypted) co_return co_await plainSubscriptionFallback(*token, race);
  EncryptedSubscriptionResult r = co_await fetchSubscriptionWithToken(*token, race, true);
  if (!r.success) {
    log().error(QStringLiteral("加密订阅失败(不做明文兜底,疑似 flag/key 失配): ") +
                r.error.value_or(QString()));
  }
  co_return r;
}

QCoro::Task<Profile> EncryptedSubscriptionService::downloadEncryptedSubscription(QString url) {
  importLog().info(QStringLiteral("📦 开始下载加密订阅配置流程"));
  importLog().debug(QStringLiteral("🔗 目标URL: ") + redactUrl(url));
  const LifeWatch life = life_.watch();
  std::exception_ptr failure;
  std::optional<Profile> out;
  try {
    const bool wanted = encryptedFlowWanted();
    importLog().info(QStringLiteral("📝 本地配置: preferEncrypt=") + boolText(wanted) +
                     QStringLiteral(" (竞速: ") +
                     (wanted ? QStringLiteral("启用") : QStringLiteral("禁用")) +
                     QStringLiteral(")"));
    EncryptedSubscriptionResult r;
    bool viaUrl = false;
    importLog().debug(QStringLiteral("🔑 尝试从登录数据获取token"));
    r = co_await smartSubscriptionFetch(std::nullopt, wanted, wanted);
    if (!life) throw DownloadError::cancelled();
    if (r.success) {
      importLog().info(QStringLiteral("✅ 成功从登录数据获取订阅"));
    } else {
      importLog().warn(
          QStringLiteral("⚠️ 从登录数据获取失败，尝试从URL提取token: ") +
          r.error.value_or(QString()));
      viaUrl = true;
    }
    if (viaUrl) {
      const auto token = subscriptionTokenFromUrl(url);
      if (!token) {
        // Neither the signed-in user nor the URL gives a token.
        importLog().warn(QStringLiteral("⚠️ 登录方式失败，fallback到URL解析"),
                         LoggedError(QStringLiteral("无法从URL中提取token且登录数据获取失败: ") +
                                     redactUrl(url)));
        throw DownloadError::general(QStringLiteral("所有token获取方式都失败: ") + redactUrl(url));
      }
      importLog().debug(QStringLiteral("🔑 已从 URL 提取 token(长度 ") +
                        QString::number(token->size()) + QStringLiteral(",值不入日志)"));
      r = co_await smartSubscriptionFetch(*token, wanted, wanted);
      if (!life) throw DownloadError::cancelled();
    }
    if (!r.success) {
      throw DownloadError::general(QStringLiteral("加密订阅获取失败: ") +
                                   r.error.value_or(QString()));
    }
    importLog().info(QStringLiteral("🎉 加密订阅获取成功！加密模式: ") + boolText(r.encrypted));
    if (r.decryptionKey) importLog().debug(QStringLiteral("🔑 已用注入密钥解密(密钥值不入日志)"));
    const QString content = r.content.value_or(QString());
    importLog().debug(QStringLiteral("📄 验证解密后的配置内容，长度: ") +
                      QString::number(content.size()));
    if (content.trimmed().isEmpty()) {
      throw DownloadError::general(QStringLiteral("解密后的配置内容为空"));
    }
    importLog().debug(QStringLiteral("📄 配置内容统计: 总行数 ") +
                      QString::number(lineCount(content)) + QStringLiteral(", 非空行数 ") +
                      QString::number(nonBlankLines(content)));
    Profile profile = newProfileForUrl(url.toStdString(), *clock_);
    const std::filesystem::path file = files_->profileFileFor(profile);
    co_await files_->writeProfileFileText(file, content);
    if (!life) throw DownloadError::cancelled();
    profile.lastUpdateDate = clock_->now();
    importLog().info(QStringLiteral("✅ 加密配置内容已写入，格式验证由 applyProfile 阶段完成"));
    const SubscriptionInfo info = usageFromHeaderText(r.usageHeader);
    importLog().info(QStringLiteral("📊 Profile订阅信息获取完成: upload=%1, download=%2, total=%3")
                         .arg(info.upload)
                         .arg(info.download)
                         .arg(info.total));
    profile.subscriptionInfo = info;
    out = std::move(profile);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    const QString text = downloadErrorText(failure);
    importLog().error(QStringLiteral("💥 加密配置下载失败"), LoggedError(text));
    // A refused write of the profile's file stays what it is: the content did arrive.
    try {
      std::rethrow_exception(failure);
    } catch (const ProfileFileSystemError&) {
      throw;
    } catch (...) {
    }
    importLog().debug(QStringLiteral("❌ 加密订阅处理流程异常终止"));
    throw DownloadError::general(QStringLiteral("加密订阅处理失败: ") + text);
  }
  co_return std::move(*out);
}

}  // namespace vusk
