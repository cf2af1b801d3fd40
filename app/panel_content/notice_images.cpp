/*
 * Serves notice pictures from a folder on disk and downloads the ones it lacks. An ask checks the
 * disk first, then joins a running download of the same address, and only then starts its own,
 * which takes a slot, fetches, stores the bytes and hands the slot to the next waiter. All state
 * sits in one shared Impl that each download also holds, so a download can finish after the cache
 * object is gone. Nothing here locks, so calls and resumptions belong on one thread.
 */
#include "panel_content/notice_images.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <deque>
#include <map>

#include "foundation/save_file.h"
#include "foundation/serial_chain.h"
#include "foundation/started_task.h"

namespace vusk::content {

bool isCacheableImageUrl(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https";
}

// The index (one JSON file beside the pictures) keeps each entry's store time and last use on
// the injected clock, so staleness and eviction never read file times.
struct NoticeImageCache::Impl {
  struct Entry {
    qint64 storedAtMs = 0;
    qint64 usedAtMs = 0;
  };

  NoticeImageCacheSettings settings;
  // Held by reference: the clock must outlive the cache and also any download still running after
  // it.
  Clock& clock;
  ImageFetch fetch;
  std::map<QString, Entry> entries;                                     // by file name
  std::map<QString, SharedResult<std::optional<QByteArray>>> inFlight;  // by address
  std::deque<SharedResult<void>> slotWaiters;
  // Counts running downloads plus slots already handed to waiters that have not resumed yet.
  int active = 0;
  int peak = 0;
  int started = 0;
  int hits = 0;
  bool closed = false;  // the cache went: waiting downloads end without a picture

  Impl(NoticeImageCacheSettings s, Clock& c, ImageFetch f)
      : settings(std::move(s)), clock(c), fetch(std::move(f)) {
    QDir().mkpath(settings.folder);
    readIndex();
  }

  QString indexPath() const { return QDir(settings.folder).filePath(QStringLiteral("index.json")); }
  // The hash gives 40 hex digits, a name of fixed length without characters a file system refuses,
  // and one that cannot clash with index.json.
  static QString fileNameOf(const QUrl& url) {
    return QString::fromLatin1(
        QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha1).toHex());
  }
  QString pathOf(const QString& name) const { return QDir(settings.folder).filePath(name); }

  void readIndex() {
    QFile file(indexPath());
    if (!file.open(QIODevice::ReadOnly)) return;
    // A damaged index parses to an empty object, so the cache starts empty instead of failing.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
      const QJsonObject e = it.value().toObject();
      // An entry whose picture file has gone is skipped, so it does not count towards the limit.
      if (!QFile::exists(pathOf(it.key()))) continue;
      entries[it.key()] = {e.value(QStringLiteral("stored")).toInteger(),
                           e.value(QStringLiteral("used")).toInteger()};
    }
  }

  void writeIndex() {
    QJsonObject root;
    for (const auto& [name, e] : entries)
      root.insert(name, QJsonObject{{QStringLiteral("stored"), e.storedAtMs},
                                    {QStringLiteral("used"), e.usedAtMs}});
    QSaveFile file(indexPath());
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
    commitSaveFile(file);
  }

  void drop(const QString& name) {
    QFile::remove(pathOf(name));
    entries.erase(name);
  }

  std::optional<QByteArray> fresh(const QUrl& url) {
    const QString name = fileNameOf(url);
    const auto it = entries.find(name);
    if (it == entries.end()) return std::nullopt;
    const qint64 now = clock.nowMs();
    // The limit itself is already stale: with 14 days, a picture stored at 0 is served at
    // 1209599999 ms and dropped at 1209600000 ms.
    if (now - it->second.storedAtMs >= settings.stalePeriod.count()) {
      drop(name);
      writeIndex();
      return std::nullopt;
    }
    QFile file(pathOf(name));
    // The file can vanish while its entry remains, so the entry goes too and the caller downloads
    // again.
    if (!file.open(QIODevice::ReadOnly)) {
      drop(name);
      writeIndex();
      return std::nullopt;
    }
    // The new use time stays in memory until the next writeIndex, which saves a disk write per
    // hit; a restart before then falls back to the older time.
    it->second.usedAtMs = now;
    ++hits;
    return file.readAll();
  }

  void store(const QUrl& url, const QByteArray& bytes) {
    const QString name = fileNameOf(url);
    // Written whole or not at all: a crash never leaves half a picture under its name.
    QSaveFile file(pathOf(name));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(bytes);
    // Without a committed file no entry is made; download still returns the bytes to its caller.
    if (!commitSaveFile(file)) return;
    const qint64 now = clock.nowMs();
    entries[name] = {now, now};
    // The new entry is already counted: with a limit of 200, the 201st picture pushes out the one
    // with the smallest use time. On equal times the first by file name goes.
    while (static_cast<int>(entries.size()) > settings.maxObjects) {
      auto oldest = entries.begin();
      for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->second.usedAtMs < oldest->second.usedAtMs) oldest = it;
      drop(oldest->first);
    }
    writeIndex();
  }

  // Passes the slot straight to the longest waiter and counts it on the waiter's behalf. At a
  // limit of 10, active goes 10, 9, 10 before the waiter is completed, so a new ask cannot slip in
  // between and make 11.
  void releaseSlot() {
    --active;
    if (!slotWaiters.empty()) {
      SharedResult<void> next = slotWaiters.front();
      slotWaiters.pop_front();
      ++active;
      peak = std::max(peak, active);
      next.complete();
    }
  }
};

namespace {

// Checks status and declared type but does not decode the bytes. The substring test also catches a
// type with parameters, such as "text/html; charset=utf-8".
bool answerIsPicture(const board::ImageAnswer& answer) {
  if (answer.status != 200 || answer.body.isEmpty()) return false;
  // The client refuses a web page already; a page that slips through is refused here too.
  return !answer.header("content-type").toLower().contains("text/html");
}

QCoro::Task<std::optional<QByteArray>> download(std::shared_ptr<NoticeImageCache::Impl> d,
                                                QUrl url) {
  if (d->active >= d->settings.maxDownloads) {
    SharedResult<void> slot;
    d->slotWaiters.push_back(slot);
    co_await slot;  // the slot is handed over already counted
    if (d->closed) co_return std::nullopt;
  } else {
    ++d->active;
    d->peak = std::max(d->peak, d->active);
  }
  ++d->started;
  std::optional<QByteArray> result;
  try {
    if (d->fetch) {
      ImageRequestSpec spec;
      spec.url = url;
      QCoro::Task<board::ImageAnswer> fetching = d->fetch(std::move(spec));
      const board::ImageAnswer answer = co_await std::move(fetching);
      if (answerIsPicture(answer)) {
        d->store(url, answer.body);
        result = answer.body;
      }
    }
  } catch (...) {
    // Swallowing the exception lets control reach releaseSlot below and the clean-up in image();
    // otherwise the slot and the in-flight entry would stay taken.
    result.reset();
  }
  d->releaseSlot();
  co_return result;
}

}  // namespace

NoticeImageCache::NoticeImageCache(NoticeImageCacheSettings settings, Clock& clock,
                                   ImageFetch fetch)
    : d_(std::make_shared<Impl>(std::move(settings), clock, std::move(fetch))) {}

NoticeImageCache::~NoticeImageCache() {
  // Downloads still waiting for a slot end without a picture.
  d_->closed = true;
  // These waiters hold no counted slot. The closed flag is set first, so each one returns on
  // waking instead of starting a fetch.
  while (!d_->slotWaiters.empty()) {
    SharedResult<void> waiting = d_->slotWaiters.front();
    d_->slotWaiters.pop_front();
    waiting.complete();
  }
}

QCoro::Task<std::optional<QByteArray>> NoticeImageCache::image(QUrl url) {
  if (!isCacheableImageUrl(url)) co_return std::nullopt;
  // The local copy keeps the state alive across the awaits below; after them this object may be
  // gone, so members are reached through d only.
  std::shared_ptr<Impl> d = d_;
  if (std::optional<QByteArray> kept = d->fresh(url)) co_return kept;
  const QString key = QString::fromLatin1(url.toEncoded());
  // There is no suspension between this search and the emplace below, so two asks for one address
  // cannot both start a download.
  auto running = d->inFlight.find(key);
  if (running != d->inFlight.end()) {
    const SharedResult<std::optional<QByteArray>> shared = running->second;
    co_return co_await shared;
  }
  SharedResult<std::optional<QByteArray>> mine;
  d->inFlight.emplace(key, mine);
  QCoro::Task<std::optional<QByteArray>> downloading = download(d, url);
  std::optional<QByteArray> result = co_await std::move(downloading);
  // Removed before the result is shared, so an ask made by a woken waiter starts afresh rather
  // than joining a finished download. A failure is shared with current waiters but not remembered.
  d->inFlight.erase(key);
  mine.complete(result);
  co_return result;
}

// Counts as a use like image(): it raises the hit count, renews the use time and drops a stale
// entry.
std::optional<QByteArray> NoticeImageCache::stored(const QUrl& url) {
  if (!isCacheableImageUrl(url)) return std::nullopt;
  return d_->fresh(url);
}

void NoticeImageCache::setFetch(ImageFetch fetch) { d_->fetch = std::move(fetch); }
int NoticeImageCache::storedCount() const { return static_cast<int>(d_->entries.size()); }
int NoticeImageCache::downloadsStarted() const { return d_->started; }
int NoticeImageCache::diskHits() const { return d_->hits; }
int NoticeImageCache::peakDownloads() const { return d_->peak; }
QString NoticeImageCache::folder() const { return d_->settings.folder; }

NoticeImageCache& noticeImageCache() {
  // The folder is worked out at the first call, and Qt derives it from the application's names, so
  // those must be set earlier.
  static NoticeImageCache cache(
      NoticeImageCacheSettings{
          .folder = QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                        .filePath(QString::fromLatin1(kNoticeImageStoreName))},
      systemClock(), ImageFetch{});
  return cache;
}

}  // namespace vusk::content
