#pragma once

// The download of an import: the enciphered flow for an enciphered subscription URL, else a race
// over the subscribe URL pool, else the plain download over the routes (retried on the other
// custom origins after a network failure), whose answer is sorted into a configuration
// (stored), an expiry signal (the hint profile is stored) or an invalid answer (nothing is
// written). Every failure of an import's download becomes one general error with a fixed prefix.
//
// The download of an update of a stored profile: the panel's current address moved onto a custom
// origin, every candidate address tried (a quick direct pass, then the full routes), and the body
// stored only when it holds nodes.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/profile.h"
#include "subscription/download_support.h"

namespace vusk {

class SubscriptionDownloader;
class ProfileFileStore;
class EncryptedSubscriptionService;
class SubscribeUrlPool;
class NodeChangeWatcher;
class PreferencesStore;

// What the import's download reads of the app state (the panel user and subscription).
struct ImportDownloadContext {
  std::function<bool()> userBanned;
  // The panel subscription's expiry in whole epoch seconds, or none.
  std::function<std::optional<std::int64_t>()> panelExpiry;
  std::function<std::optional<QString>()> apiInboundProxyUrl;
  // The process's subscribe URL pool; none: no race.
  SubscribeUrlPool* pool = nullptr;
  // The node change watcher whose fingerprint a download takes; may be none.
  NodeChangeWatcher* watcher = nullptr;
  // Where the last good and the seen custom origins are kept; none: no such memories.
  PreferencesStore* prefs = nullptr;
  // The panel's current subscribe URL for an update; may be empty or fail.
  std::function<QCoro::Task<QString>()> fetchSubscribeUrl;
};

class DownloadOrchestrator {
 public:
  static constexpr Millis kPlainLimit{90'000};
  static constexpr Millis kBudgetBase{110'000};
  static constexpr Millis kBudgetMin{25'000};
  static constexpr Millis kBudgetMax{80'000};

  DownloadOrchestrator(Clock& clock, SubscriptionDownloader& downloader, ProfileFileStore& files,
                       EncryptedSubscriptionService* encrypted, ImportDownloadContext context);

  // Fails with a general error: "下载超时: ", "网络连接失败: ", "HTTP请求失败: ",
  // "配置文件格式错误: " or "下载配置失败: " followed by the cause.
  QCoro::Task<Profile> downloadSubscription(QString url);
  QCoro::Task<Profile> downloadSubscriptionPlain(QString url, bool banned,
                                                 std::optional<std::int64_t> panelExpiry,
                                                 std::optional<QString> proxy, Millis budget);
  // The update's download (the profile updater's default downloader). A withdrawn origin fails
  // with the socket error "订阅地址已被机场撤下,等面板给出新地址" before any request; a body
  // without nodes fails and leaves the stored file as it was.
  QCoro::Task<Profile> downloadProfileSubscription(Profile profile);

 private:
  Clock* clock_;
  SubscriptionDownloader* downloader_;
  ProfileFileStore* files_;
  EncryptedSubscriptionService* encrypted_;
  QCoro::Task<Profile> plainWithCustomOrigins(QString url, Millis elapsedBefore);
  QCoro::Task<Profile> finishProfileDownload(Profile profile, QString candidate,
                                             DownloadResult result, bool several);

  ImportDownloadContext context_;
  Lifetime life_;
};

// "# <text>" on the first line of the file, else none.
std::optional<QString> readFirstLineComment(ProfileFileStore& files, const Profile& profile);

}  // namespace vusk
