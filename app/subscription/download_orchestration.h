#pragma once

// The download of an import: the enciphered flow for an enciphered subscription URL, else the
// plain download over the routes, whose answer is sorted into a configuration (stored), an
// expiry signal (the hint profile is stored) or an invalid answer (nothing is written). Every
// failure of an import's download becomes one general error with a fixed prefix.

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/profile.h"

namespace vusk {

class SubscriptionDownloader;
class ProfileFileStore;
class EncryptedSubscriptionService;

// What the import's download reads of the app state (the panel user and subscription).
struct ImportDownloadContext {
  std::function<bool()> userBanned;
  // The panel subscription's expiry in whole epoch seconds, or none.
  std::function<std::optional<std::int64_t>()> panelExpiry;
  std::function<std::optional<QString>()> apiInboundProxyUrl;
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

 private:
  Clock* clock_;
  SubscriptionDownloader* downloader_;
  ProfileFileStore* files_;
  EncryptedSubscriptionService* encrypted_;
  ImportDownloadContext context_;
};

// "# <text>" on the first line of the file, else none.
std::optional<QString> readFirstLineComment(ProfileFileStore& files, const Profile& profile);

}  // namespace vusk
