#pragma once

// One subscription GET (direct, through a SOCKS5 proxy or through the core's local HTTP port)
// and the routes that fetch a subscription URL with one time budget: built-in proxy first for a
// host whose direct route is blocked, else direct, then the built-in proxy with retries, a
// direct retry after a cut connection, and last the running core's mixed port.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "net/download_backoff.h"
#include "net/download_deadline.h"
#include "subscription/download_error.h"
#include "subscription/download_support.h"

namespace vusk::state {
class Container;
}

namespace vusk {

// What the routes read of the rest of the app: the data path (core or tunnel being rebuilt)
// and the running core's mixed port. Every member may be left empty (no rebuilds, no core).
struct DownloadEnvironment {
  std::function<std::uint64_t()> dataPathEpoch;
  std::function<bool()> isDataPathRebuilding;
  // Resumes when a rebuild in progress ends (the downloader caps the wait at 8 s).
  std::function<QCoro::Task<void>()> dataPathIdle;
  // The effective mixed port while the proxy connection is up, else none.
  std::function<std::optional<int>()> localCoreMixedPort;
};

// The running core's mixed port as the app state shows it: while the proxy connection is up
// (a run time is set), the port the core took (mixedPortOverride) or else the user's
// "mixed-port", when above 0; otherwise none (also when reading the state fails).
std::optional<int> localCoreMixedPortFrom(state::Container& container);
// The user agent of subscription requests from the app state: the user's "global-ua" override,
// else "TolviClient/v" + the app's version.
QString subscriptionUserAgentFrom(state::Container& container, const QString& appVersion);

// How a GET judges its answer: the subscription routes take 200 and 403 (a refusal may carry an
// expiry signal); a pool URL download takes every status from 200 to 399.
enum class AnswerRule { subscription, pool };

// What of a downloader's work still runs, and whether it was closed.
struct DownloadWork;

class SubscriptionDownloader {
 public:
  using AttemptTask = std::function<QCoro::Task<DownloadResponse>(DownloadCancelTokenPtr)>;

  static constexpr Millis kDefaultTimeout{30'000};
  static constexpr Millis kDirectTimeout{10'000};
  static constexpr Millis kLocalPortTimeout{15'000};
  static constexpr Millis kCandidateTimeout{5'000};
  static constexpr Millis kTotalBudget{80'000};
  static constexpr Millis kLastRouteReserve{20'000};
  static constexpr Millis kRetryPause{2'000};
  static constexpr Millis kStableWaitLimit{8'000};
  static constexpr Millis kProxyResolveLimit{3'000};
  static constexpr int kProxyAttempts = 3;

  SubscriptionDownloader(Clock& clock, DownloadBackoff& backoff, DownloadEnvironment env = {});
  // Closes: what still runs ends without touching the downloader.
  ~SubscriptionDownloader();
  SubscriptionDownloader(const SubscriptionDownloader&) = delete;
  SubscriptionDownloader& operator=(const SubscriptionDownloader&) = delete;

  // The app is about to go: every download in flight ends as cancelled (its request aborted)
  // and every later one fails so at once.
  void close();
  // Resumes once none of this downloader's work runs any more (at once when none does); its
  // owner awaits it before it lets the downloader and what the work reaches go.
  QCoro::Task<void> settled();

  // The single GET. Status 200 and 403 give a response (with AnswerRule::pool: 200 to 399);
  // any other status fails with "HTTP <code>". Bodies above the settings' cap fail with the
  // size-limit error.
  QCoro::Task<DownloadResponse> httpDownloadTask(QString url, DownloadCancelTokenPtr token,
                                                 std::optional<QString> proxyUrl, bool viaProxy,
                                                 Millis timeout = kDefaultTimeout,
                                                 std::optional<int> localProxyPort = {},
                                                 AnswerRule rule = AnswerRule::subscription);

  // Runs one attempt under the deadline with a fresh token ("下载总时间用完" when it runs out).
  // A cancelled `parent` cancels the attempt too.
  QCoro::Task<DownloadResponse> runWithDownloadDeadline(const DownloadDeadline& deadline,
                                                        AttemptTask task, bool lastRoute = false,
                                                        DownloadCancelTokenPtr parent = {});

  // The built-in proxy route: up to 3 attempts 2 s apart for retryable failures.
  QCoro::Task<DownloadResponse> runDownloadTaskWithRetries(QString url,
                                                           const DownloadDeadline& deadline,
                                                           DownloadCancelTokenPtr token,
                                                           QString proxyUrl);

  QCoro::Task<DownloadResponse> downloadWithFallbackRoutes(QString url,
                                                           std::optional<QString> proxyUrl,
                                                           std::uint64_t epoch,
                                                           bool directTried = false,
                                                           Millis total = kTotalBudget);
  QCoro::Task<DownloadResult> downloadDirectFirst(QString url, std::optional<QString> proxyUrl,
                                                  bool directTried = false);
  QCoro::Task<DownloadResult> downloadCandidate(QString url);

  QCoro::Task<DownloadResponse> retryDirectAfterRebuild(QString url, DownloadError cut,
                                                        std::uint64_t epoch,
                                                        const DownloadDeadline& deadline);
  QCoro::Task<DownloadResponse> downloadViaLocalCorePort(
      std::function<QCoro::Task<DownloadResponse>(int)> attempt, DownloadError failure,
      std::optional<int> port, std::function<bool(const DownloadResponse&)> accept);

  bool isDataPathRebuilding() const;
  std::uint64_t currentEpoch() const;
  // Waits for a rebuild in progress (at most 8 s) and gives true; false at once when none.
  QCoro::Task<bool> waitForDataPathStable();
  std::optional<int> localCoreMixedPort() const;

  Clock& clock() const { return *clock_; }
  DownloadBackoff& backoff() const { return *backoff_; }

 private:
  Clock* clock_;
  DownloadBackoff* backoff_;
  DownloadEnvironment env_;
  std::shared_ptr<DownloadWork> work_;
};

// The built-in proxy's host as an address: a literal as it is, a name looked up within `limit`.
// Socket errors: "内置代理地址格式不对", "内置代理地址解析失败: ...", "内置代理地址解析为空".
QCoro::Task<QString> resolveDownloadProxyHost(
    QString host, Clock& clock, Millis limit = SubscriptionDownloader::kProxyResolveLimit);

}  // namespace vusk
