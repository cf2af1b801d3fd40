#pragma once

// Fetching the remote configuration from all its object-storage sources at once: the earliest
// configured source that succeeds wins (a later one after a 2 s grace), one retry pass when
// every source failed, plain or enciphered documents, and the process-wide key-mismatch flag.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "foundation/started_task.h"
#include "panel/panel_domains.h"
#include "panel/simple_http_client.h"

namespace vusk::board {

struct RemoteConfigSourceEntry {
  QString url;
  QString name;
  Millis timeout{10000};
};

enum class RemoteConfigStatus { success, error };

struct RemoteConfigFetchResult {
  bool success = false;
  std::optional<Json> data;
  std::optional<QString> error;
  QString source;
  bool isDecryptError = false;
  RemoteConfigStatus status() const {
    return success ? RemoteConfigStatus::success : RemoteConfigStatus::error;
  }
  static RemoteConfigFetchResult ok(QString source, Json data);
  static RemoteConfigFetchResult failure(QString source, QString error, bool decrypt = false);
  // The stand-in for a missing primary or backup: source "none", error "未配置".
  static RemoteConfigFetchResult placeholder();
};

struct RemoteConfigFetchOutcome {
  RemoteConfigFetchResult primary = RemoteConfigFetchResult::placeholder();
  RemoteConfigFetchResult backup = RemoteConfigFetchResult::placeholder();
};

// Screens show the configuration-failure view while it is true.
class RemoteConfigKeyMismatch : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool value READ value NOTIFY valueChanged)
 public:
  bool value() const { return value_; }
  void set(bool v) {
    if (v == value_) return;
    value_ = v;
    emit valueChanged(v);
  }
 signals:
  void valueChanged(bool value);

 private:
  bool value_ = false;
};
RemoteConfigKeyMismatch& remoteConfigKeyMismatch();
// The same process-wide flag as the pages watch it: raised by the fetch when every source failed
// and the failures show the configuration could not be read, lowered by a fetch that found one.
// The sign-in page rebuilds on each change while it is shown.
inline RemoteConfigKeyMismatch& remoteConfigFailedNotifier() { return remoteConfigKeyMismatch(); }

// Plain JSON is returned trimmed; otherwise Base64 + XOR with the key's UTF-8 bytes. A text that
// opens to no JSON is returned unchanged, so the caller's reading fails as a format error.
QString smartDecrypt(const QString& text, const QString& xorKey);

// The position of the earliest item (in order) that passes `test`; a later item wins once every
// earlier one failed, or 2 s after the first success while earlier ones are still pending.
QCoro::Task<std::optional<size_t>> firstSuccessIndex(
    std::vector<StartedPtr<RemoteConfigFetchResult>> items,
    std::function<bool(const RemoteConfigFetchResult&)> test, Clock& clock,
    Millis grace = Millis(2000));

class RemoteConfigManager {
 public:
  RemoteConfigManager(Clock& clock, std::vector<RemoteConfigSourceEntry> sources, int maxRetries,
                      Millis retryDelay, SimpleHttpClient::ProxyUrlProvider proxyUrl = {},
                      std::function<QString()> xorKey = {},
                      RemoteConfigKeyMismatch* keyMismatch = nullptr);

  // Throws PlainError when no source is configured.
  QCoro::Task<RemoteConfigFetchOutcome> fetchRemoteConfig();
  // Never fails.
  QCoro::Task<RemoteConfigFetchResult> fetchRemoteConfigSource(size_t index);

  const std::vector<RemoteConfigSourceEntry>& sources() const { return sources_; }
  int maxRetries() const { return maxRetries_; }
  // Source reads still running (the losers of a pass run to their end).
  int fetchesInFlight() const { return *inFlight_; }
  Millis retryDelay() const { return retryDelay_; }

 private:
  Clock& clock_;
  std::vector<RemoteConfigSourceEntry> sources_;
  std::vector<std::unique_ptr<SimpleHttpClient>> clients_;
  int maxRetries_;
  Millis retryDelay_;
  std::function<QString()> xorKey_;
  RemoteConfigKeyMismatch* keyMismatch_;
  std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
  Lifetime life_;
};

}  // namespace vusk::board
