#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/registry.h"

namespace vusk::platform {

// Starting a program when the user logs on.
//
// Windows reads two HKCU values named after the program: the command under
// `regkeys::kRun` and, under `regkeys::kStartupApprovedRun`, a 12-byte approval whose first
// byte is odd when the user turned the entry off in the system's start-up list. Those values
// are written on the registry emulation as they are. This desktop starts what the user's
// autostart folder lists, so the same calls also write (or remove) the desktop entry
// "tolvi-vusk.desktop" there; an entry the desktop turned off carries
// "X-GNOME-Autostart-enabled=false" or "Hidden=true".
class LaunchAtLogin {
 public:
  // `command` is what the system runs: the quoted executable, perhaps with arguments. The
  // entry lives in `entryFile`, or, when none is given, in `autostartEntryFile()` resolved
  // at every call.
  LaunchAtLogin(std::string name, std::string command, Registry& reg = ::vusk::platform::registry(),
                std::optional<std::filesystem::path> entryFile = std::nullopt);

  // True when the Run value holds the command, the approval is missing, empty or even, and
  // the desktop entry exists, runs the command and is not turned off. Missing values and a
  // missing entry answer false; any other read error is returned.
  Result<bool> isEnabled() const;
  // Writes the Run value, the approval 0x02 with 11 zero bytes, and an entry that is on.
  Status enable();
  // Removes both values and the entry where they exist.
  Status disable();

  const std::string& name() const { return name_; }
  const std::string& command() const { return command_; }
  Registry& registry() const { return reg_; }
  std::filesystem::path entryFile() const;

 private:
  std::string name_;
  std::string command_;
  Registry& reg_;
  std::optional<std::filesystem::path> entryFile_;
};

inline constexpr const char* kAutostartEntryName = "tolvi-vusk.desktop";
inline constexpr std::size_t kStartupApprovedSize = 12;

// "$XDG_CONFIG_HOME/autostart", else "~/.config/autostart".
std::filesystem::path autostartDir();
std::filesystem::path autostartEntryFile();

// The approval value of an entry the user allows to start: 0x02 and 11 zero bytes.
std::vector<uint8_t> startupApprovedOn();
// Whether an approval value lets the entry start: missing, empty or an even first byte.
bool startupApprovalAllows(const std::optional<std::vector<uint8_t>>& approval);

// The text of the autostart entry for a command; `on` false writes the form the desktop
// leaves when the user turns the entry off.
std::string autostartEntryText(const std::string& name, const std::string& command, bool on);

// What an autostart entry says: the program and arguments it runs, and whether it is on.
struct AutostartEntry {
  std::vector<std::string> exec;
  bool on = true;
};
// Reads an entry; error 2 when the file is missing, 13 when it has no usable Exec key.
Result<AutostartEntry> readAutostartEntry(const std::filesystem::path& file);

// A command line split the way Windows splits one: blanks separate arguments, double quotes
// group them (and are dropped).
std::vector<std::string> splitCommandLine(const std::string& command);

}  // namespace vusk::platform
