/*
 * Applies configuration patches to the running instance and then to its file on disk, one job at a
 * time through chain_. Target lookups happen inside the job, so a queued patch meets the instance
 * and path current when its turn comes. Exceptions from a job end here, either logged or dropped,
 * and callers see a normal completion.
 */
#include "core/config_patch_chain.h"

#include <QFileInfo>
#include <QStringList>
#include <stdexcept>

#include "core/core_instance.h"
#include "core/handler_support.h"
#include "foundation/logger.h"

namespace vusk {

using namespace handler_support;

QCoro::Task<void> ConfigPatchChain::patchCoreConfig(Json patch) {
  std::function<QCoro::Task<void>()> job = [this, patch]() { return applyConfigPatch(patch); };
  co_await runQueued(std::move(job));
}

QCoro::Task<void> ConfigPatchChain::runQueued(std::function<QCoro::Task<void>()> job) {
  try {
    co_await chain_.run<void>(std::move(job));
  } catch (...) {
  }
}

QCoro::Task<void> ConfigPatchChain::applyConfigPatch(Json patch) {
  if (!patch.is_object() || patch.empty()) co_return;
  QStringList keys;
  for (auto it = patch.begin(); it != patch.end(); ++it) keys << QString::fromStdString(it.key());
  try {
    if (CoreInstance* core = target_.instance()) core->mergeIntoInstanceConfig(patch);
    const QString path = target_.path();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
      auto file = readJsonFile(path);
      // Thrown into the catch below, so a file that does not parse is logged and left as it is.
      if (!file) throw std::runtime_error("running configuration is not JSON");
      if (file->is_object()) {
        // Replaces whole top-level values: {"tun": {"enable": true}} drops the other keys "tun"
        // had in the file.
        for (auto it = patch.begin(); it != patch.end(); ++it) (*file)[it.key()] = it.value();
        if (truthy(patch, "ipv6") && file->contains("dns") && (*file)["dns"].is_object())
          (*file)["dns"]["ipv6"] = true;
        writeRunningConfig(path, *file);
      }
    }
  } catch (...) {
    appLog(QString::fromUtf8("[core] 持久化 ") + keys.join(u',') +
           QString::fromUtf8(" 到盘失败(忽略): ") + errorText(std::current_exception()));
  }
  co_return;
}

}  // namespace vusk
