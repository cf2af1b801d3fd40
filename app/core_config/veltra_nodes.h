#pragma once

// Device-bound ("veltra") node profiles: the core can fetch a device's nodes itself from keys in
// its configuration. The client keeps the tests for such a profile, the move of an inline device
// key into a private key file beside the running configuration, and its store of device
// identities (secure storage, else an enciphered file in the app data folder).

#include <QString>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "core_config/config_value.h"

namespace vusk {

class Clock;
namespace platform {
class CredentialStore;
}

inline constexpr std::array<std::string_view, 6> kVeltraProfileKeys = {
    "veltra-profile",    "veltra-profile-url",     "veltra-profile-interval",
    "veltra-device-key", "veltra-device-key-file", "veltra-device-id"};
inline constexpr std::string_view kVeltraKeyFileName = "veltra-device.key";
inline constexpr std::string_view kVeltraKeyTmpName = "veltra-device.key.tmp";
inline constexpr std::string_view kVeltraStoreEntry = "vusk_veltra_devices_v1";
inline constexpr std::string_view kVeltraStoreFileName = ".vusk_veltra_v1";

bool hasVeltraProfile(const ConfigValue& config);
bool hasOnlyApiProxyNodes(const ConfigValue& config);
// Removes the six device-bound keys; gives false (the step never asks for more).
bool stripVeltraProfileKeys(ConfigValue& config);

// With an inline key: written to "<dir>/veltra-device.key" (0600, created exclusively, flushed,
// renamed into place) and the map given back names the file instead; on failure the key stays
// inline.
// Without one: leftover key files are deleted and the map is given back unchanged.
// `dirPrivate`: whether the folder is restricted to its owner (the check that lets an
// identical existing file stand).
ConfigValue moveVeltraDeviceKeyToFile(ConfigValue config, const std::filesystem::path& dir,
                                      bool dirPrivate = true, const LineLog& log = appLogSink());
bool writeDeviceKeyFile(const std::filesystem::path& dir, const std::string& key, bool dirPrivate);
void removeDeviceKeyFiles(const std::filesystem::path& dir);

// The device identity store: {"current": entry or null, "devices": {...}, ["ticket"]}.
class VeltraDeviceStore {
 public:
  using KeyProvider = std::function<QCoro::Task<std::string>()>;
  VeltraDeviceStore(platform::CredentialStore& secure, std::filesystem::path dataDir,
                    KeyProvider profileKey, Clock& clock, LineLog log = appLogSink());

  QCoro::Task<std::optional<ConfigValue>> loadVeltraDevices();
  QCoro::Task<bool> saveVeltraDevices(ConfigValue document);
  // The sign-out's clean-up: "current" null and no "ticket", the devices kept. Runs after the
  // store's earlier operations have finished.
  QCoro::Task<void> clearCurrentDevice();

  bool usesFile() const { return useFile_; }
  std::filesystem::path fallbackFile() const { return dataDir_ / kVeltraStoreFileName; }

 private:
  QCoro::Task<std::optional<ConfigValue>> readVeltraDevicesFile();
  QCoro::Task<bool> writeVeltraDevicesFile(std::string text);
  QCoro::Task<void> waitTurn();
  void endTurn();

  platform::CredentialStore& secure_;
  std::filesystem::path dataDir_;
  KeyProvider profileKey_;
  Clock& clock_;
  LineLog log_;
  std::optional<ConfigValue> cached_;
  bool useFile_ = false;
  bool busy_ = false;
  std::vector<std::function<void()>> queue_;
};

}  // namespace vusk
