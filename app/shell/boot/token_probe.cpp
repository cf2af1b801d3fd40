/*
 * Finds out whether a panel token is stored without letting a stuck secure storage hold up the
 * start. The blocking read runs on a detached thread and answers through a future; the probe waits
 * within a limit, tries once more after a pause, then turns to the preferences.
 */
#include "shell/boot/token_probe.h"

#include <QFuture>
#include <QPromise>
#include <stdexcept>
#include <thread>

#include <qcoro/qcorofuture.h>

#include "foundation/started_task.h"
#include "panel/token_manager.h"
#include "platform/credential_store.h"

namespace vusk::shell {

namespace {

// The value within the limit; throws when the read failed or took too long.
QCoro::Task<std::optional<QString>> readWithin(const TokenProbeOptions& o, const QString& key) {
  auto started = startTask<std::optional<QString>>(o.read(key));
  const bool done = co_await waitWithin<std::optional<QString>>(started, *o.clock, o.limit);
  // The overrunning read is given up, not stopped; its thread runs on.
  if (!done) throw std::runtime_error("secure storage read timed out");
  co_return co_await resultOf<std::optional<QString>>(started);
}

}  // namespace

SecureStorageRead threadedSecureStorageRead(std::shared_ptr<platform::CredentialStore> store) {
  return [store](QString key) -> QCoro::Task<std::optional<QString>> {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    // The thread holds the store: a read given up on may end after its caller and owner.
    std::thread([promise, store, k = key.toStdString()] {
      platform::CredentialResult error;
      // Preset, so a missing value with no reported error means "no token" rather than a failure.
      error.ok = true;
      std::optional<std::string> value = store->read(k, &error);
      if (!error.ok) {
        promise->setException(std::make_exception_ptr(std::runtime_error(
            "secure storage read failed (" + std::to_string(error.code) + "): " + error.message)));
      } else {
        promise->addResult(value ? std::optional<QString>(QString::fromStdString(*value))
                                 : std::optional<QString>());
      }
      promise->finish();
    }).detach();
    co_return co_await future;
  };
}

QCoro::Task<bool> probeStoredToken(TokenProbeOptions options) {
  if (!options.clock) options.clock = &systemClock();
  const QString key = QString::fromLatin1(board::kTokenKey);
  std::optional<QString> token;
  bool failed = false;
  try {
    token = co_await readWithin(options, key);
  } catch (...) {
    failed = true;
  }
  // Only a failed read is retried, not one that found nothing. The retry stands outside the
  // handler because co_await is not allowed inside a catch block.
  if (failed) {
    co_await options.clock->sleep(options.retryDelay);
    try {
      token = co_await readWithin(options, key);
    } catch (...) {
      token.reset();
    }
  }
  // An empty token still counts as a value here: the copy is skipped and the answer is false.
  if (!token && options.prefs) {
    try {
      const std::optional<QString> copy = options.prefs->getString(key);
      if (copy && copy->startsWith(QLatin1String("obf:"))) token = copy;
    } catch (...) {
    }
  }
  co_return token && !token->isEmpty();
}

}  // namespace vusk::shell
