#include "service/windows/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "platform/folders.h"
#include "service/hub/text.h"
#include "service/windows/command_line.h"

namespace vusk::helper {
namespace fs = std::filesystem;
using platform::FileKind;

namespace {

constexpr size_t kChunk = 64 * 1024;

std::string display(const fs::path& p) { return p.string(); }

// Writes all of [data, data + size) to fd, retrying interrupted and short writes.
int writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

std::string writeErrorText(int err) {
  return err < 0 ? std::string("failed to write whole buffer") : osErrorText(err);
}

// The open-and-check part shared by the owned-file readers.
Checked<platform::NoFollowFile> openOwned(const fs::path& path, const std::string& userSid,
                                          std::uint64_t limit) {
  platform::NoFollowFile file;
  if (const auto status = platform::openNoFollow(path, file); !status)
    return refusal(display(path) + ": " + status.message);
  if (file.kind() != FileKind::Regular) return refusal(display(path) + " is not a regular file");
  auto sec = readFileSecurity(file.fd());
  if (failed(sec)) return refusal(display(path) + ": " + failureText(sec));
  const auto& security = sec.value();
  if (!isOwnerOrFullAccess(security, userSid))
    return refusal(display(path) + " does not belong to the registered user (owner " +
                   security.owner + ")");
  if (file.size() > limit) return refusal(display(path) + " is too large");
  return file;
}

// Reads at most limit + 1 bytes through `sink`; the error text or none.
template <typename Sink>
Failure readBounded(const fs::path& path, int fd, std::uint64_t limit, Sink sink) {
  std::vector<char> buf(kChunk);
  std::uint64_t total = 0;
  for (;;) {
    const std::uint64_t room = limit + 1 - total;
    const size_t want = room < buf.size() ? static_cast<size_t>(room) : buf.size();
    if (want == 0) break;
    const ssize_t n = ::read(fd, buf.data(), want);
    if (n < 0) {
      if (errno == EINTR) continue;
      return display(path) + ": " + osErrorText(errno);
    }
    if (n == 0) break;
    total += static_cast<std::uint64_t>(n);
    if (total > limit) return display(path) + " is too large";
    if (auto err = sink(buf.data(), static_cast<size_t>(n))) return err;
  }
  return std::nullopt;
}

int createTemp(const fs::path& temp) {
  std::error_code ec;
  fs::remove(temp, ec);  // a leftover of an earlier failed write
  return ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
}

Failure commitTemp(int fd, const fs::path& temp, const fs::path& target) {
  ::fsync(fd);  // best effort, as a failed flush does not lose the bytes already written
  ::close(fd);
  if (::rename(temp.c_str(), target.c_str()) != 0)
    return display(target) + ": " + osErrorText(errno);
  return std::nullopt;
}

}  // namespace

Checked<fs::path> helperRunDirectory() {
  const auto name = serviceNameArg();
  if (!name || name->find_first_of("\\/:.") != std::string::npos)
    return refusal(std::string("no valid --service-name"));
  return platform::programDataDir() / *name / "run";
}

Failure ensureSecureDirectory(const fs::path& dir) {
  const auto r = platform::ensureSecureDirectory(dir);
  switch (r.status) {
    case platform::SecureDirStatus::Ok:
      return std::nullopt;
    case platform::SecureDirStatus::CreateFailed:
      return display(dir) + ": " + r.error.message;
    case platform::SecureDirStatus::SetAclFailed:
      return display(dir) + ": set acl failed (" + std::to_string(r.error.code) + ")";
    case platform::SecureDirStatus::NotPlainDirectory:
      break;
  }
  return display(dir) + " exists and is not a plain directory";
}

Failure prepareRunDirectory(const fs::path& runDir) {
  const fs::path parent = runDir.parent_path();
  if (parent.empty() || parent == runDir) return std::string("run dir has no parent");
  std::error_code ec;
  if (const auto probe = fs::symlink_status(parent, ec); ec || !fs::exists(probe)) {
    if (auto err = ensureSecureDirectory(parent)) return err;
  }
  ec.clear();
  const auto st = fs::symlink_status(parent, ec);
  if (ec) return display(parent) + ": " + osErrorText(ec);
  if (st.type() != fs::file_type::directory) return display(parent) + " is not a plain directory";
  const auto sec = platform::readFileSecurity(parent);
  if (!sec) return display(parent) + ": owner unreadable (" + std::to_string(sec.code()) + ")";
  if (sec->owner.empty()) return display(parent) + ": owner unreadable";
  if (!platform::isServiceOwnerSid(sec->owner))
    return display(parent) + " is not owned by SYSTEM / Administrators";
  if (auto err = ensureSecureDirectory(runDir)) return err;
  return ensureSecureDirectory(runDir / "providers");
}

Checked<platform::FileSecurity> readFileSecurity(const fs::path& path) {
  auto r = platform::readFileSecurity(path);
  if (!r) return refusal("security unreadable (" + std::to_string(r.code()) + ")");
  if (r->owner.empty()) return refusal(std::string("owner unreadable"));
  return std::move(*r);
}

Checked<platform::FileSecurity> readFileSecurity(int fd) {
  auto r = platform::readFileSecurity(fd);
  if (!r) return refusal("security unreadable (" + std::to_string(r.code()) + ")");
  if (r->owner.empty()) return refusal(std::string("owner unreadable"));
  return std::move(*r);
}

bool isOwnerOrFullAccess(const platform::FileSecurity& security, const std::string& sid) {
  if (equalsIgnoringAsciiCase(security.owner, sid)) return true;
  bool matched = false;
  for (const auto& entry : security.entries) {
    if (entry.flags & platform::kInheritOnlyAce) continue;
    if (entry.type != platform::kAccessAllowedAceType) return false;
    const bool full = (entry.accessMask & platform::kFileAllAccess) == platform::kFileAllAccess ||
                      (entry.accessMask & platform::kGenericAll) != 0;
    if (entry.sid && equalsIgnoringAsciiCase(*entry.sid, sid) && full) matched = true;
  }
  return matched;
}

Checked<std::string> readOwnedFile(const fs::path& path, const std::string& userSid,
                                   std::uint64_t limit) {
  auto opened = openOwned(path, userSid, limit);
  if (failed(opened)) return refusal(failureText(opened));
  const auto& file = opened.value();
  std::string bytes;
  bytes.reserve(static_cast<size_t>(file.size()));
  auto err = readBounded(path, file.fd(), limit, [&](const char* data, size_t n) -> Failure {
    bytes.append(data, n);
    return std::nullopt;
  });
  if (err) return refusal(*err);
  return bytes;
}

Failure copyOwnedFile(const fs::path& source, const std::string& userSid, std::uint64_t limit,
                      const fs::path& target) {
  auto opened = openOwned(source, userSid, limit);
  if (failed(opened)) return failureText(opened);
  const auto& file = opened.value();
  const fs::path temp = temporaryPathFor(target);
  const int out = createTemp(temp);
  if (out < 0) return display(temp) + ": " + osErrorText(errno);
  auto err = readBounded(source, file.fd(), limit, [&](const char* data, size_t n) -> Failure {
    if (const int werr = writeAll(out, data, n)) return writeErrorText(werr);
    return std::nullopt;
  });
  if (err) {
    ::close(out);
    std::error_code ec;
    fs::remove(temp, ec);
    return err;
  }
  return commitTemp(out, temp, target);
}

fs::path temporaryPathFor(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("tmp");
  return temp;
}

Failure writeRunFileAtomically(const fs::path& target, const std::string& bytes) {
  const fs::path temp = temporaryPathFor(target);
  const int fd = createTemp(temp);
  if (fd < 0) return display(temp) + ": " + osErrorText(errno);
  if (const int err = writeAll(fd, bytes.data(), bytes.size())) {
    ::close(fd);
    return writeErrorText(err);
  }
  return commitTemp(fd, temp, target);
}

}  // namespace vusk::helper
