#pragma once

// The pool of subscribe URLs the panel hands the signed-in user (its answer to "the current
// subscribe URL" may differ from one request to the next). Discover asks the panel up to 8
// times and rebuilds the pool: the URLs still given keep their old order, new ones follow in
// the order found. The pool is stored under "subscribe_url_pool_v1" (URLs sealed) and forgotten
// at logout; a pool of an older logout generation, or one being cleared, never saves again.
//
// Downloads go through the pool in two ways: a staggered race over every candidate (the import)
// and a serial failover in pool order with one forced re-discover when all failed (the periodic
// refresh). A URL that delivered moves to the front, one that failed or whose content was
// refused moves to the end. With custom origins every pool URL is tried on each of them, and
// URLs on a withdrawn origin leave the pool.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "models/profile.h"
#include "subscription/download_support.h"
#include "subscription/pool_url_download.h"

namespace vusk {

class PreferencesStore;
class ProfileFileStore;
namespace subscription_detail {
template <class T>
class SharedCompletion;
}

inline constexpr const char* kSubscribeUrlPoolKey = "subscribe_url_pool_v1";

class SubscribeUrlPool {
 public:
  using OriginsSource = std::function<QStringList()>;
  // The panel's current subscribe URL (already moved onto a custom origin when that applies).
  using SubscribeUrlSource = std::function<QCoro::Task<QString>()>;
  // One download of one candidate URL (PoolUrlDownloader::downloadPoolUrl in the app).
  using PoolFetch = std::function<QCoro::Task<PoolDownloadResult>(
      QString url, DownloadCancelTokenPtr token, std::optional<QString> proxyUrl)>;

  static constexpr int kDiscoverTries = 8;
  static constexpr Millis kDiscoverPause{200};
  static constexpr Millis kStaleAfter{24LL * 3600 * 1000};
  static constexpr Millis kRaceStagger{1'500};
  static constexpr Millis kRaceLimit{55'000};

  SubscribeUrlPool(Clock& clock, PreferencesStore& prefs, SubscribeUrlSource subscribeUrl,
                   OriginsSource customOrigins = {}, PoolFetch fetch = {});
  ~SubscribeUrlPool();

  // Reads the stored form; a corrupt one is ignored (logged) and leaves an empty pool.
  QCoro::Task<void> loadUrlPool();
  // Writes the stored form unless the pool is being cleared or belongs to an older logout.
  // True when written.
  QCoro::Task<bool> persistUrlPool();
  bool isUrlPoolStale() const;
  QCoro::Task<void> discoverSubscriptionUrls();
  QCoro::Task<void> discoverQuietly();
  QCoro::Task<void> promotePoolUrl(QString url);
  QCoro::Task<void> demotePoolUrl(QString url);
  // For a URL whose content the caller refused: logged and moved to the end.
  QCoro::Task<void> reportPoolUrlInvalid(QString url);

  // Aligns the pool with the current custom origins: URLs on a withdrawn origin leave it (and
  // the next download discovers again).
  void syncCustomOrigins();
  // The URLs a download tries, in order: the pool itself, or with custom origins each pool URL
  // on every custom origin.
  QStringList poolCandidateUrls();

  // Tries the candidates not in `skip` one after the other (each tried one is added to
  // `tried`); the first that delivers is promoted, each failure demoted. Fails with
  // "所有订阅源均不可达: " + the last error.
  QCoro::Task<PoolDownloadResult> serialDownload(std::set<QString> skip,
                                                 std::optional<QString> proxyUrl,
                                                 std::shared_ptr<std::set<QString>> tried);
  // Discovers first when the pool is empty or stale, downloads serially, and after a total
  // failure re-discovers once and tries only the new URLs. "未发现任何订阅 URL" without URLs.
  QCoro::Task<PoolDownloadResult> ensurePoolUrls(std::optional<QString> proxyUrl);
  // The profile update's downloader through the pool: the profile with the URL that delivered
  // and its usage, stored only when the body holds nodes; a refused body reports the URL.
  QCoro::Task<Profile> refreshViaUrlPool(Profile profile, ProfileFileStore& files,
                                         std::optional<QString> proxyUrl);

  // Joins the race in progress or starts one.
  QCoro::Task<PoolDownloadResult> raceOrReuse(std::optional<QString> proxyUrl);
  // The first candidate at once, the others after 1.5 s (at once when the first failed); the
  // first success wins and cancels the others; 55 s in all ("订阅竞速超时").
  QCoro::Task<PoolDownloadResult> raceDownload(std::optional<QString> proxyUrl);
  bool raceInFlight() const { return raceInFlight_ != nullptr; }
  // At logout: empties the pool, removes the stored form, stops every later save of this and
  // older instances.
  QCoro::Task<void> clearUrlPool();

  // Puts the URL being downloaded into the pool: another account's URL (a different token)
  // replaces the whole list. Not saved here.
  void seedSubscribePool(const QString& url);
  bool poolHasUrls() const { return !urls_.isEmpty(); }

  const QStringList& urls() const { return urls_; }
  std::optional<QDateTime> lastDiscoverAt() const { return lastDiscoverAt_; }
  std::uint64_t generation() const { return generation_; }
  static std::uint64_t logoutGeneration();

 private:
  struct Race;
  QCoro::Task<void> raceCompletion(std::shared_ptr<Race> race, QString url,
                                   DownloadCancelTokenPtr token);
  void startRaceCandidate(const std::shared_ptr<Race>& race, const QString& url);
  void launchRemainingCandidates(const std::shared_ptr<Race>& race);
  void finishRace(const std::shared_ptr<Race>& race);

  Clock* clock_;
  PreferencesStore* prefs_;
  SubscribeUrlSource subscribeUrl_;
  OriginsSource customOrigins_;
  PoolFetch fetch_;
  QStringList custom_;
  QStringList urls_;
  std::optional<QDateTime> lastDiscoverAt_;
  std::shared_ptr<subscription_detail::SharedCompletion<bool>> discoverInFlight_;
  std::shared_ptr<subscription_detail::SharedCompletion<PoolDownloadResult>> raceInFlight_;
  StartedPtr<bool> lastPromoteSave_;
  StartedPtr<bool> lastDemoteSave_;
  bool clearing_ = false;
  std::uint64_t generation_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A race result stored as a new profile: its text written to the profile's file, the label
// from the file name (else the id), the usage and the update time taken.
QCoro::Task<Profile> profileFromRace(PoolDownloadResult result, ProfileFileStore& files,
                                     Clock& clock);

}  // namespace vusk
