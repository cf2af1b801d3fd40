#include "subscription/subscribe_url_pool.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/redaction.h"
#include "foundation/stored_value_protection.h"
#include "subscription/download_support.h"
#include "subscription/encrypted_subscription_service.h"
#include "subscription/shared_completion.h"

namespace vusk {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger logger(QStringLiteral("subscribe_url_pool"));
  return logger;
}

std::uint64_t& generationCounter() {
  static std::uint64_t g = 0;
  return g;
}

QString errorText(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

}  // namespace

std::uint64_t SubscribeUrlPool::logoutGeneration() { return generationCounter(); }

SubscribeUrlPool::SubscribeUrlPool(Clock& clock, PreferencesStore& prefs,
                                   SubscribeUrlSource subscribeUrl, OriginsSource customOrigins)
    : clock_(&clock),
      prefs_(&prefs),
      subscribeUrl_(std::move(subscribeUrl)),
      customOrigins_(std::move(customOrigins)),
      generation_(generationCounter()) {}

SubscribeUrlPool::~SubscribeUrlPool() = default;

QCoro::Task<void> SubscribeUrlPool::loadUrlPool() {
  const QString key = QString::fromLatin1(kSubscribeUrlPoolKey);
  std::optional<QString> text = co_await prefs_->prefsGetString(key);
  if (!text) co_return;
  try {
    const auto j = nlohmann::json::parse(text->toStdString());
    if (!j.is_object()) throw std::invalid_argument("not an object");
    QStringList urls;
    QStringList custom;
    std::optional<QDateTime> at;
    if (j.contains("urls")) {
      if (!j["urls"].is_array()) throw std::invalid_argument("urls is not a list");
      for (const auto& u : j["urls"]) {
        urls << QString::fromStdString(decodeObfuscatedValue(u.get<std::string>()));
      }
    }
    if (j.contains("custom")) {
      if (!j["custom"].is_array()) throw std::invalid_argument("custom is not a list");
      for (const auto& u : j["custom"]) custom << QString::fromStdString(u.get<std::string>());
    }
    if (j.contains("lastDiscoverAt") && !j["lastDiscoverAt"].is_null()) {
      at = QDateTime::fromMSecsSinceEpoch(j["lastDiscoverAt"].get<std::int64_t>());
    }
    urls_ = urls;
    custom_ = custom;
    lastDiscoverAt_ = at;
    log().info(QStringLiteral("已加载缓存: ") + QString::number(urls_.size()) +
               QStringLiteral(" 个 URL"));
  } catch (const std::exception& e) {
    log().warn(QStringLiteral("缓存损坏，已忽略: ") + QString::fromUtf8(e.what()));
    urls_.clear();
    lastDiscoverAt_.reset();
  }
}

QCoro::Task<bool> SubscribeUrlPool::persistUrlPool() {
  if (clearing_ || generation_ != generationCounter()) {
    log().info(QStringLiteral("[Pool] _persist 中止: clearAll 进行中 / 已登出 (logout)"));
    co_return false;
  }
  nlohmann::ordered_json j;
  j["urls"] = nlohmann::ordered_json::array();
  for (const QString& u : urls_) j["urls"].push_back(scrambleWithBuildKey(u.toStdString()));
  j["lastDiscoverAt"] = lastDiscoverAt_
                            ? nlohmann::ordered_json(lastDiscoverAt_->toMSecsSinceEpoch())
                            : nlohmann::ordered_json(nullptr);
  j["custom"] = nlohmann::ordered_json::array();
  for (const QString& c : custom_) j["custom"].push_back(c.toStdString());
  const QString key = QString::fromLatin1(kSubscribeUrlPoolKey);
  const QString value = QString::fromStdString(j.dump());
  std::exception_ptr failure;
  try {
    co_await prefs_->prefsSetString(key, value);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    log().warn(QStringLiteral("Pool 持久化失败（") + QString::number(urls_.size()) +
               QStringLiteral(" 个 URL）: ") + errorText(failure));
    co_return false;
  }
  co_return true;
}

bool SubscribeUrlPool::isUrlPoolStale() const {
  if (!lastDiscoverAt_) return true;
  return lastDiscoverAt_->msecsTo(clock_->now()) > kStaleAfter.count();
}

QCoro::Task<void> SubscribeUrlPool::discoverSubscriptionUrls() {
  if (discoverInFlight_ && !discoverInFlight_->done()) {
    log().info(QStringLiteral("discover 正在进行，等待复用结果"));
    auto shared = discoverInFlight_;
    co_await shared->wait();
    co_return;
  }
  auto mine = subscription_detail::makeCompletion<bool>();
  discoverInFlight_ = mine;
  log().info(QStringLiteral("🔍 开始 discover (最多 8 次)"));
  std::exception_ptr failure;
  try {
    QStringList found;
    int failures = 0;
    int empty = 0;
    int repeats = 0;
    for (int tries = 1; tries <= kDiscoverTries; ++tries) {
      QString answer;
      bool failed = false;
      QString failText;
      try {
        QString got = co_await subscribeUrl_();
        answer = got;
      } catch (...) {
        failed = true;
        failText = errorText(std::current_exception());
      }
      if (failed) {
        log().warn(QStringLiteral("  discover 单次失败（不致命）: ") + failText);
        ++failures;
        if (failures >= 2 && found.isEmpty()) break;
      } else if (answer.isEmpty()) {
        log().info(QStringLiteral("  服务端返回空 subscribeUrl, 停止 discover"));
        ++empty;
        break;
      } else {
        const QString url = normalizeSubscriptionUrl(answer);
        if (!found.contains(url)) {
          found << url;
          log().info(QStringLiteral("  [+] 第 ") + QString::number(tries) +
                     QStringLiteral(" 次：发现新 URL ") + redactUrl(url));
          repeats = 0;
        } else {
          ++repeats;
          const int limit = std::clamp(int(found.size()), 3, 5);
          if (repeats >= limit) {
            log().info(QStringLiteral("  连续 ") + QString::number(repeats) +
                       QStringLiteral(" 次重复，停止 discover"));
            break;
          }
        }
      }
      co_await clock_->sleep(kDiscoverPause);
    }
    if (!found.isEmpty()) {
      QStringList next;
      for (const QString& u : urls_) {
        if (found.contains(u) && !next.contains(u)) next << u;
      }
      for (const QString& u : found) {
        if (!next.contains(u)) next << u;
      }
      urls_ = next;
      lastDiscoverAt_ = clock_->now();
      co_await persistUrlPool();
      log().info(QStringLiteral("✅ discover 完成: ") + QString::number(urls_.size()) +
                 QStringLiteral(" 个 URL"));
    } else if (empty == 0 || failures > 0) {
      log().warn(QStringLiteral("discover 未找到任何 URL（疑似网络问题），保留当前池"));
    } else {
      log().warn(
          QStringLiteral("🗑️ 服务端确认无订阅 URL（旧 URL 已失效）, 清空池"));
      urls_.clear();
      lastDiscoverAt_ = clock_->now();
      co_await persistUrlPool();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (discoverInFlight_ == mine) discoverInFlight_.reset();
  if (failure) {
    mine->fail(failure);
    std::rethrow_exception(failure);
  }
  mine->complete(true);
}

QCoro::Task<void> SubscribeUrlPool::discoverQuietly() {
  std::exception_ptr failure;
  try {
    co_await discoverSubscriptionUrls();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) log().error(QStringLiteral("discover 失败"), LoggedError(errorText(failure)));
}

QCoro::Task<void> SubscribeUrlPool::promotePoolUrl(QString url) {
  const qsizetype i = urls_.indexOf(url);
  if (i <= 0) co_return;
  urls_.move(i, 0);
  co_await persistUrlPool();
}

QCoro::Task<void> SubscribeUrlPool::demotePoolUrl(QString url) {
  if (urls_.size() < 2) co_return;
  const qsizetype i = urls_.indexOf(url);
  if (i < 0 || i == urls_.size() - 1) co_return;
  urls_.move(i, urls_.size() - 1);
  co_await persistUrlPool();
}

QCoro::Task<void> SubscribeUrlPool::clearUrlPool() {
  clearing_ = true;
  generation_ = ++generationCounter();
  urls_.clear();
  lastDiscoverAt_.reset();
  discoverInFlight_.reset();
  const QString key = QString::fromLatin1(kSubscribeUrlPoolKey);
  std::exception_ptr failure;
  try {
    co_await prefs_->prefsRemove(key);
  } catch (...) {
    failure = std::current_exception();
  }
  clearing_ = false;
  if (failure) log().warn(QStringLiteral("清空池时删除缓存失败: ") + errorText(failure));
  log().info(QStringLiteral("[Pool] 已清空（logout 触发）"));
}

void SubscribeUrlPool::seedSubscribePool(const QString& url) {
  if (url.isEmpty()) return;
  const auto token = subscriptionTokenFromUrl(url);
  bool otherAccount = false;
  if (token) {
    for (const QString& u : urls_) {
      const auto t = subscriptionTokenFromUrl(u);
      if (t && *t != *token) otherAccount = true;
    }
  }
  if (urls_.isEmpty() || otherAccount) {
    urls_ = QStringList{url};
    lastDiscoverAt_.reset();
  } else if (!urls_.contains(url)) {
    urls_ << url;
  }
}

}  // namespace vusk
