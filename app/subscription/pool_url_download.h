#pragma once

// One download of one subscribe-pool URL, for the pool's race and its serial failover: direct
// first (or the built-in SOCKS5 proxy first when the host's direct route is marked dead), the
// other route after a connection-level failure, and the body accepted only when it is a
// configuration with nodes (a panel-enciphered body is deciphered on the way).

#include <QByteArray>
#include <QString>
#include <exception>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/profile.h"
#include "subscription/download_support.h"

namespace vusk {

class SubscriptionDownloader;
class ProfileFileStore;

struct PoolDownloadResult {
  QString url;       // as given (the flag parameter is only added on the wire)
  QByteArray bytes;  // as received
  QString text;      // the body, or its plaintext when it was a panel payload
  std::optional<QString> fileName;
  std::optional<SubscriptionInfo> subscriptionInfo;
  qint64 elapsedMs = 0;
};

// The attempt's cancel token was found cancelled.
class PoolDownloadCancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "PoolDownloadCancelled"; }
};

// "host", "port" and, when present, "username" and "password" of a socks5:// or socks5h:// URL
// (port 1 to 65535); none for anything else.
std::optional<std::map<QString, QString>> socksEndpointOf(const QString& proxyUrl);

class PoolUrlDownloader {
 public:
  static constexpr Millis kDirectTimeout{10'000};
  static constexpr Millis kProxyTimeout{30'000};

  PoolUrlDownloader(Clock& clock, SubscriptionDownloader& http, ProfileFileStore& files);

  QCoro::Task<PoolDownloadResult> downloadPoolUrl(QString url, DownloadCancelTokenPtr token,
                                                  std::optional<QString> proxyUrl);
  // One attempt, through the SOCKS5 proxy when a usable proxy URL is given, else direct.
  QCoro::Task<PoolDownloadResult> downloadPoolUrlOnce(QString url, DownloadCancelTokenPtr token,
                                                      std::optional<QString> proxyUrl,
                                                      Millis timeout);

 private:
  Clock* clock_;
  SubscriptionDownloader* http_;
  ProfileFileStore* files_;
  Lifetime life_;
};

}  // namespace vusk
