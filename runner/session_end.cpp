/*
 * Takes back the system proxy at the session's end if it is still the one recorded for this
 * executable. The overload without arguments supplies the executable's path and the process-wide
 * registry and proxy; the other derives the stem, reads the marker stored under it and compares it
 * with the LAN's proxy before anything is changed.
 */
#include "session_end.h"

#include <filesystem>
#include <system_error>

namespace vusk::runner {

std::string executableStem(const std::string& executablePath) {
  const auto slash = executablePath.find_last_of("\\/");
  std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
  // Searched only after the folders are cut off, so a dot in a folder name does no harm.
  // "x.tar.gz" gives "x.tar"; ".tool" gives an empty stem, which ends the reset early.
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

std::string readOwnProxyMarker(platform::Registry& reg, const std::string& stem) {
  auto value =
      reg.getValue(platform::RegHive::CurrentUser, platform::regkeys::kSysProxyMarker, stem);
  if (!value.ok() || value->type != platform::RegType::String) return {};
  // A text read from a native buffer ends at its first terminator.
  std::string marker = value->string;
  // "host:80" stored with its terminator has eight characters and would never equal the seven in
  // force.
  if (const auto nul = marker.find('\0'); nul != std::string::npos) marker.resize(nul);
  return marker;
}

namespace {

// Exactly the text that was set: same length, same characters, case counts, nothing trimmed.
bool pointsAtMarker(const platform::ConnectionProxy& p, const std::string& marker) {
  return (p.flags & platform::proxyflags::kProxy) && p.proxyServer == marker;
}

}  // namespace

std::vector<std::string> setDirectOnOwnConnections(platform::SystemProxy& proxy,
                                                   const std::string& marker) {
  std::vector<std::string> done;
  // Not compared with the marker here: the caller has already done that for the LAN.
  if (proxy.setDirect().ok()) done.push_back({});
  for (const auto& entry : proxy.rasEntries()) {
    auto now = proxy.queryConnection(entry);
    // An entry whose settings cannot be read is left as it is.
    if (!now.ok() || !pointsAtMarker(*now, marker)) continue;
    if (proxy.setDirect(entry).ok()) done.push_back(entry);
  }
  proxy.announceChange();
  proxy.releaseDesktop();
  return done;
}

SessionEndReset resetOwnProxyAtSessionEnd(const std::string& executablePath,
                                          platform::Registry& reg, platform::SystemProxy& proxy) {
  SessionEndReset result;
  const std::string stem = executableStem(executablePath);
  if (stem.empty()) return result;
  const std::string marker = readOwnProxyMarker(reg, stem);
  if (marker.empty()) return result;
  result.markerFound = true;
  // The LAN decides for all connections: if it no longer carries the marker's text, the dial-up
  // entries are not examined.
  if (auto lan = proxy.queryConnection(); lan.ok() && pointsAtMarker(*lan, marker)) {
    result.lanWasOurs = true;
    result.madeDirect = setDirectOnOwnConnections(proxy, marker);
  }
  reg.deleteValue(platform::RegHive::CurrentUser, platform::regkeys::kSysProxyMarker, stem);
  return result;
}

void resetOwnProxyAtSessionEnd() {
  std::error_code ec;
  // The link names the running binary whatever argv[0] says; without it there is no stem to look
  // up.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  resetOwnProxyAtSessionEnd(exe.string(), platform::registry(), platform::systemProxy());
}

}  // namespace vusk::runner
