#include "service/windows/helper_main.h"

#include <filesystem>

#include "platform/file_security.h"
#include "service/hub/helper_log.h"
#include "service/windows/command_line.h"
#include "service/windows/registration.h"

namespace vusk::helper {

int helperMain(const HelperEntryEnv& env) {
  const auto name = serviceNameArg();
  if (env.startServiceDispatcher && env.startServiceDispatcher(name.value_or(std::string()))) {
    return 0;
  }
  if (!env.isElevated || !env.isElevated()) {
    if (env.err) *env.err << "helper: not started by SCM and not elevated, refusing to serve\n";
    return 0;
  }
  if (!env.runServer) return 1;
  if (auto error = env.runServer()) {
    if (env.err) *env.err << "helper: " << *error << "\n";
    return 1;
  }
  return 0;
}

std::string refuseStartup(const std::string& text) {
  const std::string refusal = "拒绝启动:" + text;
  appendHelperLog(refusal);
  return refusal;
}

namespace {
// The path (as shown) when an entry of `sec` lets a user other than root or `folderOwner` write.
std::optional<std::string> writableByOthers(const platform::Result<platform::FileSecurity>& sec,
                                            const std::string& shown,
                                            const std::string& folderOwner) {
  constexpr std::uint32_t kWriteBits =
      0x116;  // write data, append, extended attributes, attributes
  constexpr std::uint32_t kGenericWrite = 0x40000000;
  if (!sec) return shown + ": " + sec.status.message;
  for (const auto& entry : sec->entries) {
    if (entry.flags & platform::kInheritOnlyAce) continue;
    const bool writes =
        (entry.accessMask & (kWriteBits | kGenericWrite | platform::kGenericAll)) != 0;
    if (!writes || !entry.sid) continue;
    // Root and the folder's owner may write, under any of their names.
    const auto uid = platform::uidForSid(*entry.sid);
    if (*entry.sid == folderOwner ||
        (uid && (*uid == 0 || uid == platform::uidForSid(folderOwner))))
      continue;
    return shown;
  }
  return std::nullopt;
}
}  // namespace

std::optional<std::string> installWritableByOthers() {
  const auto self = ownExecutablePath();
  if (!self.ok()) return self.error();
  const auto folder = self.value().parent_path();
  const auto owner = platform::fileOwnerSid(folder);
  if (!owner) return folder.string() + ": owner unreadable";
  if (auto bad = writableByOthers(platform::readFileSecurity(folder), folder.string(), *owner))
    return bad;
  return writableByOthers(platform::readFileSecurity(self.value()), self.value().string(), *owner);
}

std::optional<std::string> openFileWritableByOthers(int fd, const std::filesystem::path& path) {
  const auto owner = platform::fileOwnerSid(path.parent_path());
  if (!owner) return path.parent_path().string() + ": owner unreadable";
  return writableByOthers(platform::readFileSecurity(fd), path.string(), *owner);
}

std::optional<std::string> serverStartRefusal(const ServerStartSteps& steps) {
  const auto registration = loadClientRegistration();
  if (failed(registration)) return refuseStartup(failureText(registration));
  // The service hashes and starts files from its own folder with rights: whoever may change
  // them could run code as the service.
  if (auto writable = installWritableByOthers())
    return refuseStartup("helper 所在目录或程序可被其他用户改写: " + *writable);
  if (!serviceNameArg()) return refuseStartup("没有 --service-name");
  if (steps.buildPipeSecurity) {
    if (auto err = steps.buildPipeSecurity()) return refuseStartup("管道权限描述无效: " + *err);
  }
  if (steps.createFirstPipeInstance) {
    if (auto err = steps.createFirstPipeInstance()) return refuseStartup(*err);
  }
  return std::nullopt;
}

}  // namespace vusk::helper
