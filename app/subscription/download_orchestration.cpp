#include "subscription/download_orchestration.h"

#include <algorithm>
#include <filesystem>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/user_messages.h"
#include "subscription/content_checks.h"
#include "subscription/download_error.h"
#include "subscription/encrypted_subscription_service.h"
#include "subscription/node_change_watcher.h"
#include "subscription/profile_files.h"
#include "subscription/profile_records.h"
#include "subscription/shared_completion.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_origins.h"

namespace vusk {

namespace {

const TaggedLogger& importLog() {
  static const TaggedLogger logger(QStringLiteral("profile_import_service"));
  return logger;
}
const TaggedLogger& dlLog() {
  static const TaggedLogger logger(QStringLiteral("subscription_downloader"));
  return logger;
}

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QString errorTextOf(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return downloadErrorText(x);
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

}  // namespace

std::optional<QString> readFirstLineComment(ProfileFileStore& files, const Profile& profile) {
  try {
    const auto path = files.profileFilePath(QString::fromStdString(profile.id));
    if (!std::filesystem::exists(path)) return std::nullopt;
    const QString text = files.readProfileFileText(path);
    const QString first = text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!first.startsWith(QStringLiteral("# "))) return std::nullopt;
    return first.mid(2).trimmed();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

DownloadOrchestrator::DownloadOrchestrator(Clock& clock, SubscriptionDownloader& downloader,
                                           ProfileFileStore& files,
                                           EncryptedSubscriptionService* encrypted,
                                           ImportDownloadContext context)
    : clock_(&clock),
      downloader_(&downloader),
      files_(&files),
      encrypted_(encrypted),
      context_(std::move(context)) {}

QCoro::Task<Profile> DownloadOrchestrator::downloadSubscriptionPlain(
    QString url, bool banned, std::optional<std::int64_t> panelExpiry, std::optional<QString> proxy,
    Millis budget) {
  const Millis started = clock_->monotonic();
  auto elapsedMs = [this, started] {
    return QString::number((clock_->monotonic() - started).count());
  };
  dlLog().info(QStringLiteral("📥 开始下载订阅: ") + redactUrl(url));
  const LifeWatch life = life_.watch();
  std::exception_ptr failure;
  std::optional<Profile> out;
  try {
    const std::uint64_t epoch = downloader_->currentEpoch();
    DownloadResponse r =
        co_await downloader_->downloadWithFallbackRoutes(url, proxy, epoch, false, budget);
    if (!life) throw DownloadError::cancelled();
    dlLog().info(QStringLiteral("✅ HTTP 下载完成，耗时 ") + elapsedMs() +
                 QStringLiteral("ms，大小 ") + QString::number(r.bytes.size()) +
                 QStringLiteral(" bytes"));
    QString text = r.text;
    if (looksLikeUndecipheredPayload(text)) text = decipherIfPanelPayload(text);
    const SubResponseType cls = decideExpiredResponse(
        text, r.status, panelExpiry, r.subscriptionInfo, clock_->now().toSecsSinceEpoch());
    dlLog().info(QStringLiteral("🔍 订阅响应分类: _SubResponseType.") +
                 QString::fromLatin1(enumName(cls).data(), qsizetype(enumName(cls).size())) +
                 QStringLiteral(" (HTTP ") + QString::number(r.status) + QStringLiteral(", body ") +
                 QString::number(r.bytes.size()) + QStringLiteral("B)"));
    if (cls == SubResponseType::invalid) {
      dlLog().error(QStringLiteral("❌ 订阅响应无效，保留本地旧 profile"));
      dlLog().error(QStringLiteral("   正文形态: ") + QString::number(text.size()) +
                    QStringLiteral(" 字符, html=") + boolText(looksLikeHtml(text)) +
                    QStringLiteral(", 分享链接=") + boolText(looksLikeShareLinkList(text)) +
                    QStringLiteral(", 疑似未解开的密文=") +
                    boolText(looksLikeUndecipheredPayload(text)));
      throw DownloadError::general(userMessage(
          "subFormatErrorGuide",
          "Subscription format error: the server did not return a valid config.\nPossible "
          "causes:\n1. Vusk.php is not deployed on the server but the client used "
          "?flag=vusk\n2. $encryptKey in Vusk.php does not match the packing bot's XOR_KEY\n3. "
          "Temporary panel failure"));
    }
    Profile p = newProfileForUrl(url.toStdString(), *clock_);
    const std::filesystem::path file = files_->profileFileFor(p);
    if (cls == SubResponseType::expired) {
      dlLog().info(QStringLiteral("🚫 服务端返回过期信号 → 写入提示型配置"));
      if (readFirstLineComment(*files_, p) == QLatin1String(kExpiredHintMarker)) {
        dlLog().info(QStringLiteral("✅ 本地已是提示型配置，跳过重复写入"));
      } else {
        const QString hint = writeExpiredHintProfile(banned);
        co_await files_->writeProfileFileText(file, hint);
        if (!life) throw DownloadError::cancelled();
        dlLog().info(QStringLiteral("✅ 提示型配置写入完成"));
      }
      p.label = (banned ? userMessage("subscriptionBannedLabel", "Account suspended")
                        : userMessage("subscriptionExpiredLabel", "Plan expired"))
                    .toStdString();
    } else {
      dlLog().info(QStringLiteral("💾 写入正常配置文件..."));
      co_await files_->writeProfileFileText(file, text);
      if (!life) throw DownloadError::cancelled();
      dlLog().info(QStringLiteral("✅ 配置文件写入完成，总耗时 ") + elapsedMs() +
                   QStringLiteral("ms"));
      p.label = r.fileName ? r.fileName->toStdString() : p.id;
      dlLog().info(QStringLiteral("✅ 订阅下载成功: ") + QString::fromStdString(*p.label));
    }
    p.lastUpdateDate = clock_->now();
    p.subscriptionInfo = r.subscriptionInfo;
    out = std::move(p);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const DownloadError& e) {
      switch (e.kind()) {
        case DownloadErrorKind::timeout:
          dlLog().error(QStringLiteral("订阅下载超时"), LoggedError(e.text()));
          throw DownloadError::general(QStringLiteral("下载超时: ") + e.message());
        case DownloadErrorKind::socket:
          dlLog().error(QStringLiteral("网络连接失败"), LoggedError(e.text()));
          throw DownloadError::general(QStringLiteral("网络连接失败: ") + e.message());
        case DownloadErrorKind::http:
          dlLog().error(QStringLiteral("HTTP请求失败"), LoggedError(e.text()));
          throw DownloadError::general(QStringLiteral("HTTP请求失败: ") + e.message());
        default:
          dlLog().error(QStringLiteral("订阅下载失败"), LoggedError(e.text()));
          throw;
      }
    }
  }
  co_return std::move(*out);
}

QCoro::Task<Profile> DownloadOrchestrator::plainWithCustomOrigins(QString url, Millis started) {
  auto ms = [this, started] { return QString::number((clock_->monotonic() - started).count()); };
  const std::optional<QString> proxyText =
      context_.apiInboundProxyUrl ? context_.apiInboundProxyUrl() : std::nullopt;
  const std::optional<QString> proxy =
      proxyText && !proxyText->isEmpty() ? proxyText : std::optional<QString>();
  const bool banned = context_.userBanned && context_.userBanned();
  const std::optional<std::int64_t> expiry =
      context_.panelExpiry ? context_.panelExpiry() : std::nullopt;
  auto plainOnce = [this, banned, expiry, proxy, started](QString u) -> QCoro::Task<Profile> {
    const Millis budget =
        std::clamp(kBudgetBase - (clock_->monotonic() - started), kBudgetMin, kBudgetMax);
    QCoro::Task<Profile> plain = downloadSubscriptionPlain(u, banned, expiry, proxy, budget);
    const DownloadError limitError =
        DownloadError::timeout(QStringLiteral("下载超时"), kPlainLimit);
    return subscription_detail::withTimeLimit<Profile>(std::move(plain), *clock_, kPlainLimit,
                                                       limitError);
  };
  std::exception_ptr first;
  bool networkClass = false;
  QString firstText;
  const LifeWatch life = life_.watch();
  try {
    Profile p = co_await plainOnce(url);
    co_return p;
  } catch (const std::exception& e) {
    first = std::current_exception();
    networkClass = isNetworkClassError(e);
    firstText = downloadErrorText(e);
  } catch (...) {
    first = std::current_exception();
  }
  if (!life) std::rethrow_exception(first);
  const QStringList others = networkClass ? otherCustomOriginUrls(url) : QStringList();
  if (others.isEmpty()) std::rethrow_exception(first);
  importLog().warn(QStringLiteral("🔀 [") + ms() + QStringLiteral("ms] 订阅下载失败(") + firstText +
                   QStringLiteral(")，换其余 ") + QString::number(others.size()) +
                   QStringLiteral(" 个自定义订阅地址重试"));
  for (const QString& other : others) {
    if (!life) std::rethrow_exception(first);
    QString failText;
    try {
      Profile p = co_await plainOnce(other);
      importLog().info(QStringLiteral("🔀 换自定义订阅地址取订阅成功: ") + redactUrl(other));
      co_return p;
    } catch (const std::exception& e) {
      failText = downloadErrorText(e);
    } catch (...) {
      failText = QStringLiteral("unknown error");
    }
    importLog().warn(QStringLiteral("  换地址失败 ") + redactUrl(other) + QStringLiteral(": ") +
                     failText);
  }
  std::rethrow_exception(first);
}

QCoro::Task<Profile> DownloadOrchestrator::downloadSubscription(QString url) {
  const Millis started = clock_->monotonic();
  auto ms = [this, started] { return QString::number((clock_->monotonic() - started).count()); };
  NodeChangeWatcher* watcher = context_.watcher;
  if (watcher) {
    auto prime = watcher->primeNodesFingerprint();
  }
  importLog().info(QStringLiteral("🚀 [0ms] 开始下载配置: ") + redactUrl(url) +
                   QStringLiteral(", useRace=true"));
  const LifeWatch life = life_.watch();
  std::exception_ptr failure;
  std::optional<Profile> out;
  try {
    if (encrypted_ && encrypted_->encryptedFlowWanted() && isEncryptedSubscriptionUrl(url)) {
      importLog().info(QStringLiteral("🔐 [") + ms() +
                       QStringLiteral("ms] 检测到加密订阅URL，使用加密解密服务"));
      Profile p = co_await encrypted_->downloadEncryptedSubscription(url);
      out = std::move(p);
    } else {
      const std::optional<QString> proxyText =
          context_.apiInboundProxyUrl ? context_.apiInboundProxyUrl() : std::nullopt;
      const std::optional<QString> proxy =
          proxyText && !proxyText->isEmpty() ? proxyText : std::optional<QString>();
      if (proxy) {
        importLog().info(QStringLiteral("🛡 [") + ms() +
                         QStringLiteral("ms] 订阅下载策略: 直连优先 + 失败走兜底线路(内置代理 / "
                                        "已有节点)"));
      }
      if (SubscribeUrlPool* pool = context_.pool) {
        // A race failure never fails the import: the plain download follows.
        std::exception_ptr raceFailure;
        try {
          pool->seedSubscribePool(url);
          if (pool->poolHasUrls()) {
            importLog().info(QStringLiteral("🏁 [") + ms() +
                             QStringLiteral("ms] 使用 Pool 竞速下载"));
            PoolDownloadResult r = co_await pool->raceOrReuse(proxy);
            if (!life) throw DownloadError::cancelled();
            std::exception_ptr storeFailure;
            try {
              Profile p = co_await profileFromRace(r, *files_, *clock_);
              if (!life) throw DownloadError::cancelled();
              importLog().info(QStringLiteral("✅ [") + ms() + QStringLiteral("ms] 竞速下载完成: ") +
                               QString::fromStdString(p.label.value_or(p.id)) +
                               QStringLiteral(", 用 ") + redactUrl(r.url));
              out = std::move(p);
            } catch (...) {
              storeFailure = std::current_exception();
            }
            if (storeFailure) {
              if (!life) throw DownloadError::cancelled();
              { auto report = pool->reportPoolUrlInvalid(r.url); }
              std::rethrow_exception(storeFailure);
            }
          } else {
            importLog().info(QStringLiteral("Pool discover 后仍无 URL, fallthrough 原始 URL"));
          }
        } catch (...) {
          raceFailure = std::current_exception();
        }
        if (!life) throw DownloadError::cancelled();
        if (raceFailure) {
          importLog().warn(QStringLiteral("竞速下载失败，降级到原始 URL: ") +
                           errorTextOf(raceFailure));
        }
      }
      if (!out) {
        importLog().info(QStringLiteral("📄 [") + ms() +
                         QStringLiteral("ms] 开始 HTTP 下载（直连，90s超时）..."));
        Profile p = co_await plainWithCustomOrigins(url, started);
        if (!life) throw DownloadError::cancelled();
        importLog().info(QStringLiteral("✅ [") + ms() + QStringLiteral("ms] 配置下载完成: ") +
                         QString::fromStdString(p.label.value_or(p.id)));
        out = std::move(p);
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!life) throw DownloadError::cancelled();
  if (!failure) {
    if (watcher) watcher->commitPendingNodesFingerprint();
    co_return std::move(*out);
  }
  if (watcher) watcher->dropPendingNodesFingerprint();
  try {
    std::rethrow_exception(failure);
  } catch (const ProfileFileSystemError&) {
    // The body came; the disk or the folder refused to keep it. That is no download failure.
    throw;
  } catch (const DownloadError& e) {
    if (std::optional<DownloadError> network = prefixedNetworkFailure(e)) throw *network;
    // The plain download already gave its failure one of these forms: keep it, so the
    // user's message names the network failure rather than a generic one.
    for (const char* prefix : {"下载超时: ", "网络连接失败: ", "HTTP请求失败: "}) {
      if (e.kind() == DownloadErrorKind::general &&
          e.message().startsWith(QString::fromUtf8(prefix))) {
        throw;
      }
    }
    const QString text = e.text();
    if (text.contains(QStringLiteral("validateConfig"))) {
      throw DownloadError::general(QStringLiteral("配置文件格式错误: ") + text);
    }
    throw DownloadError::general(QStringLiteral("下载配置失败: ") + text);
  } catch (const std::exception& e) {
    const QString text = downloadErrorText(e);
    if (text.contains(QStringLiteral("validateConfig"))) {
      throw DownloadError::general(QStringLiteral("配置文件格式错误: ") + text);
    }
    throw DownloadError::general(QStringLiteral("下载配置失败: ") + text);
  }
}

QCoro::Task<Profile> DownloadOrchestrator::finishProfileDownload(Profile profile, QString candidate,
                                                                 DownloadResult result,
                                                                 bool several) {
  if (several && context_.prefs) {
    auto remember = rememberLastGoodOrigin(*context_.prefs, candidate);
  }
  Profile next = profile;
  if (!next.label) {
    next.label = result.fileName ? std::optional<std::string>(result.fileName->toStdString())
                                 : std::optional<std::string>(profile.id);
  }
  next.url = candidate.toStdString();
  if (result.subscriptionInfo) next.subscriptionInfo = result.subscriptionInfo;
  next.isUpdating = false;
  Profile written = co_await files_->writeValidatedProfile(next, result.bytes);
  co_return written;
}

QCoro::Task<Profile> DownloadOrchestrator::downloadProfileSubscription(Profile profile) {
  QString u = QString::fromStdString(profile.url);
  const LifeWatch life = life_.watch();
  if (!u.isEmpty() && context_.fetchSubscribeUrl) {
    try {
      QString current = co_await context_.fetchSubscribeUrl();
      if (!current.isEmpty()) u = current;
    } catch (...) {
    }
    if (!life) throw DownloadError::cancelled();
  }
  u = applyCustomSubscriptionOrigin(u);
  if (context_.prefs) {
    const bool withdrawn = co_await isWithdrawnOrigin(*context_.prefs, u);
    if (withdrawn)
      throw DownloadError::socket(QStringLiteral("订阅地址已被机场撤下,等面板给出新地址"));
  }
  QStringList candidates = QStringList{u} + otherCustomOriginUrls(u);
  if (context_.prefs) {
    QStringList ordered = co_await orderByLastGoodOrigin(*context_.prefs, candidates);
    candidates = ordered;
  }
  const std::optional<QString> proxyText =
      context_.apiInboundProxyUrl ? context_.apiInboundProxyUrl() : std::nullopt;
  const std::optional<QString> proxy =
      proxyText && !proxyText->isEmpty() ? proxyText : std::optional<QString>();
  const bool several = candidates.size() > 1;
  DownloadBackoff& backoff = downloader_->backoff();
  std::exception_ptr last;

  if (several) {
    for (const QString& c : candidates) {
      const auto key = downloadHostKey(c);
      if (key && backoff.isDownloadBackedOff(*key)) continue;
      std::optional<DownloadResult> got;
      std::exception_ptr failure;
      bool retryable = false;
      try {
        DownloadResult d = co_await downloader_->downloadCandidate(c);
        got = std::move(d);
      } catch (const std::exception& e) {
        failure = std::current_exception();
        retryable = isRetryableDownloadError(e);
      }
      if (!life) throw DownloadError::cancelled();
      if (got) {
        Profile p = co_await finishProfileDownload(profile, c, *got, several);
        co_return p;
      }
      if (!retryable) std::rethrow_exception(failure);
      last = failure;
    }
  }
  for (const QString& c : candidates) {
    std::optional<DownloadResult> got;
    std::exception_ptr failure;
    bool retryable = false;
    try {
      DownloadResult d = co_await downloader_->downloadDirectFirst(c, proxy, several);
      got = std::move(d);
    } catch (const std::exception& e) {
      failure = std::current_exception();
      retryable = isRetryableDownloadError(e);
    }
    if (!life) throw DownloadError::cancelled();
    if (got) {
      if (several) {
        if (const auto key = downloadHostKey(c)) backoff.recordDownloadFailure(*key);
      }
      Profile p = co_await finishProfileDownload(profile, c, *got, several);
      co_return p;
    }
    if (!retryable) std::rethrow_exception(failure);
    last = failure;
  }
  if (last) std::rethrow_exception(last);
  throw DownloadError::general(QStringLiteral("没有可用的订阅地址"));
}

}  // namespace vusk
