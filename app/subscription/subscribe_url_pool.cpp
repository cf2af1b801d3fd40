#include "subscription/subscribe_url_pool.h"

#include <array>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/redaction.h"
#include "foundation/stored_value_protection.h"
#include "subscription/download_error.h"
#include "subscription/download_support.h"
#include "subscription/encrypted_subscription_service.h"
#include "subscription/profile_files.h"
#include "subscription/profile_records.h"
#include "subscription/shared_completion.h"
#include "subscription/subscription_origins.h"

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

}  // namespace

std::uint64_t SubscribeUrlPool::logoutGeneration() { return generationCounter(); }

SubscribeUrlPool::SubscribeUrlPool(Clock& clock, PreferencesStore& prefs,
                                   SubscribeUrlSource subscribeUrl, OriginsSource customOrigins,
                                   PoolFetch fetch)
    : clock_(&clock),
      prefs_(&prefs),
      subscribeUrl_(std::move(subscribeUrl)),
      customOrigins_(std::move(customOrigins)),
      fetch_(std::move(fetch)),
      generation_(generationCounter()) {}

SubscribeUrlPool::~SubscribeUrlPool() { *alive_ = false; }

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
               QStringLiteral(" 个 URL）: ") + exceptionText(failure));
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
  auto alive = alive_;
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
        failText = exceptionText(std::current_exception());
      }
      if (!*alive) throw OwnerGoneError();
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
      if (!*alive) throw OwnerGoneError();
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
  // Those joined to this discovery end with it, also when the pool went meanwhile.
  if (!*alive) {
    mine->fail(std::make_exception_ptr(OwnerGoneError()));
    throw OwnerGoneError();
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
  if (failure) log().error(QStringLiteral("discover 失败"), LoggedError(exceptionText(failure)));
}

QCoro::Task<void> SubscribeUrlPool::promotePoolUrl(QString url) {
  const qsizetype i = urls_.indexOf(url);
  if (i <= 0) co_return;
  urls_.move(i, 0);
  auto save = startTask<bool>(persistUrlPool());
  lastPromoteSave_ = save;
  co_await resultOf<bool>(save);
}

QCoro::Task<void> SubscribeUrlPool::demotePoolUrl(QString url) {
  if (urls_.size() < 2) co_return;
  const qsizetype i = urls_.indexOf(url);
  if (i < 0 || i == urls_.size() - 1) co_return;
  urls_.move(i, urls_.size() - 1);
  auto save = startTask<bool>(persistUrlPool());
  lastDemoteSave_ = save;
  co_await resultOf<bool>(save);
}

QCoro::Task<void> SubscribeUrlPool::reportPoolUrlInvalid(QString url) {
  log().warn(QStringLiteral("URL 报告内容无效 (上层校验失败): ") + redactUrl(url));
  co_await demotePoolUrl(url);
}

void SubscribeUrlPool::syncCustomOrigins() {
  const QStringList current = customOrigins_ ? customOrigins_() : QStringList();
  bool same = current.size() == custom_.size();
  for (const QString& c : current) same = same && custom_.contains(c);
  if (same) return;
  QStringList withdrawn;
  for (const QString& c : custom_) {
    if (!current.contains(c)) withdrawn << c;
  }
  custom_ = current;
  if (!withdrawn.isEmpty()) {
    QStringList kept;
    for (const QString& u : urls_) {
      const auto origin = subscriptionOrigin(u);
      if (!origin || !withdrawn.contains(*origin)) kept << u;
    }
    if (kept.size() < urls_.size()) {
      log().info(QStringLiteral("🔀 自定义订阅地址有变,丢掉池里 ") +
                 QString::number(urls_.size() - kept.size()) + QStringLiteral(" 条旧地址"));
      urls_ = kept;
      lastDiscoverAt_.reset();
    }
  }
  auto save = startTask<bool>(persistUrlPool());
}

QStringList SubscribeUrlPool::poolCandidateUrls() {
  syncCustomOrigins();
  if (urls_.isEmpty()) return {};
  const QStringList current = customOrigins_ ? customOrigins_() : QStringList();
  if (current.isEmpty()) return urls_;
  QStringList out;
  for (const QString& u : urls_) {
    for (const QString& c : alternativeSubscriptionUrls(u, current)) {
      if (!out.contains(c)) out << c;
    }
  }
  return out;
}

QCoro::Task<PoolDownloadResult> SubscribeUrlPool::serialDownload(
    std::set<QString> skip, std::optional<QString> proxyUrl,
    std::shared_ptr<std::set<QString>> tried) {
  if (!tried) tried = std::make_shared<std::set<QString>>();
  const QStringList candidates = poolCandidateUrls();
  std::optional<QString> lastError;
  auto alive = alive_;
  for (const QString& url : candidates) {
    if (skip.count(url)) continue;
    tried->insert(url);
    log().info(QStringLiteral("顺序尝试: ") + redactUrl(url));
    DownloadCancelTokenPtr token = newCancelToken();
    std::optional<PoolDownloadResult> result;
    QString failText;
    try {
      if (!fetch_) throw DownloadError::general(QStringLiteral("no pool downloader"));
      PoolDownloadResult r = co_await fetch_(url, token, proxyUrl);
      result = std::move(r);
    } catch (const std::exception& e) {
      failText = downloadErrorText(e);
    }
    if (!*alive) throw OwnerGoneError();
    if (result) {
      co_await promotePoolUrl(url);
      co_return std::move(*result);
    }
    log().warn(QStringLiteral("  失败: ") + failText + QStringLiteral("，降级到下一个"));
    lastError = failText;
    co_await demotePoolUrl(url);
    if (!*alive) throw OwnerGoneError();
  }
  throw DownloadError::general(QStringLiteral("所有订阅源均不可达: ") +
                               lastError.value_or(QStringLiteral("null")));
}

QCoro::Task<PoolDownloadResult> SubscribeUrlPool::ensurePoolUrls(std::optional<QString> proxyUrl) {
  auto alive = alive_;
  if (urls_.isEmpty() || isUrlPoolStale()) {
    log().info(QStringLiteral("🔍 Pool ") +
               (urls_.isEmpty() ? QStringLiteral("空") : QStringLiteral("陈旧")) +
               QStringLiteral(", 同步 discover"));
    co_await discoverSubscriptionUrls();
    if (!*alive) throw OwnerGoneError();
  }
  if (urls_.isEmpty()) throw DownloadError::general(QStringLiteral("未发现任何订阅 URL"));
  auto tried = std::make_shared<std::set<QString>>();
  std::exception_ptr first;
  try {
    PoolDownloadResult r = co_await serialDownload({}, proxyUrl, tried);
    co_return r;
  } catch (...) {
    first = std::current_exception();
  }
  if (!*alive) throw OwnerGoneError();
  log().warn(QStringLiteral("当前 pool 全失败, 强制 re-discover 寻找新 URL"));
  co_await discoverSubscriptionUrls();
  if (!*alive) throw OwnerGoneError();
  std::set<QString> fresh;
  for (const QString& u : urls_) {
    if (!tried->count(u)) fresh.insert(u);
  }
  if (fresh.empty()) {
    log().warn(QStringLiteral("re-discover 未发现任何新 URL, 不再重试"));
    std::rethrow_exception(first);
  }
  log().info(QStringLiteral("re-discover 发现 ") + QString::number(qsizetype(fresh.size())) +
             QStringLiteral(" 个新 URL, 只重试新增"));
  const std::set<QString> skip = *tried;
  PoolDownloadResult r = co_await serialDownload(skip, proxyUrl, tried);
  co_return r;
}

QCoro::Task<Profile> SubscribeUrlPool::refreshViaUrlPool(Profile profile, ProfileFileStore& files,
                                                         std::optional<QString> proxyUrl) {
  auto alive = alive_;
  PoolDownloadResult result = co_await ensurePoolUrls(proxyUrl);
  if (!*alive) throw OwnerGoneError();
  Profile updated = profile;
  updated.label = profile.label     ? profile.label
                  : result.fileName ? std::optional<std::string>(result.fileName->toStdString())
                                    : std::optional<std::string>(profile.id);
  updated.url = result.url.toStdString();
  if (result.subscriptionInfo) updated.subscriptionInfo = result.subscriptionInfo;
  updated.isUpdating = false;
  std::exception_ptr failure;
  std::optional<Profile> written;
  try {
    Profile w = co_await files.writeValidatedProfile(updated, result.bytes);
    written = std::move(w);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) throw OwnerGoneError();
  if (failure) {
    { auto report = reportPoolUrlInvalid(result.url); }
    std::rethrow_exception(failure);
  }
  log().info(QStringLiteral("✅ 订阅刷新成功 (pool URL: ") + redactUrl(result.url) + u')');
  co_return std::move(*written);
}

// One race: its outcome, the tokens of the started candidates, the failures in the order they
// came, and its two timers.
struct SubscribeUrlPool::Race {
  std::shared_ptr<subscription_detail::SharedCompletion<PoolDownloadResult>> outcome =
      subscription_detail::makeCompletion<PoolDownloadResult>();
  QStringList candidates;
  std::optional<QString> proxyUrl;
  std::vector<DownloadCancelTokenPtr> tokens;
  std::vector<std::pair<QString, QString>> failures;
  qsizetype pending = 0;
  bool launched = false;
  std::optional<Clock::TimerId> staggerTimer;
  std::optional<Clock::TimerId> limitTimer;
};

QCoro::Task<PoolDownloadResult> SubscribeUrlPool::raceOrReuse(std::optional<QString> proxyUrl) {
  if (raceInFlight_) {
    log().info(QStringLiteral("已有竞速在进行，复用结果"));
    auto shared = raceInFlight_;
    PoolDownloadResult r = co_await shared->wait();
    co_return r;
  }
  if (isUrlPoolStale()) {
    log().info(QStringLiteral("🔍 Pool 陈旧 (>1d), 后台 re-discover"));
    { auto quiet = discoverQuietly(); }
  }
  auto mine = subscription_detail::makeCompletion<PoolDownloadResult>();
  raceInFlight_ = mine;
  auto alive = alive_;
  std::exception_ptr failure;
  std::optional<PoolDownloadResult> result;
  try {
    PoolDownloadResult r = co_await raceDownload(proxyUrl);
    result = std::move(r);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) {
    mine->fail(std::make_exception_ptr(OwnerGoneError()));
    throw OwnerGoneError();
  }
  if (raceInFlight_ == mine) raceInFlight_.reset();
  if (failure) {
    mine->fail(failure);
    std::rethrow_exception(failure);
  }
  mine->complete(*result);
  co_return std::move(*result);
}

QCoro::Task<PoolDownloadResult> SubscribeUrlPool::raceDownload(std::optional<QString> proxyUrl) {
  if (urls_.isEmpty()) {
    log().info(QStringLiteral("Pool 为空，先做一次 discover"));
    const std::shared_ptr<bool> stillHere = alive_;
    co_await discoverSubscriptionUrls();
    if (!*stillHere) throw OwnerGoneError();
    if (urls_.isEmpty()) throw DownloadError::general(QStringLiteral("未发现任何订阅 URL"));
  }
  auto race = std::make_shared<Race>();
  race->candidates = poolCandidateUrls();
  race->proxyUrl = proxyUrl;
  log().info(QStringLiteral("🏁 开始竞速下载: ") + QString::number(race->candidates.size()) +
             QStringLiteral(" 个 URL(错峰)"));
  if (race->candidates.isEmpty())
    throw DownloadError::general(QStringLiteral("未发现任何订阅 URL"));
  race->pending = race->candidates.size();
  std::weak_ptr<Race> weak = race;
  auto alive = alive_;
  auto self = this;
  if (race->candidates.size() >= 2) {
    race->staggerTimer = clock_->schedule(kRaceStagger, [self, alive, weak] {
      auto r = weak.lock();
      if (!r || !*alive) return;
      r->staggerTimer.reset();
      self->launchRemainingCandidates(r);
    });
  }
  race->limitTimer = clock_->schedule(kRaceLimit, [weak] {
    auto r = weak.lock();
    if (!r || r->outcome->done()) return;
    r->limitTimer.reset();
    // Fail first, so the candidates cancelled below find the race finished.
    r->outcome->fail(std::make_exception_ptr(
        DownloadError::timeout(QStringLiteral("订阅竞速超时"), kRaceLimit)));
    const auto tokens = r->tokens;
    for (const auto& t : tokens) cancelDownloadTask(t);
  });
  startRaceCandidate(race, race->candidates.first());
  auto outcome = race->outcome;
  std::exception_ptr failure;
  std::optional<PoolDownloadResult> result;
  try {
    PoolDownloadResult r = co_await outcome->wait();
    result = std::move(r);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!*alive) throw OwnerGoneError();
  finishRace(race);
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

void SubscribeUrlPool::finishRace(const std::shared_ptr<Race>& race) {
  if (race->staggerTimer) clock_->cancel(*std::exchange(race->staggerTimer, std::nullopt));
  if (race->limitTimer) clock_->cancel(*std::exchange(race->limitTimer, std::nullopt));
}

void SubscribeUrlPool::startRaceCandidate(const std::shared_ptr<Race>& race, const QString& url) {
  DownloadCancelTokenPtr token = newCancelToken();
  race->tokens.push_back(token);
  { auto running = raceCompletion(race, url, token); }
}

void SubscribeUrlPool::launchRemainingCandidates(const std::shared_ptr<Race>& race) {
  if (race->launched || race->outcome->done()) return;
  race->launched = true;
  if (race->staggerTimer) clock_->cancel(*std::exchange(race->staggerTimer, std::nullopt));
  const QStringList rest = race->candidates.mid(1);
  for (const QString& url : rest) startRaceCandidate(race, url);
}

QCoro::Task<void> SubscribeUrlPool::raceCompletion(std::shared_ptr<Race> race, QString url,
                                                   DownloadCancelTokenPtr token) {
  auto alive = alive_;
  std::optional<PoolDownloadResult> result;
  QString failText;
  try {
    if (!fetch_) throw DownloadError::general(QStringLiteral("no pool downloader"));
    PoolDownloadResult r = co_await fetch_(url, token, race->proxyUrl);
    result = std::move(r);
  } catch (const std::exception& e) {
    failText = downloadErrorText(e);
  } catch (...) {
    failText = QStringLiteral("unknown error");
  }
  if (!*alive || race->outcome->done()) co_return;
  if (result) {
    log().info(QStringLiteral("🥇 竞速胜出: ") + redactUrl(url) + QStringLiteral(" (") +
               QString::number(result->elapsedMs) + QStringLiteral("ms)"));
    const QString winner = url;
    race->outcome->complete(*result);
    const auto tokens = race->tokens;
    for (const auto& t : tokens) {
      if (t != token) cancelDownloadTask(t);
    }
    if (*alive) co_await promotePoolUrl(winner);
    co_return;
  }
  race->failures.emplace_back(url, failText);
  log().warn(QStringLiteral("  竞速失败 ") + redactUrl(url) + QStringLiteral(": ") + failText);
  if (url == race->candidates.first() && !race->launched) launchRemainingCandidates(race);
  if (--race->pending > 0) co_return;
  QStringList lines;
  for (const auto& [u, e] : race->failures)
    lines << QStringLiteral("  - ") + redactUrl(u) + QStringLiteral(": ") + e;
  const QString summary = lines.join(u'\n');
  log().error(QStringLiteral("🚫 所有 URL 竞速失败:\n") + summary);
  race->outcome->fail(std::make_exception_ptr(DownloadError::general(
      QStringLiteral("所有订阅源均不可达 (尝试 ") + QString::number(race->failures.size()) +
      QStringLiteral(" 个)\n") + summary)));
}

QCoro::Task<Profile> profileFromRace(PoolDownloadResult result, ProfileFileStore& files,
                                     Clock& clock) {
  Profile profile = newProfileForUrl(result.url.toStdString(), clock);
  const std::filesystem::path file = files.profileFileFor(profile);
  co_await files.writeProfileFileText(file, result.text);
  profile.label =
      result.fileName ? std::optional<std::string>(result.fileName->toStdString()) : profile.id;
  profile.lastUpdateDate = clock.now();
  profile.subscriptionInfo = result.subscriptionInfo;
  co_return profile;
}

QCoro::Task<void> SubscribeUrlPool::clearUrlPool() {
  clearing_ = true;
  generation_ = ++generationCounter();
  auto alive = alive_;
  const std::array<StartedPtr<bool>, 2> saves{lastPromoteSave_, lastDemoteSave_};
  for (const StartedPtr<bool>& save : saves) {
    if (!save) continue;
    try {
      co_await resultOf<bool>(save);
    } catch (...) {
    }
  }
  if (!*alive) co_return;
  urls_.clear();
  lastDiscoverAt_.reset();
  discoverInFlight_.reset();
  raceInFlight_.reset();
  const QString key = QString::fromLatin1(kSubscribeUrlPoolKey);
  std::exception_ptr failure;
  try {
    co_await prefs_->prefsRemove(key);
  } catch (...) {
    failure = std::current_exception();
  }
  clearing_ = false;
  if (failure) log().warn(QStringLiteral("清空池时删除缓存失败: ") + exceptionText(failure));
  log().info(QStringLiteral("[Pool] 已清空（logout 触发）"));
}

void SubscribeUrlPool::seedSubscribePool(const QString& url) {
  if (url.isEmpty()) return;
  syncCustomOrigins();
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
