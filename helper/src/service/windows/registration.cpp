#include "service/windows/registration.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>

#include "service/hub/text.h"
#include "service/windows/command_line.h"

namespace vusk::helper {
namespace fs = std::filesystem;

namespace {
std::mutex gOwnExeMutex;
fs::path gOwnExeOverride;

std::optional<std::string> readWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  try {
    // A failing read throws from the stream buffer itself, past the stream's state.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
  } catch (const std::ios_base::failure&) {
    return std::nullopt;
  }
}
}  // namespace

void setOwnExecutableForTesting(const fs::path& path) {
  std::lock_guard lock(gOwnExeMutex);
  gOwnExeOverride = path;
}

Checked<fs::path> ownExecutablePath() {
  fs::path source;
  {
    std::lock_guard lock(gOwnExeMutex);
    source = gOwnExeOverride.empty() ? fs::path("/proc/self/exe") : gOwnExeOverride;
  }
  std::error_code ec;
  auto canonical = fs::canonical(source, ec);
  if (ec) return refusal(osErrorText(ec));
  return canonical;
}

bool isValidClientSid(const std::string& sid) {
  if (sid.size() <= 8) return false;
  if (sid.rfind("S-1-5-21-", 0) != 0 && sid.rfind("S-1-12-1-", 0) != 0) return false;
  size_t dashes = 0;
  for (const char c : sid) {
    if (c == '-')
      ++dashes;
    else if (!(c >= '0' && c <= '9') && c != 'S')
      return false;
  }
  return dashes >= 6;
}

Checked<ClientRegistration> loadClientRegistration() {
  const auto exe = flagOrEnv("--client-exe", "VUSK_CLIENT_EXE");
  if (!exe) return refusal(std::string("没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)"));
  if (!fs::path(*exe).is_absolute()) return refusal("登记的 App 程序不是绝对路径: " + *exe);
  const auto sid = flagOrEnv("--client-sid", "VUSK_CLIENT_SID");
  if (!sid) return refusal(std::string("没有登记用户(--client-sid)"));
  const std::string upper = asciiUpper(*sid);
  if (!isValidClientSid(upper)) return refusal("登记的用户 SID 不对: " + *sid);

  const auto self = ownExecutablePath();
  if (failed(self)) return refusal(failureText(self));
  const fs::path& selfPath = self.value();
  std::error_code ec;
  const fs::path exePath = fs::canonical(fs::path(*exe), ec);
  if (ec) return refusal("登记的 App 程序打不开: " + osErrorText(ec));

  const bool selfHasParent = selfPath.has_relative_path();
  const bool exeHasParent = exePath.has_relative_path();
  if (selfHasParent != exeHasParent || selfPath.parent_path() != exePath.parent_path())
    return refusal(std::string("登记的 App 程序不在 helper 所在的安装目录里"));
  if (selfPath == exePath) return refusal(std::string("登记的 App 程序不能是 helper 自己"));
  return ClientRegistration{upper, *exe};
}

std::string loadHelperAuthKey() {
  std::optional<std::string> fileText;
  if (const auto file = commandLineFlagValue("--auth-file")) {
    fileText = readWholeFile(fs::path(*file));
    if (fileText && !isValidUtf8(*fileText)) fileText.reset();
  }
  if (const char* env = std::getenv("AUTH"); env && isValidUtf8(env)) {
    auto key = trimmed(env);
    if (!key.empty()) return key;
  }
  return fileText ? trimmed(*fileText) : std::string();
}

}  // namespace vusk::helper
