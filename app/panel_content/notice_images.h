#pragma once

// The image cache of the notice and ticket views: pictures from http and https addresses only,
// kept on disk in the `vuskImages` folder of the app's cache for 14 days, at most 200 of them
// (the least recently used goes first), at most 10 downloads at once through the panel's image
// client (which bounds each at 8 s and refuses a web page). Each file is written whole or not at
// all. Concurrent asks for one address share one download.

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/image_request.h"
#include "panel/app_http.h"

namespace vusk::content {

struct NoticeImageCacheSettings {
  QString folder;  // the store's own folder (…/vuskImages)
  Millis stalePeriod = std::chrono::hours(24 * 14);
  int maxObjects = 200;
  int maxDownloads = 10;
};

inline constexpr const char* kNoticeImageStoreName = "vuskImages";

using ImageFetch = std::function<QCoro::Task<board::ImageAnswer>(ImageRequestSpec)>;

class NoticeImageCache {
 public:
  NoticeImageCache(NoticeImageCacheSettings settings, Clock& clock, ImageFetch fetch);
  ~NoticeImageCache();
  NoticeImageCache(const NoticeImageCache&) = delete;
  NoticeImageCache& operator=(const NoticeImageCache&) = delete;

  // The picture's bytes from disk while fresh, else downloaded and stored; none for an address
  // that is not http(s) with a host, a failed download, an empty answer or a web page.
  QCoro::Task<std::optional<QByteArray>> image(QUrl url);
  // A fresh stored copy, without any download (none when there is none).
  std::optional<QByteArray> stored(const QUrl& url);

  // Replaces the download road (the shell installs the panel's image client).
  void setFetch(ImageFetch fetch);

  int storedCount() const;
  int downloadsStarted() const;
  int diskHits() const;
  int peakDownloads() const;
  QString folder() const;

  struct Impl;  // shared with the downloads still running

 private:
  std::shared_ptr<Impl> d_;
};

// The app's one cache, created on first use in the `vuskImages` folder of the user's cache
// location, on the system clock. Until the shell installs the image client with
// setFetch, every download fails (the views leave the picture out).
NoticeImageCache& noticeImageCache();

// True for an address the cache fetches: http or https with a host.
bool isCacheableImageUrl(const QUrl& url);

}  // namespace vusk::content
