#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/file_security.h"
#include "service/windows/registration.h"

namespace vusk::helper {

// Nothing on success, else the failure text.
using Failure = std::optional<std::string>;

// The service's run folder: <program data>/<service name>/run. The program-data folder comes
// from the platform layer, never from the environment. "no valid --service-name" when the
// name is absent, blank or holds "\", "/", ":" or ".". Creates nothing.
Checked<std::filesystem::path> helperRunDirectory();

// Checks that the run folder's parent (the data folder; created secured when missing) is a
// plain folder owned by the service account, then creates or re-secures the run folder and
// its "providers" subfolder. Nothing below the data folder is touched when the check fails.
Failure prepareRunDirectory(const std::filesystem::path& runDir);

// Creates or re-secures one folder for the service account only.
Failure ensureSecureDirectory(const std::filesystem::path& dir);

// The owner and allow entries of a path (not following a link at its end) or an open file.
Checked<platform::FileSecurity> readFileSecurity(const std::filesystem::path& path);
Checked<platform::FileSecurity> readFileSecurity(int fd);

// True when `sid` owns the file, or when a non-inherit-only allow entry grants it full access
// and no entry of another type stands anywhere in the (non-inherit-only) list. SIDs compare
// ignoring ASCII case.
bool isOwnerOrFullAccess(const platform::FileSecurity& security, const std::string& sid);

// Reads a regular file (a link at the end is not followed) that the user owns or fully
// controls, of at most `limit` bytes.
Checked<std::string> readOwnedFile(const std::filesystem::path& path, const std::string& userSid,
                                   std::uint64_t limit);

// The same checks as readOwnedFile, then streams the bytes into `target` atomically (through
// the same temporary file as writeRunFileAtomically) without holding them in memory. A failed
// copy leaves neither a temporary file nor a changed target.
Failure copyOwnedFile(const std::filesystem::path& source, const std::string& userSid,
                      std::uint64_t limit, const std::filesystem::path& target);

// Writes through "<target stem>.tmp" in the same folder, flushed, then renamed over the target.
Failure writeRunFileAtomically(const std::filesystem::path& target, const std::string& bytes);

// The temporary file writeRunFileAtomically uses for `target`.
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

}  // namespace vusk::helper
