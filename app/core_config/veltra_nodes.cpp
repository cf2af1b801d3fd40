#include "core_config/veltra_nodes.h"

#include <exception>
#include <system_error>
#include <utility>

#include "core_config/one_shot.h"
#include "core_config/proxy_chain.h"
#include "core_config/yaml_reader.h"
#include "foundation/clock.h"
#include "platform/credential_store.h"
#include "platform/files.h"

namespace vusk {

namespace fs = std::filesystem;

bool hasVeltraProfile(const ConfigValue& config) {
  const bool key = cfg::isNonEmptyText(cfg::get(config, "veltra-device-key")) ||
                   cfg::isNonEmptyText(cfg::get(config, "veltra-device-key-file"));
  return key && cfg::isNonEmptyText(cfg::get(config, "veltra-profile-url"));
}

bool hasOnlyApiProxyNodes(const ConfigValue& config) {
  if (hasVeltraProfile(config)) return false;
  const ConfigValue* providers = cfg::get(config, "proxy-providers");
  if (cfg::isMap(providers) && !providers->empty()) return false;
  const ConfigValue* proxies = cfg::get(config, "proxies");
  if (!cfg::isList(proxies) || proxies->empty()) return false;
  for (const auto& p : *proxies) {
    if (!p.is_object()) return false;
    auto name = cfg::entryName(p);
    if (!name || !isHiddenApiName(*name)) return false;
  }
  return true;
}

bool stripVeltraProfileKeys(ConfigValue& config) {
  for (auto key : kVeltraProfileKeys) cfg::erase(config, key);
  return false;
}

void removeDeviceKeyFiles(const fs::path& dir) {
  std::error_code ec;
  fs::remove(dir / kVeltraKeyFileName, ec);
  fs::remove(dir / kVeltraKeyTmpName, ec);
}

bool writeDeviceKeyFile(const fs::path& dir, const std::string& key, bool dirPrivate) {
  const fs::path p = dir / kVeltraKeyFileName;
  if (dirPrivate) {
    if (auto existing = platform::readWholeFile(p); existing && cfg::trim(*existing) == key)
      return true;
  }
  std::error_code ec;
  fs::remove(dir / kVeltraKeyTmpName, ec);
  // The key goes to a fresh file created exclusively with owner-only access, is flushed and
  // renamed into place: nobody else can open it while it is written, and no reader sees half.
  platform::Status st = platform::writeFileAtomically(p, key, 0600);
  return st.ok();
}

ConfigValue moveVeltraDeviceKeyToFile(ConfigValue config, const fs::path& dir, bool dirPrivate,
                                      const LineLog& log) {
  const ConfigValue* key = cfg::get(config, "veltra-device-key");
  if (cfg::isNonEmptyText(key)) {
    if (writeDeviceKeyFile(dir, key->get<std::string>(), dirPrivate)) {
      cfg::erase(config, "veltra-device-key");
      config["veltra-device-key-file"] = kVeltraKeyFileName;
      return config;
    }
    if (log) log("[veltra] 设备私钥文件写不进去,这次照旧写在运行配置里");
    return config;
  }
  removeDeviceKeyFiles(dir);
  return config;
}

// --- the identity store ---

VeltraDeviceStore::VeltraDeviceStore(platform::CredentialStore& secure, fs::path dataDir,
                                     KeyProvider profileKey, Clock& clock, LineLog log)
    : secure_(secure),
      dataDir_(std::move(dataDir)),
      profileKey_(std::move(profileKey)),
      clock_(clock),
      log_(std::move(log)) {}

QCoro::Task<void> VeltraDeviceStore::waitTurn() {
  if (!busy_) {
    busy_ = true;
    co_return;
  }
  OneShot<bool> turn;
  queue_.push_back([turn] { turn.set(true); });
  co_await turn;
}

void VeltraDeviceStore::endTurn() {
  if (queue_.empty()) {
    busy_ = false;
    return;
  }
  auto next = std::move(queue_.front());
  queue_.erase(queue_.begin());
  next();  // the turn passes on directly; busy_ stays set
}

QCoro::Task<std::optional<ConfigValue>> VeltraDeviceStore::readVeltraDevicesFile() {
  try {
    const fs::path file = fallbackFile();
    std::error_code ec;
    if (!fs::exists(file, ec)) co_return std::nullopt;
    auto bytes = platform::readWholeFile(file);
    if (!bytes) co_return std::nullopt;
    const std::string key = co_await profileKey_();
    auto plain = openProfileBlob(*bytes, key);
    if (!plain) co_return std::nullopt;
    ConfigValue doc = ConfigValue::parse(*plain, nullptr, false);
    if (!doc.is_object()) co_return std::nullopt;
    co_return doc;
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

QCoro::Task<bool> VeltraDeviceStore::writeVeltraDevicesFile(std::string text) {
  try {
    const std::string key = co_await profileKey_();
    std::error_code ec;
    fs::create_directories(dataDir_, ec);
    co_return platform::writeFileAtomically(fallbackFile(), sealProfileBlob(text, key), 0600).ok();
  } catch (const std::exception&) {
    co_return false;
  }
}

QCoro::Task<std::optional<ConfigValue>> VeltraDeviceStore::loadVeltraDevices() {
  if (cached_)
    co_return std::optional<ConfigValue>(cached_);  // a copy: co_return of a member may move it
  const std::string entry(kVeltraStoreEntry);
  platform::CredentialResult err;
  err.ok = true;
  std::optional<std::string> value = secure_.read(entry, &err);
  bool failed = !err.ok;
  if (failed) {
    co_await clock_.sleep(Millis(300));
    err = platform::CredentialResult{};
    value = secure_.read(entry, &err);
    failed = !err.ok;
  }
  bool corrupt = false;
  if (!failed && value && !value->empty()) {
    ConfigValue doc = ConfigValue::parse(*value, nullptr, false);
    if (doc.is_object()) {
      cached_ = doc;
      co_return std::optional<ConfigValue>(cached_);  // a copy: co_return of a member may move it
    }
    corrupt = true;
  }
  std::optional<ConfigValue> fromFile = co_await readVeltraDevicesFile();
  if (!fromFile) {
    if (corrupt) {
      if (log_) log_("[veltra] 安全存储里的设备身份读出来是坏的,这次不用 / 不生成");
      co_return std::nullopt;
    }
    if (failed) {
      useFile_ = true;
      if (log_) log_("[veltra] 安全存储不可用,设备身份改存加密文件");
    }
    cached_ = ConfigValue::object({{"current", nullptr}, {"devices", ConfigValue::object()}});
    co_return std::optional<ConfigValue>(cached_);  // a copy: co_return of a member may move it
  }
  if (failed) useFile_ = true;
  cached_ = *fromFile;
  co_return std::optional<ConfigValue>(cached_);  // a copy: co_return of a member may move it
}

QCoro::Task<bool> VeltraDeviceStore::saveVeltraDevices(ConfigValue document) {
  const std::string text = document.dump();
  if (!useFile_) {
    platform::CredentialResult r = secure_.write(std::string(kVeltraStoreEntry), text);
    if (r.ok) {
      cached_ = document;
      std::error_code ec;
      fs::remove(fallbackFile(), ec);
      co_return true;
    }
  }
  const bool written = co_await writeVeltraDevicesFile(text);
  if (written) {
    cached_ = document;
    co_return true;
  }
  if (log_) log_("[veltra] 设备密钥存不下来,这次不注册");
  co_return false;
}

namespace {
// The document to save without the current device and the ticket, or none when it has neither.
std::optional<ConfigValue> withoutCurrentDevice(const std::optional<ConfigValue>& doc) {
  if (!doc || !doc->is_object()) return std::nullopt;
  const bool hasTicket = doc->contains("ticket");
  const bool hasCurrent = !cfg::isNone(cfg::get(*doc, "current"));
  if (!hasTicket && !hasCurrent) return std::nullopt;
  ConfigValue copy = *doc;
  copy["current"] = nullptr;
  copy.erase("ticket");
  return copy;
}
}  // namespace

// The awaits stay outside conditions and nested scopes (GCC 12 mis-handles some of those).
QCoro::Task<void> VeltraDeviceStore::clearCurrentDevice() {
  co_await waitTurn();
  std::optional<ConfigValue> doc = co_await loadVeltraDevices();
  std::optional<ConfigValue> next = withoutCurrentDevice(doc);
  bool saved = true;
  if (next) saved = co_await saveVeltraDevices(std::move(*next));
  (void)saved;
  endTurn();
}

}  // namespace vusk
