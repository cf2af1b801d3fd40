#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/pipe.h"

namespace vusk::platform {

// One instance per user session.

// A named mutex ("Vusk_SingleInstance_Lock_v1_com.tolvi.vuskclient"): an exclusive flock on
// "<platform root>/Mutex/<name>.lock", held while the object lives and released by the system
// when the process ends. Fails with 183 (already exists) while another process holds it.
class NamedMutex {
 public:
  static Result<std::unique_ptr<NamedMutex>> create(const std::string& name);
  const std::string& name() const { return name_; }

 private:
  NamedMutex(std::string name, FileLock lock) : name_(std::move(name)), lock_(std::move(lock)) {}
  std::string name_;
  FileLock lock_;
};

// The lock file of the client ("Vusk.lock" in the app-support folder): the open file's lock
// counts, never its content, so a file left by a crashed process does not stop a new one.
// None when another process holds it (`error` then has kLockViolation) or it cannot be created
// or opened (`error` says why: a folder that cannot be written, a full disk).
std::unique_ptr<FileLock> acquireSingleInstanceLock(const std::filesystem::path& lockFile,
                                                    Status* error = nullptr);

// What one activation request may carry: the second instance's arguments, cut to whole
// arguments that fit (a link clicked while the client runs is one short argument).
inline constexpr size_t kActivationMaxArguments = 32;
inline constexpr size_t kActivationMaxBytes = 32 * 1024;

// The holder's side of "bring the other instance's window back": a local socket (admitting
// only this user) on which `onShow` is called, on the listener's own thread, for every request,
// with the arguments the second instance forwarded (none from an older sender).
class ActivationListener {
 public:
  using OnShow = std::function<void(std::vector<std::string> arguments)>;
  static Result<std::unique_ptr<ActivationListener>> listen(const std::string& name, OnShow onShow);
  ~ActivationListener();

 private:
  ActivationListener() = default;
  std::unique_ptr<PipeServer> server_;
  OnShow onShow_;
  std::thread thread_;
};

// The arguments a request carries: in order, as many whole ones as fit within
// kActivationMaxArguments and kActivationMaxBytes; the rest are dropped.
std::vector<std::string> activationArgumentsThatFit(const std::vector<std::string>& arguments);

// The second instance's side: true when a holder listens and confirmed the request. The
// arguments that fit travel with it.
bool requestActivation(const std::string& name, const std::vector<std::string>& arguments = {});

}  // namespace vusk::platform
