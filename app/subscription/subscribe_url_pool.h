#pragma once

// The pool of subscribe URLs the panel hands the signed-in user (its answer to "the current
// subscribe URL" may differ from one request to the next). Discover asks the panel up to 8
// times and rebuilds the pool: the URLs still given keep their old order, new ones follow in
// the order found. The pool is stored under "subscribe_url_pool_v1" (URLs sealed) and forgotten
// at logout; a pool of an older logout generation, or one being cleared, never saves again.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk {

class PreferencesStore;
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

  static constexpr int kDiscoverTries = 8;
  static constexpr Millis kDiscoverPause{200};
  static constexpr Millis kStaleAfter{24LL * 3600 * 1000};

  SubscribeUrlPool(Clock& clock, PreferencesStore& prefs, SubscribeUrlSource subscribeUrl,
                   OriginsSource customOrigins = {});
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
  Clock* clock_;
  PreferencesStore* prefs_;
  SubscribeUrlSource subscribeUrl_;
  OriginsSource customOrigins_;
  QStringList custom_;
  QStringList urls_;
  std::optional<QDateTime> lastDiscoverAt_;
  std::shared_ptr<subscription_detail::SharedCompletion<bool>> discoverInFlight_;
  bool clearing_ = false;
  std::uint64_t generation_;
};

}  // namespace vusk
