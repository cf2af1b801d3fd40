#include "platform/launch_at_login.h"

#include <cstdlib>

#include "platform/desktop_entry.h"
#include "platform/files.h"

namespace vusk::platform {

namespace fs = std::filesystem;

fs::path autostartDir() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config && *config) return fs::path(config) / "autostart";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : "/") / ".config" / "autostart";
}

fs::path autostartEntryFile() { return autostartDir() / kAutostartEntryName; }

std::vector<uint8_t> startupApprovedOn() {
  std::vector<uint8_t> v(kStartupApprovedSize, 0);
  v[0] = 0x02;
  return v;
}

bool startupApprovalAllows(const std::optional<std::vector<uint8_t>>& approval) {
  return !approval || approval->empty() || ((*approval)[0] & 1) == 0;
}

std::vector<std::string> splitCommandLine(const std::string& command) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false;
  bool quoted = false;
  for (char c : command) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(std::move(current));
  return args;
}

std::string autostartEntryText(const std::string& name, const std::string& command, bool on) {
  std::string exec;
  for (const std::string& arg : splitCommandLine(command)) {
    if (!exec.empty()) exec += ' ';
    exec += desktopExecArgument(arg);
  }
  std::string text =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" +
      name + "\nExec=" + exec + "\nTerminal=false\n";
  text +=
      on ? "X-GNOME-Autostart-enabled=true\n" : "X-GNOME-Autostart-enabled=false\nHidden=true\n";
  return text;
}

Result<AutostartEntry> readAutostartEntry(const fs::path& file) {
  Status error;
  const std::optional<std::string> text = readWholeFile(file, &error);
  if (!text) return error;
  const auto keys = desktopEntryKeys(*text);
  const auto exec = keys.find("Exec");
  if (exec == keys.end())
    return Status::error(win32::kInvalidData, "autostart entry " + file.string() + " has no Exec");
  std::optional<std::vector<std::string>> args = parseDesktopExec(exec->second);
  if (!args || args->empty())
    return Status::error(win32::kInvalidData,
                         "autostart entry " + file.string() + " has an unreadable Exec");
  AutostartEntry entry;
  entry.exec = std::move(*args);
  const auto hidden = keys.find("Hidden");
  const auto gnome = keys.find("X-GNOME-Autostart-enabled");
  entry.on = !(hidden != keys.end() && hidden->second == "true") &&
             !(gnome != keys.end() && gnome->second == "false");
  return entry;
}

LaunchAtLogin::LaunchAtLogin(std::string name, std::string command, Registry& reg,
                             std::optional<fs::path> entryFile)
    : name_(std::move(name)),
      command_(std::move(command)),
      reg_(reg),
      entryFile_(std::move(entryFile)) {}

fs::path LaunchAtLogin::entryFile() const {
  return entryFile_ ? *entryFile_ : autostartEntryFile();
}

Result<bool> LaunchAtLogin::isEnabled() const {
  const Result<std::string> run = reg_.getString(RegHive::CurrentUser, regkeys::kRun, name_);
  if (!run) {
    if (run.code() == win32::kFileNotFound) return false;
    return run.status;
  }
  if (*run.value != command_) return false;

  Result<std::vector<uint8_t>> approval =
      reg_.getBinary(RegHive::CurrentUser, regkeys::kStartupApprovedRun, name_);
  std::optional<std::vector<uint8_t>> approvalBytes;
  if (approval)
    approvalBytes = std::move(*approval.value);
  else if (approval.code() != win32::kFileNotFound)
    return approval.status;
  if (!startupApprovalAllows(approvalBytes)) return false;

  const Result<AutostartEntry> entry = readAutostartEntry(entryFile());
  if (!entry) {
    // A missing or unreadable entry is one to write again.
    if (entry.code() == win32::kFileNotFound || entry.code() == win32::kPathNotFound ||
        entry.code() == win32::kInvalidData)
      return false;
    return entry.status;
  }
  return entry.value->on && entry.value->exec == splitCommandLine(command_);
}

Status LaunchAtLogin::enable() {
  if (Status s = reg_.setString(RegHive::CurrentUser, regkeys::kRun, name_, command_); !s) return s;
  if (Status s = reg_.setBinary(RegHive::CurrentUser, regkeys::kStartupApprovedRun, name_,
                                startupApprovedOn());
      !s)
    return s;
  const fs::path file = entryFile();
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  if (ec) return Status::fromErrno(ec.value(), "autostart folder " + file.parent_path().string());
  return writeFileAtomically(file, autostartEntryText(name_, command_, true), 0644);
}

Status LaunchAtLogin::disable() {
  for (const char* key : {regkeys::kRun, regkeys::kStartupApprovedRun}) {
    const Status s = reg_.deleteValue(RegHive::CurrentUser, key, name_);
    if (!s && s.code != win32::kFileNotFound) return s;
  }
  const fs::path file = entryFile();
  std::error_code ec;
  if (!fs::remove(file, ec) && ec && ec != std::errc::no_such_file_or_directory)
    return Status::fromErrno(ec.value(), "autostart entry " + file.string());
  return Status::success();
}

}  // namespace vusk::platform
