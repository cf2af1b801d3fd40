/*
 * Reads and writes the whole settings document, with or without a cipher for its protected values,
 * and answers small questions about profiles and versions.
 */
#include "models/config.h"

namespace vusk {

const Profile* Config::currentProfile() const {
  if (!currentProfileId) return nullptr;
  // A missing id, or one that matches no profile, gives null, and the first match wins. The
  // pointer refers into profiles, so adding or removing profiles can invalidate it.
  for (const auto& p : profiles)
    if (p.id == *currentProfileId) return &p;
  return nullptr;
}

const Config& defaultConfig() {
  // Built on the first call and shared from then on.
  static const Config kDefault{};
  return kDefault;
}

Config configFromJson(const Json& json, const JsonOptions& options) {
  return fromJson<Config>(json, options);
}

Json configToJson(const Config& config, const JsonOptions& options) {
  return toJson(config, options);
}

Config configFromStoredJson(const Json& json) {
  // The local keeps the protection alive while the options carry just a raw pointer to it, so do
  // not fold the two lines into one.
  const auto protection = storedValueProtection();
  return configFromJson(json, JsonOptions{.cipher = protection.get()});
}

Json configToStoredJson(const Config& config) {
  const auto protection = storedValueProtection();
  return configToJson(config, JsonOptions{.cipher = protection.get()});
}

bool isOtherKnownVersion(const std::optional<std::string>& stored, const std::string& running) {
  // The versions are compared for equality, not order: stored 1.3.0 against running 1.2.0 is true
  // as well.
  if (running.empty() || running == "0.0.0") return false;
  // A stored placeholder version is no known version either.
  return stored && !stored->empty() && *stored != "0.0.0" && *stored != running;
}

PackageInfo placeholderPackageInfo() {
  return PackageInfo{.appName = "Vusk",
                     .packageName = "",
                     .version = "0.0.0",
                     .buildNumber = "0",
                     .buildSignature = ""};
}

}  // namespace vusk
