/*
 * Hands each log record to the sink the application installed, redacting the message first when
 * that switch is on. The four level functions differ only in the level number they pass to one
 * shared routine. Switch and sink are process-wide and may be changed while another thread is
 * logging.
 */
#include "panel/sdk_log.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "foundation/redaction.h"

namespace vusk::board {

namespace {
std::atomic<bool> gRedact{false};
std::mutex gSinkMutex;
std::shared_ptr<const SdkLogSink> gSink;

void sdkLog(int level, const QString& message, const std::optional<QString>& error,
            const std::optional<QString>& stack) {
  std::shared_ptr<const SdkLogSink> sink;
  {
    // Only the copy of the pointer is made under the mutex. The sink runs after it is released, so
    // a sink that logs or installs another sink does not deadlock, and a replaced sink lives until
    // its running call returns.
    std::lock_guard lock(gSinkMutex);
    sink = gSink;
  }
  if (!sink || !*sink) return;
  (*sink)(level, gRedact ? redactSensitiveText(message) : message, error, stack);
}
}  // namespace

void installSdkLogRedaction(bool enabled) { gRedact = enabled; }

void installSdkLogSink(SdkLogSink sink) {
  std::lock_guard lock(gSinkMutex);
  gSink = sink ? std::make_shared<const SdkLogSink>(std::move(sink)) : nullptr;
}

bool sdkLogRedactionInstalled() { return gRedact; }

void sdkLogDebug(const QString& m, const std::optional<QString>& e,
                 const std::optional<QString>& s) {
  sdkLog(kSdkLevelDebug, m, e, s);
}
void sdkLogInfo(const QString& m, const std::optional<QString>& e,
                const std::optional<QString>& s) {
  sdkLog(kSdkLevelInfo, m, e, s);
}
void sdkLogWarning(const QString& m, const std::optional<QString>& e,
                   const std::optional<QString>& s) {
  sdkLog(kSdkLevelWarning, m, e, s);
}
void sdkLogError(const QString& m, const std::optional<QString>& e,
                 const std::optional<QString>& s) {
  sdkLog(kSdkLevelError, m, e, s);
}

}  // namespace vusk::board
