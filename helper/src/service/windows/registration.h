#pragma once

#include <filesystem>
#include <string>

#include "service/hub/checked.h"

namespace vusk::helper {

// The one client this service serves: its user (SID text, upper case) and its executable
// (the absolute path as configured, not canonicalised).
struct ClientRegistration {
  std::string userSid;
  std::string clientExe;
  bool operator==(const ClientRegistration&) const = default;
};

// The running helper's own executable, canonical; the error text when it cannot be found.
// Tests may place a stand-in (an empty path restores the real one).
Checked<std::filesystem::path> ownExecutablePath();
void setOwnExecutableForTesting(const std::filesystem::path& path);

// A client user SID in the accepted form: longer than 8 characters, "S-1-5-21-" or "S-1-12-1-"
// at the start, only digits, "-" and "S", at least 7 parts. Expects the upper-cased text.
bool isValidClientSid(const std::string& upperSid);

// Reads `--client-exe`/`VUSK_CLIENT_EXE` and `--client-sid`/`VUSK_CLIENT_SID` anew and checks
// them; the first failure's text.
Checked<ClientRegistration> loadClientRegistration();

// The auth key: `AUTH` when set and not blank, else the `--auth-file` contents; trimmed. Empty
// when there is none.
std::string loadHelperAuthKey();

}  // namespace vusk::helper
