#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "service/windows/registration.h"

namespace vusk::helper {

inline constexpr std::array<const char*, 5> coreDataFileNames = {
    "geoip.metadb", "ASN.mmdb", "GeoSite.dat", "GeoIP.dat", "Model.bin"};

inline constexpr std::array<const char*, 9> kConfinedRemovedKeys = {
    "external-controller-unix", "external-controller-pipe", "external-controller-tls",
    "external-controller-cors", "external-doh-server",      "external-ui",
    "external-ui-url",          "external-ui-name",         "iptables"};

inline constexpr std::uint64_t kConfigReadLimitBytes = 32ull * 1024 * 1024;
inline constexpr std::uint64_t kProviderReadLimitBytes = 32ull * 1024 * 1024;
inline constexpr std::uint64_t kDeviceKeyReadLimitBytes = 4096;
inline constexpr std::uint64_t kCoreDataReadLimitBytes = 256ull * 1024 * 1024;

// Rewrites the client's configuration (`config`, inside `home`, both canonical) into
// `runDir`/config.json with what a core running with rights must not have taken out, copies the
// files it needs into the run folder, and answers the core's arguments: "-d", runDir, "-f",
// runDir/config.json.
Checked<std::vector<std::string>> confineCoreConfig(const std::filesystem::path& home,
                                                    const std::filesystem::path& config,
                                                    const std::filesystem::path& runDir,
                                                    bool quickCrash);

// The provider file name for an entry: kind "-" and the first 8 bytes of
// SHA-256(name "\0" url) in lowercase hexadecimal.
std::string providerFileName(const std::string& kind, const std::string& name,
                             const std::string& url);

// Whether a "veltra-device-key-file" value is a plain "*.key" name for the data folder.
bool isPlainKeyFileName(const std::string& name);

// Copies the core's data files from the home when newer, of another size, or when forced.
// Failures are silent.
void copyCoreDataFiles(const std::filesystem::path& home, const std::filesystem::path& runDir,
                       const std::string& userSid, bool force);

// Deletes the "*.key" files directly in `dir` (not links, not folders). Silent.
void deleteKeyFiles(const std::filesystem::path& dir);

// Empties the run folder except the core data files, "rules" and the rule providers' files.
void purgeRunDirectory(const std::filesystem::path& dir);

}  // namespace vusk::helper
