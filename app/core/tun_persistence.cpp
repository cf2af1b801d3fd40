#include "core/tun_persistence.h"

#include <QFileInfo>
#include <functional>
#include <stdexcept>

#include "core/controller_client.h"
#include "core/core_instance.h"
#include "core/handler_support.h"
#include "foundation/logger.h"

namespace vusk {

using namespace handler_support;

void TunPersistence::takeConfigBlock(const Json& config) {
  const auto tun = config.find("tun");
  block_ = (tun != config.end() && tun->is_object()) ? toQJson(*tun) : QJsonObject();
}

void TunPersistence::takeWrittenBlock(const Json& tun) {
  if (tun.is_object()) block_ = toQJson(tun);
}

void TunPersistence::overlay(const Json& tun) {
  for (auto it = tun.begin(); it != tun.end(); ++it)
    block_.insert(QString::fromStdString(it.key()), toQJson(oneKeyJson("v", it.value()))["v"]);
  block_.remove(QStringLiteral("dns-mode"));
}

QJsonObject TunPersistence::tunBlockWithEnable(bool enable) const {
  QJsonObject t = block_;
  t.insert(QStringLiteral("enable"), enable);
  return t;
}

QCoro::Task<void> TunPersistence::persistTunEnabled(bool enable) {
  std::function<QCoro::Task<void>()> job = [this, enable]() { return persistTunFlag(enable); };
  co_await chain_.runQueued(std::move(job));
}

QCoro::Task<std::optional<QString>> TunPersistence::switchRunningTunOff(ControllerClient* client) {
  std::optional<QString> failed;
  const LifeWatch life = life_.watch();
  try {
    co_await client->patchConfigs(oneKey(QStringLiteral("tun"), tunBlockWithEnable(false)));
    if (!life) co_return failed;
    co_await persistTunEnabled(false);
  } catch (...) {
    failed = errorText(std::current_exception());
  }
  co_return failed;
}

QCoro::Task<void> TunPersistence::persistTunFlag(bool enable) {
  CoreInstance* core = chain_.target().instance();
  if (core) core->setTunEnabled(enable);
  try {
    const QString path = chain_.target().path();
    if (!path.isEmpty() && QFileInfo::exists(path)) {
      auto file = readJsonFile(path);
      if (!file) throw std::runtime_error("running configuration is not JSON");
      if (file->is_object()) {
        QJsonObject merged = ((*file).contains("tun") && (*file)["tun"].is_object())
                                 ? toQJson((*file)["tun"])
                                 : QJsonObject();
        for (auto it = block_.begin(); it != block_.end(); ++it)
          merged.insert(it.key(), it.value());
        merged.insert(QStringLiteral("enable"), enable);
        const Json tun = fromQJson(merged);
        (*file)["tun"] = tun;
        if (core) core->mergeIntoInstanceConfig(oneKeyJson("tun", tun));
        writeRunningConfig(path, *file);
      }
    }
  } catch (...) {
    appLog(QString::fromUtf8("[TUN] 持久化 tun.enable=") +
           (enable ? QStringLiteral("true") : QStringLiteral("false")) +
           QString::fromUtf8(" 到盘失败(忽略): ") + errorText(std::current_exception()));
  }
  co_return;
}

}  // namespace vusk
