/*
 * Turns the registered user's core config into one that works from a run folder, and keeps that
 * folder's contents in order. The config is read and parsed, settings are removed or rewritten,
 * and the files it needs are noted as copy jobs. Only when all settings have passed are those
 * files copied and the new config.json written, after which the core's command-line arguments are
 * returned. Other functions refresh the core's data files, delete key files and clear the run
 * folder while keeping what a later run can use again.
 */
#include "service/hub/config_confinement.h"

#include <nlohmann/json.hpp>

#include <system_error>

#include "service/hub/start_checks.h"
#include "service/hub/text.h"
#include "service/transport/strict_json.h"
#include "service/windows/file_access.h"

namespace vusk::helper {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

// A copy noted while the settings are checked and carried out afterwards, so a config refused by
// those checks brings no provider or key file into the run folder.
struct CopyJob {
  fs::path source;
  fs::path destination;  // relative to the run folder
  std::uint64_t limit = 0;
};

// A missing key and a value that is not a string both give an empty text, which callers treat as
// not set. A numeric "secret" is thus refused like an absent one.
std::string textOr(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Looks at whole components: "a/../b" is caught, a file called "a..b" is not.
bool hasDotDot(const fs::path& p) {
  for (const auto& part : p)
    if (part == "..") return true;
  return false;
}

// Compares component by component, so "/data/home2/x" is not below "/data/home" as it would be in
// a plain text comparison. It is purely lexical, so callers must first refuse or resolve "..".
bool startsWithComponents(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

bool isControllerLoopback(const std::string& value) {
  for (const char* prefix : {"127.0.0.1:", "localhost:", "[::1]:"})
    if (value.rfind(prefix, 0) == 0) return true;
  return false;
}

// Top-level values that are no paths, whatever their text looks like.
bool isNonPathKey(const std::string& key) {
  return key == "secret" || key == "external-controller" || key == "veltra-device-key";
}

// Whether a text names a place outside the run folder: an absolute path (this system's or a
// Windows-shaped one) not below the run folder, or a path that climbs with "..".
bool namesPathOutside(const std::string& value, const fs::path& runDir) {
  const bool windowsDrive =
      value.size() >= 3 &&
      ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z')) &&
      value[1] == ':' && (value[2] == '\\' || value[2] == '/');
  if (value.find("://") != std::string::npos) return false;  // a URL, not a file
  const bool windowsShare = value.rfind("\\\\", 0) == 0;
  // These two forms count as outside without a look at runDir, even when they point below it.
  if (windowsDrive || windowsShare) return true;
  // Backslashes become slashes so that "..\x" is seen as climbing also on a system where a
  // backslash is an ordinary character.
  std::string slashed = value;
  for (auto& c : slashed)
    if (c == '\\') c = '/';
  const fs::path p(slashed);
  if (hasDotDot(p) && (slashed.find('/') != std::string::npos || slashed == "..")) return true;
  if (!p.is_absolute()) return false;
  return !startsWithComponents(p.lexically_normal(), runDir);
}

// Rewrites the providers under one key in place and adds the copies they need to jobs. Returns a
// failure text, or nothing on success; a failure can come after some entries were already changed,
// so the caller must then drop both root and jobs.
std::optional<std::string> handleProviders(json& root, const char* key, const char* kind,
                                           const fs::path& home, std::vector<CopyJob>& jobs) {
  const auto it = root.find(key);
  if (it == root.end() || !it->is_object()) return std::nullopt;
  for (auto& [name, entry] : it->items()) {
    if (!entry.is_object()) continue;
    const std::string type = textOr(entry, "type");
    if (type == "inline") {
      // An inline provider needs no file, so a path left in the entry is taken out rather than
      // passed on to the core.
      entry.erase("path");
      continue;
    }
    const std::string url = textOr(entry, "url");
    const std::string fileName = providerFileName(kind, name, url);
    if (type == "file") {
      const std::string given = textOr(entry, "path");
      if (given.empty()) return formatText("{} provider {} has no path", {kind, quotedText(name)});
      fs::path resolved(given);
      // Relative paths start at the data folder, not at this process's working folder. The ".."
      // test has to accompany the prefix test, because home/../x also starts with the components
      // of home.
      if (!resolved.is_absolute()) resolved = home / resolved;
      if (hasDotDot(resolved) || !startsWithComponents(resolved, home))
        return formatText("{} provider {} path is outside the data dir", {kind, quotedText(name)});
      jobs.push_back({resolved, fs::path("providers") / fileName, kProviderReadLimitBytes});
    }
    // The path given by the user never reaches the new config: each provider that gets here, of
    // whatever type, is pointed to a generated name in the run folder. For a file provider it is
    // the name its copy job writes to.
    entry["path"] = "./providers/" + fileName;
  }
  return std::nullopt;
}

}  // namespace

std::string providerFileName(const std::string& kind, const std::string& name,
                             const std::string& url) {
  std::string input = name;
  // The zero byte keeps name and url apart: without it "ab" with "c" and "a" with "bc" would give
  // the same hash. Equal input gives an equal name on each run, so a rule file kept by
  // purgeRunDirectory is found again.
  input.push_back('\0');
  input += url;
  return kind + "-" + sha256Hex(input).substr(0, 16);
}

// The name is later appended to both the data folder and the run folder, so it must be a single
// component that cannot replace or leave them. The ending is compared exactly: "a.key" passes,
// "a.KEY" and ".key" do not.
bool isPlainKeyFileName(const std::string& name) {
  if (name.empty() || !isValidUtf8(name)) return false;
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
  if (name == "." || name == "..") return false;
  if (name[0] == '.') return false;
  // One normal component: no drive prefix either ("C:x.key").
  if (name.size() >= 2 && name[1] == ':') return false;
  return name.size() > 4 && name.compare(name.size() - 4, 4, ".key") == 0;
}

Checked<std::vector<std::string>> confineCoreConfig(const fs::path& home, const fs::path& config,
                                                    const fs::path& runDir, bool quickCrash) {
  if (auto err = prepareRunDirectory(runDir)) return refusal(*err);

  std::error_code ec;
  // The status is taken without following links, so a link standing in for the data folder is
  // refused instead of being judged by its target.
  const auto homeStatus = fs::symlink_status(home, ec);
  if (ec) return refusal(home.string() + ": " + osErrorText(ec));
  if (homeStatus.type() != fs::file_type::directory)
    return refusal(home.string() + " is not a plain directory");

  auto registration = loadClientRegistration();
  if (failed(registration)) return refusal(failureText(registration));
  const std::string sid = registration.value().userSid;
  // These prefixes are those of local, domain and Entra ID accounts. A built-in identity such as
  // S-1-5-18, the local system, is refused, as the ownership checks below would otherwise be made
  // against it.
  if (sid.rfind("S-1-5-21-", 0) != 0 && sid.rfind("S-1-12-1-", 0) != 0)
    return refusal(formatText("registered user {} is not a user account", {sid}));

  auto homeSecurity = readFileSecurity(home);
  if (failed(homeSecurity)) return refusal(home.string() + ": " + failureText(homeSecurity));
  const auto& security = homeSecurity.value();
  if (!isOwnerOrFullAccess(security, sid))
    return refusal(formatText("{} is not owned by the registered user (owner {}, user {})",
                              {home.string(), security.owner, sid}));

  auto bytes = readOwnedFile(config, sid, kConfigReadLimitBytes);
  if (failed(bytes)) return refusal(failureText(bytes));
  auto parsed = parseStrictJson(bytes.value());
  if (std::holds_alternative<std::string>(parsed))
    return refusal("config is not JSON: " + std::get<std::string>(parsed));
  json root = std::move(std::get<json>(parsed));
  if (!root.is_object()) return refusal(std::string("config is not a JSON object"));

  // Done before the path check further down, so a value under a removed key cannot cause a refusal
  // there.
  for (const char* key : kConfinedRemovedKeys) swapRemoveKey(root, key);

  if (auto ntp = root.find("ntp"); ntp != root.end() && ntp->is_object())
    (*ntp)["write-to-system"] = false;

  if (!isControllerLoopback(textOr(root, "external-controller")))
    return refusal(std::string("confined core needs a loopback external-controller"));
  if (textOr(root, "secret").empty())
    return refusal(std::string("confined core needs a controller secret"));

  std::vector<CopyJob> jobs;
  if (auto err = handleProviders(root, "proxy-providers", "proxy", home, jobs))
    return refusal(*err);
  if (auto err = handleProviders(root, "rule-providers", "rule", home, jobs)) return refusal(*err);

  bool deviceKeyJob = false;
  if (const auto it = root.find("veltra-device-key-file"); it != root.end()) {
    if (!it->is_string()) return refusal(std::string("veltra-device-key-file is not a string"));
    const std::string name = it->get<std::string>();
    if (!isPlainKeyFileName(name))
      return refusal(
          "veltra-device-key-file must be a plain *.key file name in the data dir, got " +
          quotedText(name));
    if (!textOr(root, "veltra-device-key").empty())
      return refusal(std::string("veltra-device-key-file and veltra-device-key are both set"));
    // The file keeps its name in the run folder, so the setting can stay as it is and still name
    // the copy.
    jobs.push_back({home / name, fs::path(name), kDeviceKeyReadLimitBytes});
    deviceKeyJob = true;
  }

  // What is left is a deny-list's remainder: no other top-level setting may send the core,
  // which runs with rights, to a place outside its run folder.
  for (const auto& [key, value] : root.items()) {
    // Providers are objects and are passed over here; handleProviders has already replaced their
    // paths.
    if (!value.is_string() || isNonPathKey(key)) continue;
    if (namesPathOutside(value.get<std::string>(), runDir))
      return refusal(formatText("{} names a path outside the run dir: {}",
                                {key, quotedText(value.get<std::string>())}));
  }

  // The first failing copy ends the start. Copies made before it stay in the run folder, but no
  // new config.json is written.
  for (const auto& job : jobs) {
    if (auto err = copyOwnedFile(job.source, sid, job.limit, runDir / job.destination))
      return refusal(*err);
  }
  // With no key file configured, one left from an earlier run must not stay behind.
  if (!deviceKeyJob) deleteKeyFiles(runDir);
  // Returns no result: a data file that is absent or cannot be copied does not stop the core from
  // starting. For quickCrash they are copied again whatever their times say.
  copyCoreDataFiles(home, runDir, sid, quickCrash);

  std::string text;
  try {
    // dump() throws on text that is not valid UTF-8; this becomes a refusal like the other
    // failures.
    text = root.dump();
  } catch (const json::exception& e) {
    return refusal(std::string(e.what()));
  }
  const fs::path confined = runDir / "config.json";
  if (auto err = writeRunFileAtomically(confined, text)) return refusal(*err);
  return std::vector<std::string>{"-d", runDir.string(), "-f", confined.string()};
}

// Copies a data file when force is set, the target is missing, the source is newer, or the times
// match but the sizes differ. A target newer than its source is otherwise kept, even at another
// size. Sources that are missing, folders or links are skipped.
void copyCoreDataFiles(const fs::path& home, const fs::path& runDir, const std::string& userSid,
                       bool force) {
  for (const char* name : coreDataFileNames) {
    const fs::path source = home / name;
    const fs::path target = runDir / name;
    std::error_code ec;
    const auto st = fs::symlink_status(source, ec);
    if (ec || st.type() == fs::file_type::not_found || st.type() == fs::file_type::directory ||
        st.type() == fs::file_type::symlink)
      continue;
    bool copy = force;
    const auto targetStatus = fs::status(target, ec);
    if (ec || targetStatus.type() == fs::file_type::not_found) {
      copy = true;
    } else {
      std::error_code e1, e2;
      const auto sourceTime = fs::last_write_time(source, e1);
      const auto targetTime = fs::last_write_time(target, e2);
      // When either time cannot be read the age is unknown, and copying is the choice that cannot
      // leave an old file in use.
      if (e1 || e2) {
        copy = true;
      } else if (sourceTime > targetTime) {
        copy = true;
      } else if (sourceTime == targetTime && !force) {
        std::error_code s1, s2;
        // A failed file_size returns the same largest value for both files, which would look like
        // equal sizes, so the error codes are tested as well.
        copy = fs::file_size(source, s1) != fs::file_size(target, s2) || s1 || s2;
      }
    }
    if (copy) copyOwnedFile(source, userSid, kCoreDataReadLimitBytes, target);
  }
}

// Works as far as it can and reports nothing. Folders and links ending in ".key" are left alone.
void deleteKeyFiles(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().string();
    if (!isValidUtf8(name) || name.size() < 4 || name.compare(name.size() - 4, 4, ".key") != 0)
      continue;
    std::error_code sec;
    const auto st = fs::symlink_status(it->path(), sec);
    if (sec || st.type() == fs::file_type::directory || st.type() == fs::file_type::symlink)
      continue;
    fs::remove(it->path(), sec);
  }
}

namespace {
void deleteEntry(const fs::path& p) {
  std::error_code ec;
  // Looks at the entry itself, so a link to a folder is removed as a link and the folder behind it
  // is untouched.
  const auto st = fs::symlink_status(p, ec);
  if (!ec && st.type() == fs::file_type::directory)
    fs::remove_all(p, ec);  // links inside are removed, not followed
  else
    fs::remove(p, ec);
}

bool isCoreDataName(const std::string& name) {
  for (const char* n : coreDataFileNames)
    if (name == n) return true;
  return false;
}
}  // namespace

// Clears what belongs to a single run, such as config.json, key files and proxy providers. The
// core's data files, "rules" and rule providers stay: of "providers/proxy-x" and
// "providers/rule-x" only the first goes.
void purgeRunDirectory(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return;
  // Entries are collected first and deleted after the walk, because it is unspecified whether a
  // running directory iterator notices removals. If the walk breaks off, those found so far are
  // still deleted.
  std::vector<fs::path> doomed;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    // An unreadable name becomes empty and matches none of the kept names, so the entry is
    // deleted.
    if (!isValidUtf8(name)) name.clear();
    if (isCoreDataName(name) || name == "rules") continue;
    if (name == "providers") {
      std::error_code sec;
      // Only a real folder is entered. A link called "providers" is neither followed nor deleted.
      if (fs::symlink_status(it->path(), sec).type() != fs::file_type::directory) continue;
      fs::directory_iterator inner(it->path(), sec);
      if (sec) continue;
      for (; inner != fs::directory_iterator(); inner.increment(sec)) {
        if (sec) break;
        const std::string child = inner->path().filename().string();
        if (child.rfind("rule-", 0) != 0) doomed.push_back(inner->path());
      }
      continue;
    }
    doomed.push_back(it->path());
  }
  for (const auto& p : doomed) deleteEntry(p);
}

}  // namespace vusk::helper
