#include "platform/single_instance.h"

#include <unistd.h>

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
    if (err.code == win32::kAccessDenied) return Status::error(win32::kAlreadyExists);
    return err;
  }
  return std::unique_ptr<NamedMutex>(new NamedMutex(name, std::move(*lock)));
}

std::unique_ptr<FileLock> acquireSingleInstanceLock(const fs::path& lockFile) {
  std::error_code ec;
  fs::create_directories(lockFile.parent_path(), ec);
  auto lock = FileLock::tryAcquire(lockFile);
  if (!lock) return nullptr;
  return std::make_unique<FileLock>(std::move(*lock));
}

Result<std::unique_ptr<ActivationListener>> ActivationListener::listen(
    const std::string& name, std::function<void()> onShow) {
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
      if ((*conn)->waitReadable(2s) != 1) continue;
      char buf[16];
      long n = (*conn)->read(buf, sizeof buf);
      if (n >= 4 && std::string(buf, 4) == "show") {
        if (self->onShow_) self->onShow_();
        (*conn)->writeAll("ok\n");
      }
    }
  });
  return l;
}

ActivationListener::~ActivationListener() {
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

bool requestActivation(const std::string& name) {
  auto conn = openPipe(activationPipe(name), PipeClientOptions{::geteuid()});
  if (!conn) return false;
  if (!(*conn)->writeAll("show\n")) return false;
  if ((*conn)->waitReadable(2s) != 1) return false;
  char buf[4];
  return (*conn)->read(buf, sizeof buf) >= 2 && buf[0] == 'o' && buf[1] == 'k';
}

}  // namespace vusk::platform
