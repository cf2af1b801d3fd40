#include "platform/single_instance.h"

#include <unistd.h>

#include <optional>
#include <string_view>

#include "platform/folders.h"

namespace vusk::platform {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {
std::string fileSafe(const std::string& name) {
  std::string out;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_' || c == '.';
    out.push_back(ok ? c : '_');
  }
  if (out.empty() || out[0] == '.') out.insert(out.begin(), '_');
  return out;
}

std::string activationPipe(const std::string& name) {
  return "\\\\.\\pipe\\vusk-activate-" + std::to_string(::geteuid()) + "-" + name;
}
}  // namespace

Result<std::unique_ptr<NamedMutex>> NamedMutex::create(const std::string& name) {
  const fs::path dir = platformRoot() / "Mutex";
  if (!ensureDir(dir, 0700)) return Status::fromErrno(errno, dir.string());
  Status err;
  auto lock = FileLock::tryAcquire(dir / (fileSafe(name) + ".lock"), &err);
  if (!lock) {
    if (err.code == win32::kLockViolation) return Status::error(win32::kAlreadyExists);
    return err;
  }
  return std::unique_ptr<NamedMutex>(new NamedMutex(name, std::move(*lock)));
}

std::unique_ptr<FileLock> acquireSingleInstanceLock(const fs::path& lockFile, Status* error) {
  std::error_code ec;
  fs::create_directories(lockFile.parent_path(), ec);
  auto lock = FileLock::tryAcquire(lockFile, error);
  if (!lock) return nullptr;
  return std::make_unique<FileLock>(std::move(*lock));
}

std::vector<std::string> activationArgumentsThatFit(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  size_t bytes = 0;
  for (const std::string& a : arguments) {
    // A NUL ends an argument on the wire; such an argument cannot come from a command line.
    if (kept.size() == kActivationMaxArguments) break;
    if (a.find('\0') != std::string::npos) continue;
    if (bytes + a.size() + 1 > kActivationMaxBytes) break;
    bytes += a.size() + 1;
    kept.push_back(a);
  }
  return kept;
}

namespace {
// A request: "show\n" alone, or "show <payload bytes>\n" and the arguments, each ended by NUL.
// None when the peer sends something else or stalls; a payload over the limit or malformed
// still shows the window but forwards nothing.
std::optional<std::vector<std::string>> readActivationRequest(PipeStream& conn) {
  std::string data;
  char buf[4096];
  size_t headerEnd = std::string::npos;
  size_t want = 0;
  bool sized = false;
  for (;;) {
    if (headerEnd == std::string::npos) {
      headerEnd = data.find('\n');
      if (headerEnd != std::string::npos) {
        const std::string_view header(data.data(), headerEnd);
        if (header.substr(0, 4) != "show") return std::nullopt;
        if (header.size() == 4) return std::vector<std::string>{};
        if (header[4] != ' ' || header.size() == 5) return std::vector<std::string>{};
        for (char c : header.substr(5)) {
          if (c < '0' || c > '9') return std::vector<std::string>{};
          want = want * 10 + size_t(c - '0');
          if (want > kActivationMaxBytes) return std::vector<std::string>{};
        }
        sized = true;
      } else if (data.size() > 32) {
        return std::nullopt;
      }
    }
    if (sized && data.size() - headerEnd - 1 >= want) break;
    if (conn.waitReadable(2s) != 1) return std::nullopt;
    const long n = conn.read(buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    data.append(buf, size_t(n));
    if (data.size() > kActivationMaxBytes + 64) return std::vector<std::string>{};
  }
  std::vector<std::string> arguments;
  const std::string_view payload(data.data() + headerEnd + 1, want);
  size_t from = 0;
  while (from < payload.size() && arguments.size() < kActivationMaxArguments) {
    const size_t nul = payload.find('\0', from);
    if (nul == std::string_view::npos) break;  // a last argument without its end is dropped
    arguments.emplace_back(payload.substr(from, nul - from));
    from = nul + 1;
  }
  return arguments;
}
}  // namespace

Result<std::unique_ptr<ActivationListener>> ActivationListener::listen(const std::string& name,
                                                                       OnShow onShow) {
  PipeServerOptions opts;
  opts.access.uids = {::geteuid()};
  auto server = PipeServer::create(activationPipe(name), std::move(opts));
  if (!server) return server.status;
  std::unique_ptr<ActivationListener> l(new ActivationListener);
  l->server_ = std::move(*server);
  l->onShow_ = std::move(onShow);
  l->thread_ = std::thread([self = l.get()] {
    for (;;) {
      auto conn = self->server_->accept();
      if (!conn) return;  // stopped
      auto request = readActivationRequest(**conn);
      if (!request) continue;
      if (self->onShow_) self->onShow_(std::move(*request));
      (*conn)->writeAll("ok\n");
    }
  });
  return l;
}

ActivationListener::~ActivationListener() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool requestActivation(const std::string& name, const std::vector<std::string>& arguments) {
  auto conn = openPipe(activationPipe(name), PipeClientOptions{::geteuid()});
  if (!conn) return false;
  std::string request = "show\n";
  const std::vector<std::string> kept = activationArgumentsThatFit(arguments);
  if (!kept.empty()) {
    std::string payload;
    for (const std::string& a : kept) payload.append(a).push_back('\0');
    request = "show " + std::to_string(payload.size()) + "\n" + payload;
  }
  if (!(*conn)->writeAll(request)) return false;
  if ((*conn)->waitReadable(2s) != 1) return false;
  char buf[4];
  return (*conn)->read(buf, sizeof buf) >= 2 && buf[0] == 'o' && buf[1] == 'k';
}

}  // namespace vusk::platform
