#include "platform/desktop_proxy.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/process.h"

namespace vusk::platform {

namespace fs = std::filesystem;

namespace {

// Where each backend keeps what it found before its first change.
constexpr const char* kStateKey = "Software\\VuskPlatform\\DesktopProxy";
constexpr auto kToolLimit = std::chrono::seconds(5);
constexpr const char* kKdeGroup = "Proxy Settings";

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A text in the settings tool's quoted form.
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

std::vector<std::string> cleanBypass(const std::vector<std::string>& bypass) {
  std::vector<std::string> out;
  for (const auto& b : bypass)
    if (!b.empty() && b.find_first_of(";,\r\n") == std::string::npos) out.push_back(b);
  return out;
}

}  // namespace

DesktopKind desktopKindFor(const std::string& xdgCurrentDesktop) {
  static const std::vector<std::string> gnomeFamily = {
      "gnome",    "gnome-classic", "gnome-flashback", "unity",    "x-cinnamon",
      "cinnamon", "budgie",        "budgie-desktop",  "pantheon", "mate"};
  std::stringstream names(xdgCurrentDesktop);
  std::string name;
  while (std::getline(names, name, ':')) {
    name = lower(trimmed(name));
    if (name == "kde") return DesktopKind::Kde;
    if (std::find(gnomeFamily.begin(), gnomeFamily.end(), name) != gnomeFamily.end())
      return DesktopKind::Gnome;
  }
  return DesktopKind::None;
}

// ---------------------------------------------------------------------------- keyed

bool KeyedDesktopProxy::apply(int port, const std::vector<std::string>& bypass) {
  const Values ours = wanted(port, bypass);
  nlohmann::json state;
  if (auto kept = reg_->getString(RegHive::CurrentUser, kStateKey, name()); kept.ok())
    state = nlohmann::json::parse(*kept, nullptr, false);
  // Applied before and not released (a new port, or a crash in between): what was found
  // before that first change is still the thing to put back.
  if (!state.is_object() || !state.contains("saved") || !state["saved"].is_array()) {
    nlohmann::json saved = nlohmann::json::array();
    for (const auto& key : keys()) {
      bool ok = true;
      auto value = read(key, ok);
      if (!ok) {
        logLine("[sysproxy] " + name() + ": " + key +
                " could not be read; the desktop is left as it is");
        return false;
      }
      saved.push_back({key, value ? nlohmann::json(*value) : nlohmann::json(nullptr)});
    }
    state = {{"saved", saved}};
  }
  state["ours"] = nlohmann::json::array();
  for (const auto& [k, v] : ours) state["ours"].push_back({k, v});
  if (!reg_->setString(RegHive::CurrentUser, kStateKey, name(), state.dump())) {
    logLine("[sysproxy] " + name() + ": the earlier settings could not be kept; nothing changed");
    return false;
  }
  for (const auto& [key, value] : ours) {
    if (write(key, value)) continue;
    logLine("[sysproxy] " + name() + ": " + key +
            " could not be set; the earlier settings go back");
    putBackKept(true);
    return false;
  }
  announce();
  return true;
}

bool KeyedDesktopProxy::release() { return putBackKept(false); }

bool KeyedDesktopProxy::putBackKept(bool evenIfChanged) {
  auto kept = reg_->getString(RegHive::CurrentUser, kStateKey, name());
  if (!kept.ok()) return true;
  const nlohmann::json state = nlohmann::json::parse(*kept, nullptr, false);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  Values ours;
  if (state.is_object() && state.contains("saved") && state["saved"].is_array() &&
      state.contains("ours") && state["ours"].is_array()) {
    for (const auto& e : state["saved"])
      if (e.is_array() && e.size() == 2 && e[0].is_string())
        saved.emplace_back(e[0].get<std::string>(), e[1].is_string()
                                                        ? std::optional(e[1].get<std::string>())
                                                        : std::nullopt);
    for (const auto& e : state["ours"])
      if (e.is_array() && e.size() == 2 && e[0].is_string() && e[1].is_string())
        ours.emplace_back(e[0].get<std::string>(), e[1].get<std::string>());
  }
  bool ok = true;
  if (evenIfChanged || (!ours.empty() && stillOurs(ours))) {
    ok = putBack(saved);
    announce();
  } else {
    logLine("[sysproxy] " + name() + ": the desktop proxy was changed since; it is left as it is");
  }
  reg_->deleteValue(RegHive::CurrentUser, kStateKey, name());
  return ok;
}

bool KeyedDesktopProxy::stillOurs(const Values& ours) const {
  for (const auto& [key, value] : ours) {
    if (key == bypassKey()) continue;
    bool ok = true;
    const auto now = read(key, ok);
    if (!ok || now != value) return false;
  }
  return true;
}

bool KeyedDesktopProxy::putBack(
    const std::vector<std::pair<std::string, std::optional<std::string>>>& saved) {
  bool ok = true;
  // The switch (written last by apply) goes back first, so no half-restored proxy is in force.
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    const bool done = it->second ? write(it->first, *it->second) : erase(it->first);
    if (!done) {
      logLine("[sysproxy] " + name() + ": " + it->first + " could not be put back");
      ok = false;
    }
  }
  return ok;
}

// ---------------------------------------------------------------------------- GNOME

std::vector<std::string> GnomeDesktopProxy::keys() const {
  std::vector<std::string> k;
  for (const char* scheme : {"http", "https", "ftp", "socks"}) {
    k.push_back(std::string("org.gnome.system.proxy.") + scheme + " host");
    k.push_back(std::string("org.gnome.system.proxy.") + scheme + " port");
  }
  k.push_back("org.gnome.system.proxy ignore-hosts");
  k.push_back("org.gnome.system.proxy mode");
  return k;
}

KeyedDesktopProxy::Values GnomeDesktopProxy::wanted(int port,
                                                    const std::vector<std::string>& bypass) const {
  Values v;
  for (const char* scheme : {"http", "https", "ftp", "socks"}) {
    v.emplace_back(std::string("org.gnome.system.proxy.") + scheme + " host", quoted("127.0.0.1"));
    v.emplace_back(std::string("org.gnome.system.proxy.") + scheme + " port", std::to_string(port));
  }
  std::string hosts;
  for (const auto& b : cleanBypass(bypass)) hosts += (hosts.empty() ? "" : ", ") + quoted(b);
  v.emplace_back("org.gnome.system.proxy ignore-hosts",
                 hosts.empty() ? "@as []" : "[" + hosts + "]");
  v.emplace_back("org.gnome.system.proxy mode", quoted("manual"));
  return v;
}

namespace {
std::pair<std::string, std::string> schemaAndKey(const std::string& key) {
  const auto space = key.find(' ');
  return {key.substr(0, space), key.substr(space + 1)};
}
}  // namespace

std::optional<std::string> GnomeDesktopProxy::read(const std::string& key, bool& ok) const {
  const auto [schema, name] = schemaAndKey(key);
  auto ran = runCommand(tool_, {"get", schema, name}, kToolLimit);
  ok = ran.ok() && ran->exitCode == 0 && !ran->timedOut;
  if (!ok) return std::nullopt;
  return trimmed(ran->standardOutput);
}

bool GnomeDesktopProxy::write(const std::string& key, const std::string& value) {
  const auto [schema, name] = schemaAndKey(key);
  auto ran = runCommand(tool_, {"set", schema, name, value}, kToolLimit);
  return ran.ok() && ran->exitCode == 0 && !ran->timedOut;
}

bool GnomeDesktopProxy::erase(const std::string& key) {
  const auto [schema, name] = schemaAndKey(key);
  auto ran = runCommand(tool_, {"reset", schema, name}, kToolLimit);
  return ran.ok() && ran->exitCode == 0 && !ran->timedOut;
}

// ---------------------------------------------------------------------------- KDE

KdeDesktopProxy::KdeDesktopProxy(Registry& reg, fs::path configDir)
    : KeyedDesktopProxy(reg), configDir_(std::move(configDir)) {
  if (!configDir_.empty()) return;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    configDir_ = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    configDir_ = fs::path(home) / ".config";
}

std::vector<std::string> KdeDesktopProxy::keys() const {
  return {"httpProxy", "httpsProxy", "socksProxy", "NoProxyFor", "ProxyType"};
}

KeyedDesktopProxy::Values KdeDesktopProxy::wanted(int port,
                                                  const std::vector<std::string>& bypass) const {
  const std::string at = "127.0.0.1 " + std::to_string(port);
  std::string noProxy;
  for (const auto& b : cleanBypass(bypass)) noProxy += (noProxy.empty() ? "" : ",") + b;
  return {{"httpProxy", "http://" + at},
          {"httpsProxy", "http://" + at},
          {"socksProxy", "socks://" + at},
          {"NoProxyFor", noProxy},
          {"ProxyType", "1"}};  // 1: the proxies set by hand
}

namespace {

bool isGroupLine(const std::string& line) {
  const std::string t = trimmed(line);
  return !t.empty() && t.front() == '[';
}

// The key a line sets ("Key=..." or "Key[$e]=..."), empty for anything else.
std::string keyOfLine(const std::string& line) {
  const auto eq = line.find('=');
  if (eq == std::string::npos || isGroupLine(line)) return {};
  std::string key = trimmed(line.substr(0, eq));
  if (const auto bracket = key.find('['); bracket != std::string::npos) key.resize(bracket);
  return key;
}

}  // namespace

std::optional<std::string> KdeDesktopProxy::read(const std::string& key, bool& ok) const {
  ok = true;
  Status error;
  auto text = readWholeFile(file(), &error);
  if (!text) {
    ok = error.code == win32::kFileNotFound;
    return std::nullopt;
  }
  std::stringstream lines(*text);
  std::string line;
  bool inGroup = false;
  while (std::getline(lines, line)) {
    if (isGroupLine(line)) {
      inGroup = trimmed(line) == std::string("[") + kKdeGroup + "]";
      continue;
    }
    if (inGroup && keyOfLine(line) == key) {
      std::string value = line.substr(line.find('=') + 1);
      if (!value.empty() && value.back() == '\r') value.pop_back();
      return value;
    }
  }
  return std::nullopt;
}

bool KdeDesktopProxy::runTool(const std::vector<std::string>& arguments) {
  for (const char* tool : {"kwriteconfig6", "kwriteconfig5"}) {
    const auto found = findOnPath(tool);
    if (!found) continue;
    std::vector<std::string> args = {"--file", file().string(), "--group", kKdeGroup};
    args.insert(args.end(), arguments.begin(), arguments.end());
    auto ran = runCommand(*found, args, kToolLimit);
    return ran.ok() && ran->exitCode == 0 && !ran->timedOut;
  }
  return false;
}

bool KdeDesktopProxy::write(const std::string& key, const std::string& value) {
  if (findOnPath("kwriteconfig6") || findOnPath("kwriteconfig5"))
    return runTool({"--key", key, value});
  return writeFile(key, value);
}

bool KdeDesktopProxy::erase(const std::string& key) {
  if (findOnPath("kwriteconfig6") || findOnPath("kwriteconfig5"))
    return runTool({"--key", key, "--delete"});
  return writeFile(key, std::nullopt);
}

bool KdeDesktopProxy::writeFile(const std::string& key, const std::optional<std::string>& value) {
  Status error;
  auto text = readWholeFile(file(), &error);
  if (!text && error.code != win32::kFileNotFound) return false;
  std::vector<std::string> lines;
  {
    std::stringstream in(text ? *text : std::string());
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
  }
  const std::string header = std::string("[") + kKdeGroup + "]";
  auto group = std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return trimmed(l) == header; });
  if (group == lines.end()) {
    if (!value) return true;
    if (!lines.empty() && !trimmed(lines.back()).empty()) lines.emplace_back();
    lines.push_back(header);
    lines.push_back(key + "=" + *value);
  } else {
    auto end = std::find_if(group + 1, lines.end(), isGroupLine);
    auto at =
        std::find_if(group + 1, end, [&](const std::string& l) { return keyOfLine(l) == key; });
    if (at != end) {
      if (value)
        *at = key + "=" + *value;
      else
        lines.erase(at);
    } else if (value) {
      // after the group's last setting, before the blank lines that close it
      auto insertAt = end;
      while (insertAt != group + 1 && trimmed(*(insertAt - 1)).empty()) --insertAt;
      lines.insert(insertAt, key + "=" + *value);
    }
  }
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  std::error_code ec;
  fs::create_directories(configDir_, ec);
  return writeFileAtomically(file(), out, 0600).ok();
}

void KdeDesktopProxy::announce() {
  const auto send = findOnPath("dbus-send");
  if (!send) return;
  runCommand(*send,
             {"--session", "--type=signal", "/KIO/Scheduler",
              "org.kde.KIO.Scheduler.reparseSlaveConfiguration", "string:"},
             kToolLimit);
}

// ---------------------------------------------------------------------------- none

bool NoDesktopProxy::apply(int port, const std::vector<std::string>&) {
  if (!told_) {
    told_ = true;
    logLine("[sysproxy] the desktop \"" + desktop_ +
            "\" has no proxy settings this client can change; programs reach 127.0.0.1:" +
            std::to_string(port) + " through the proxy-environment text of the settings page");
  }
  return true;
}

std::unique_ptr<DesktopProxy> desktopProxyFromEnvironment(Registry& reg) {
  const char* setting = std::getenv("VUSK_DESKTOP_PROXY");
  const std::string choice = setting ? lower(setting) : std::string();
  const char* xdg = std::getenv("XDG_CURRENT_DESKTOP");
  const std::string desktop = xdg ? xdg : "";
  if (choice == "emulation") return nullptr;
  DesktopKind kind = desktopKindFor(desktop);
  if (choice == "gnome") kind = DesktopKind::Gnome;
  if (choice == "kde") kind = DesktopKind::Kde;
  if (choice == "none") kind = DesktopKind::None;
  switch (kind) {
    case DesktopKind::Gnome:
      return std::make_unique<GnomeDesktopProxy>(reg);
    case DesktopKind::Kde:
      return std::make_unique<KdeDesktopProxy>(reg);
    case DesktopKind::None:
      break;
  }
  return std::make_unique<NoDesktopProxy>(desktop.empty() ? std::string("(unset)") : desktop);
}

}  // namespace vusk::platform
