#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/windows/registration.h"

namespace vusk::helper {

// The checks a core start request must pass before the core runs with rights. Every check
// returns the canonical value it vouches for or the failure text; none changes anything.

// Exactly one "-d <home>" and one "-f <config>" pair; the home holds `.helper_auth` with the
// current auth key; the configuration lies inside the home. None on success.
std::optional<std::string> validateStartArgs(const std::optional<std::vector<std::string>>& args);

Checked<std::filesystem::path> validateHomeDir(const std::string& home, const std::string& key);
Checked<std::filesystem::path> validateConfigPath(const std::filesystem::path& canonicalHome,
                                                  const std::string& config);

// An absolute path without ".." whose every existing component along the way is no link;
// returns its canonical form. `label` names the path in the texts ("-d", "-f").
Checked<std::filesystem::path> checkPathSafety(const std::string& label, const std::string& path);

// The core must sit directly in the helper's own folder, be a plain file with a UTF-8 path and
// have the allowed digest. Returns the canonical path.
Checked<std::string> verifyCoreExecutable(const std::string& path);

// SHA-256 of a file's bytes as 64 lowercase hexadecimal characters, or the system's error.
Checked<std::string> sha256FileHex(const std::filesystem::path& path);
Checked<std::string> sha256FdHex(int fd);
std::string sha256Hex(std::string_view bytes);

// The digest the core must have. The build fixes it; only builds made with the test option
// (CI, testbed) let the `TOKEN` environment variable replace it.
std::string allowedCoreDigest();
bool coreDigestOverrideAllowed();

// Equal length and equal bytes, compared without stopping at the first difference.
bool constantTimeEquals(std::string_view a, std::string_view b);

// A canonical path's comparison form: the extended-length prefix removed ("\\?\UNC\" becomes
// "\\"), "/" turned into "\", lower-cased by the Unicode case mapping.
std::string stripVerbatimPrefix(std::string_view path);

}  // namespace vusk::helper
