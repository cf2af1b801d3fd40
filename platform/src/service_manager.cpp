#include "platform/service_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/pipe.h"
#include "platform/process.h"
#include "platform/process_info.h"

namespace vusk::platform {
namespace detail {
extern std::atomic<bool> gServiceDispatcherConnected;
}
namespace fs = std::filesystem;
using nlohmann::ordered_json;
using namespace std::chrono_literals;

namespace {

constexpr const char* kFormat = "vusk-services-1";

std::string randomToken() {
  std::random_device rd;
  static const char* kHex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 32; ++i) s.push_back(kHex[rd() & 15]);
  return s;
}

ordered_json statusToJson(const ServiceStatus& s) {
  return {{"serviceType", s.serviceType},
          {"currentState", s.currentState},
          {"controlsAccepted", s.controlsAccepted},
          {"win32ExitCode", s.win32ExitCode},
          {"serviceSpecificExitCode", s.serviceSpecificExitCode},
          {"checkPoint", s.checkPoint},
          {"waitHint", s.waitHint},
          {"processId", s.processId}};
}

ServiceStatus statusFromJson(const ordered_json& j) {
  ServiceStatus s;
  s.serviceType = j.value("serviceType", service::kWin32OwnProcess);
  s.currentState = j.value("currentState", service::kStopped);
  s.controlsAccepted = j.value("controlsAccepted", 0u);
  s.win32ExitCode = j.value("win32ExitCode", 0u);
  s.serviceSpecificExitCode = j.value("serviceSpecificExitCode", 0u);
  s.checkPoint = j.value("checkPoint", 0u);
  s.waitHint = j.value("waitHint", 0u);
  s.processId = j.value("processId", 0);
  return s;
}

// The start time of a process (field 22 of /proc/<pid>/stat), none when it is gone or a zombie.
std::optional<std::string> processStartTime(int pid) {
  if (pid <= 0) return std::nullopt;
  auto stat = readWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return std::nullopt;
  auto close = stat->rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::vector<std::string> fields;
  std::string cur;
  for (size_t i = close + 2; i < stat->size(); ++i) {
    char c = (*stat)[i];
    if (c == ' ' || c == '\n') {
      fields.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") return std::nullopt;
  return fields[19];
}

bool validServiceName(const std::string& n) {
  if (n.empty() || n.size() > 256) return false;
  for (char c : n)
    if (c == '/' || c == '\\' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

struct Table {
  ordered_json services = ordered_json::object();
  ordered_json* find(const std::string& name) {
    auto it = services.find(name);
    return it == services.end() ? nullptr : &*it;
  }
};

// A service whose process is gone without a STOPPED report is stopped with 1067.
bool reconcile(Table& t) {
  bool changed = false;
  for (auto it = t.services.begin(); it != t.services.end();) {
    auto& e = it.value();
    ServiceStatus st = statusFromJson(e["status"]);
    if (st.currentState != service::kStopped && st.processId > 0) {
      auto start = processStartTime(st.processId);
      if (!start || *start != e.value("pidStart", std::string())) {
        st.currentState = service::kStopped;
        st.controlsAccepted = 0;
        st.win32ExitCode = win32::kProcessAborted;
        st.processId = 0;
        e["status"] = statusToJson(st);
        changed = true;
      }
    }
    if (st.currentState == service::kStopped && e.value("deletePending", false)) {
      it = t.services.erase(it);
      changed = true;
      continue;
    }
    ++it;
  }
  return changed;
}

Status withTable(const fs::path& dir, const std::function<bool(Table&)>& fn) {
  std::error_code ec;
  fs::create_directories(dir.parent_path(), ec);
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    return Status::fromErrno(errno, dir.string());
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return Status::error(win32::kAccessDenied);
  const fs::path file = dir / "services.json";
  FileLock lock(dir / "services.lock");
  if (!lock.held()) return lock.status();
  Table t;
  Status readErr;
  if (auto text = readWholeFile(file, &readErr)) {
    ordered_json doc = ordered_json::parse(*text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("format", "") != kFormat ||
        !doc.contains("services") || !doc["services"].is_object())
      setFileAside(file, "services", "service table is unreadable");
    else
      t.services = doc["services"];
  } else if (readErr.code != win32::kFileNotFound) {
    return readErr;
  }
  bool changed = reconcile(t);
  changed = fn(t) || changed;
  if (!changed) return {};
  ordered_json doc = {{"format", kFormat}, {"services", t.services}};
  return writeFileAtomically(file, doc.dump(1) + "\n", 0600);
}

std::string controlPipeName(const std::string& service) {
  // in the protected namespace: no other user can take the name first
  return "\\\\.\\pipe\\ProtectedPrefix\\Administrators\\vusk-scm-control-" + service;
}

}  // namespace

ServiceManager::ServiceManager(fs::path dir) : dir_(std::move(dir)) {}

fs::path ServiceManager::directory() const {
  return dir_.empty() ? platformRoot() / "Services" : dir_;
}

Status ServiceManager::createService(const ServiceConfig& config) {
  if (!validServiceName(config.name))
    return Status::error(
        123, "The filename, directory name, or volume label syntax is incorrect. (os error 123)");
  if (config.binaryPath.empty()) return Status::error(win32::kInvalidParameter);
  int code = 0;
  Status st = withTable(directory(), [&](Table& t) {
    if (auto* e = t.find(config.name)) {
      code =
          e->value("deletePending", false) ? win32::kServiceMarkedForDelete : win32::kServiceExists;
      return false;
    }
    ServiceStatus initial;
    initial.win32ExitCode = win32::kServiceNeverStarted;
    t.services[config.name] = {
        {"displayName", config.displayName.empty() ? config.name : config.displayName},
        {"binaryPath", config.binaryPath},
        {"startType", config.startType},
        {"status", statusToJson(initial)},
        {"deletePending", false}};
    return true;
  });
  if (!st) return st;
  return code ? Status::error(code) : Status{};
}

Status ServiceManager::deleteService(const std::string& name) {
  int code = 0;
  Status st = withTable(directory(), [&](Table& t) {
    auto* e = t.find(name);
    if (!e) {
      code = win32::kServiceDoesNotExist;
      return false;
    }
    if (e->value("deletePending", false)) {
      code = win32::kServiceMarkedForDelete;
      return false;
    }
    if (statusFromJson((*e)["status"]).currentState == service::kStopped)
      t.services.erase(name);
    else
      (*e)["deletePending"] = true;
    return true;
  });
  if (!st) return st;
  return code ? Status::error(code) : Status{};
}

Result<ServiceConfig> ServiceManager::queryConfig(const std::string& name) const {
  std::optional<ServiceConfig> out;
  Status st = withTable(directory(), [&](Table& t) {
    if (auto* e = t.find(name))
      out = ServiceConfig{name, e->value("displayName", name), e->value("binaryPath", ""),
                          e->value("startType", service::kDemandStart)};
    return false;
  });
  if (!st) return st;
  if (!out) return Status::error(win32::kServiceDoesNotExist);
  return *out;
}

Result<ServiceStatus> ServiceManager::queryStatus(const std::string& name) const {
  std::optional<ServiceStatus> out;
  Status st = withTable(directory(), [&](Table& t) {
    if (auto* e = t.find(name)) out = statusFromJson((*e)["status"]);
    return false;
  });
  if (!st) return st;
  if (!out) return Status::error(win32::kServiceDoesNotExist);
  return *out;
}

std::vector<std::string> ServiceManager::serviceNames() const {
  std::vector<std::string> out;
  withTable(directory(), [&](Table& t) {
    for (auto& [n, e] : t.services.items()) out.push_back(n);
    return false;
  });
  return out;
}

std::vector<std::string> ServiceManager::servicesInProcess(int pid) const {
  std::vector<std::string> out;
  if (pid <= 0) return out;
  withTable(directory(), [&](Table& t) {
    for (auto& [n, e] : t.services.items()) {
      auto s = statusFromJson(e["status"]);
      if (s.currentState != service::kStopped && s.processId == pid) out.push_back(n);
    }
    return false;
  });
  return out;
}

Status ServiceManager::startService(const std::string& name,
                                    const std::vector<std::string>& extraArgs) {
  const std::string token = randomToken();
  std::vector<std::string> argv;
  int code = 0;
  Status st = withTable(directory(), [&](Table& t) {
    auto* e = t.find(name);
    if (!e) {
      code = win32::kServiceDoesNotExist;
      return false;
    }
    if (e->value("deletePending", false)) {
      code = win32::kServiceMarkedForDelete;
      return false;
    }
    if (e->value("startType", service::kDemandStart) == service::kDisabled) {
      code = 1058;  // ERROR_SERVICE_DISABLED
      return false;
    }
    if (statusFromJson((*e)["status"]).currentState != service::kStopped) {
      code = win32::kServiceAlreadyRunning;
      return false;
    }
    argv = splitWindowsCommandLine(e->value("binaryPath", ""));
    if (argv.empty() || ::access(argv[0].c_str(), X_OK) != 0) {
      code = win32::kFileNotFound;
      return false;
    }
    ServiceStatus pending;
    pending.currentState = service::kStartPending;
    (*e)["status"] = statusToJson(pending);
    (*e)["token"] = token;
    (*e)["pidStart"] = "";
    return true;
  });
  if (!st) return st;
  if (code) return Status::error(code);

  auto markStopped = [&](uint32_t exitCode) {
    withTable(directory(), [&](Table& t) {
      auto* e = t.find(name);
      if (!e || e->value("token", "") != token) return false;
      ServiceStatus s;
      s.win32ExitCode = exitCode;
      (*e)["status"] = statusToJson(s);
      return true;
    });
  };

  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) {
    markStopped(win32::kServiceRequestTimeout);
    return Status::fromErrno(errno);
  }
  ProcessOptions o;
  o.program = argv[0];
  o.arguments.assign(argv.begin() + 1, argv.end());
  // A service gets the system's environment, not its starter's: only these pass through.
  o.inheritEnvironment = false;
  // (the platform root setting and the folders it falls back on, so both resolve one root)
  for (const char* keep : {"PATH", "LANG", "LC_ALL", "TZ", "TMPDIR", "HOME", "XDG_DATA_HOME",
                           "VUSK_PLATFORM_ROOT", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) o.environment[keep] = v;
  if (!o.environment.count("PATH")) o.environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
  for (auto& [k, v] : std::map<std::string, std::optional<std::string>>{
           {"VUSK_SCM_SERVICE", name},
           {"VUSK_SCM_TOKEN", token},
           {"VUSK_SCM_DIR", directory().string()},
           {"VUSK_SCM_READY_FD", "3"},
           {"VUSK_SCM_START_ARGS", ordered_json(extraArgs).dump()},
           {"ProgramData", programDataDir().string()}})
    o.environment[k] = v;
  o.newSession = true;
  o.outputFile = directory() / (name + ".log");
  o.passDescriptors = {{3, ready[1]}};
  auto proc = Process::start(std::move(o));
  ::close(ready[1]);
  if (!proc) {
    ::close(ready[0]);
    markStopped(static_cast<uint32_t>(proc.code()));
    return proc.status;
  }
  const int pid = (*proc)->pid();
  (*proc)->detach();
  withTable(directory(), [&](Table& t) {
    auto* e = t.find(name);
    if (!e || e->value("token", "") != token) return false;
    auto s = statusFromJson((*e)["status"]);
    if (s.processId == 0) s.processId = pid;
    (*e)["status"] = statusToJson(s);
    if (e->value("pidStart", std::string()).empty())
      (*e)["pidStart"] = processStartTime(pid).value_or("");
    return true;
  });

  pollfd p{ready[0], POLLIN, 0};
  int r;
  while ((r = ::poll(&p, 1, static_cast<int>(startTimeout_.count()))) < 0 && errno == EINTR) {
  }
  char byte = 0;
  const bool connected = r > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'R';
  ::close(ready[0]);
  if (!connected) {
    ::kill(pid, SIGKILL);
    markStopped(r == 0 ? win32::kServiceRequestTimeout : win32::kProcessAborted);
    return Status::error(win32::kServiceRequestTimeout);
  }
  return {};
}

Result<ServiceStatus> ServiceManager::controlService(const std::string& name, uint32_t control,
                                                     uint32_t eventType, uint32_t sessionId) {
  auto status = queryStatus(name);
  if (!status) return status.status;
  const auto s = *status;
  if (s.currentState == service::kStopped) return Status::error(win32::kServiceNotActive);
  uint32_t needed = 0;
  switch (control) {
    case service::kControlStop:
      needed = service::kAcceptStop;
      break;
    case service::kControlPause:
    case service::kControlContinue:
      needed = service::kAcceptPauseContinue;
      break;
    case service::kControlSessionChange:
      needed = service::kAcceptSessionChange;
      break;
    case service::kControlInterrogate:
      break;
    default:
      if (control < 128 || control > 255) return Status::error(win32::kInvalidServiceControl);
  }
  if (control != service::kControlInterrogate &&
      (s.currentState == service::kStartPending || s.currentState == service::kStopPending))
    return Status::error(win32::kServiceCannotAcceptCtrl);
  if (needed && !(s.controlsAccepted & needed)) return Status::error(win32::kInvalidServiceControl);

  PipeClientOptions opts;
  opts.expectedServerUid = processUserId(s.processId);
  if (!opts.expectedServerUid) return Status::error(win32::kServiceCannotAcceptCtrl);
  auto conn = openPipe(controlPipeName(name), opts);
  if (!conn) return Status::error(win32::kServiceCannotAcceptCtrl);
  const std::string request = "CTRL " + std::to_string(control) + " " + std::to_string(eventType) +
                              " " + std::to_string(sessionId) + "\n";
  if (!(*conn)->writeAll(request)) return Status::error(win32::kServiceCannotAcceptCtrl);
  (*conn)->shutdownWrite();
  if ((*conn)->waitReadable(30s) != 1) return Status::error(win32::kServiceRequestTimeout);
  auto reply = (*conn)->readToEnd(64);
  if (!reply || reply->empty()) return Status::error(win32::kServiceCannotAcceptCtrl);
  const int code = std::atoi(reply->c_str());
  if (code != 0) return Status::error(code);
  return queryStatus(name);
}

Result<ServiceStatus> ServiceManager::waitForState(const std::string& name, uint32_t state,
                                                   std::chrono::milliseconds limit) const {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    auto s = queryStatus(name);
    if (!s || s->currentState == state) return s;
    if (std::chrono::steady_clock::now() >= deadline) return Status::error(win32::kWaitTimeout);
    std::this_thread::sleep_for(10ms);
  }
}

void ServiceManager::notifySessionChange(uint32_t eventType, uint32_t sessionId) {
  for (const auto& name : serviceNames()) {
    auto s = queryStatus(name);
    if (s && s->currentState == service::kRunning &&
        (s->controlsAccepted & service::kAcceptSessionChange))
      controlService(name, service::kControlSessionChange, eventType, sessionId);
  }
}

// ---------------------------------------------------------------------------- dispatcher

namespace {

std::atomic<int> gLastServiceError{0};

struct Dispatcher {
  std::mutex mutex;
  std::string service;
  std::string token;
  fs::path dir;
  ServiceControlHandler handler;
  bool stopped = false;
  PipeServer* server = nullptr;
};

std::mutex gDispatcherMutex;
Dispatcher* gDispatcher = nullptr;

}  // namespace

struct ServiceStatusHandleTag {};

bool startServiceCtrlDispatcher(const std::string& /*name*/, ServiceMain serviceMain) {
  const char* svc = std::getenv("VUSK_SCM_SERVICE");
  const char* token = std::getenv("VUSK_SCM_TOKEN");
  const char* dir = std::getenv("VUSK_SCM_DIR");
  const char* readyFd = std::getenv("VUSK_SCM_READY_FD");
  if (!svc || !token || !dir || !readyFd || !*token) {
    gLastServiceError = win32::kFailedServiceControllerConnect;
    return false;
  }
  Dispatcher d;
  d.service = svc;
  d.token = token;
  d.dir = dir;
  // The token must be the one the service manager wrote for this start into its table, which
  // only the manager's user can read: a copied environment does not make a service.
  bool genuine = false;
  const std::string pidStart = [] {
    auto stat = readWholeFile("/proc/self/stat");
    if (!stat) return std::string();
    auto close = stat->rfind(')');
    std::vector<std::string> f;
    std::string cur;
    for (size_t i = close + 2; i < stat->size(); ++i) {
      char c = (*stat)[i];
      if (c == ' ' || c == '\n') {
        f.push_back(cur);
        cur.clear();
      } else {
        cur.push_back(c);
      }
    }
    return f.size() > 19 ? f[19] : std::string();
  }();
  withTable(d.dir, [&](Table& t) {
    auto* e = t.find(d.service);
    if (!e || e->value("token", "") != d.token) return false;
    if (statusFromJson((*e)["status"]).currentState != service::kStartPending) return false;
    genuine = true;
    auto s = statusFromJson((*e)["status"]);
    s.processId = ::getpid();
    (*e)["status"] = statusToJson(s);
    (*e)["pidStart"] = pidStart;
    return true;
  });
  if (!genuine) {
    gLastServiceError = win32::kFailedServiceControllerConnect;
    return false;
  }
  PipeServerOptions opts;
  opts.access.uids = {0, ::geteuid()};
  auto server = PipeServer::create(controlPipeName(d.service), std::move(opts));
  if (!server) {
    gLastServiceError = server.code();
    return false;
  }
  d.server = server->get();
  {
    std::lock_guard lock(gDispatcherMutex);
    gDispatcher = &d;
  }
  const int fd = std::atoi(readyFd);
  const char ok = 'R';
  (void)!::write(fd, &ok, 1);
  ::close(fd);
  // the service's own children are no services
  for (const char* v : {"VUSK_SCM_TOKEN", "VUSK_SCM_READY_FD"}) ::unsetenv(v);
  detail::gServiceDispatcherConnected = true;

  // ServiceMain gets the service name followed by the arguments given to the start
  std::vector<std::string> mainArgs{d.service};
  if (const char* extra = std::getenv("VUSK_SCM_START_ARGS")) {
    ordered_json j = ordered_json::parse(extra, nullptr, false);
    if (j.is_array())
      for (const auto& a : j)
        if (a.is_string()) mainArgs.push_back(a.get<std::string>());
  }
  ::unsetenv("VUSK_SCM_START_ARGS");
  std::thread([serviceMain = std::move(serviceMain), mainArgs = std::move(mainArgs)] {
    serviceMain(mainArgs);
  }).detach();

  for (;;) {
    {
      std::lock_guard lock(d.mutex);
      if (d.stopped) break;
    }
    auto conn = d.server->accept();
    if (!conn) break;  // stopped
    std::string request;
    char buf[128];
    while (request.size() < 256 && request.find('\n') == std::string::npos) {
      if ((*conn)->waitReadable(5s) != 1) break;
      long n = (*conn)->read(buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    unsigned control = 0, eventType = 0, session = 0;
    uint32_t code = win32::kInvalidServiceControl;
    if (std::sscanf(request.c_str(), "CTRL %u %u %u", &control, &eventType, &session) == 3) {
      ServiceControlHandler h;
      {
        std::lock_guard lock(d.mutex);
        h = d.handler;
      }
      code = h ? h(control, eventType, session) : win32::kServiceCannotAcceptCtrl;
    }
    (*conn)->writeAll(std::to_string(code) + "\n");
  }
  {
    std::lock_guard lock(gDispatcherMutex);
    gDispatcher = nullptr;
  }
  return true;
}

ServiceStatusHandle registerServiceCtrlHandlerEx(const std::string& /*name*/,
                                                 ServiceControlHandler handler) {
  std::lock_guard lock(gDispatcherMutex);
  if (!gDispatcher) {
    gLastServiceError = win32::kFailedServiceControllerConnect;
    return nullptr;
  }
  std::lock_guard dl(gDispatcher->mutex);
  gDispatcher->handler = std::move(handler);
  static ServiceStatusHandleTag tag;
  return &tag;
}

Status setServiceStatus(ServiceStatusHandle handle, const ServiceStatus& status) {
  std::lock_guard lock(gDispatcherMutex);
  if (!handle || !gDispatcher) return Status::error(win32::kInvalidHandle);
  Dispatcher& d = *gDispatcher;
  bool written = false;
  Status st = withTable(d.dir, [&](Table& t) {
    auto* e = t.find(d.service);
    if (!e || e->value("token", "") != d.token) return false;
    ServiceStatus s = status;
    s.processId = s.currentState == service::kStopped ? 0 : ::getpid();
    (*e)["status"] = statusToJson(s);
    if (s.currentState == service::kStopped && e->value("deletePending", false))
      t.services.erase(d.service);
    written = true;
    return true;
  });
  if (!st) return st;
  if (!written) return Status::error(win32::kInvalidHandle);
  if (status.currentState == service::kStopped) {
    std::lock_guard dl(d.mutex);
    d.stopped = true;
    d.server->stop();
  }
  return {};
}

int lastServiceError() { return gLastServiceError.load(); }

// ---------------------------------------------------------------------------- sc texts

std::string serviceStateName(uint32_t state) {
  switch (state) {
    case service::kStopped:
      return "STOPPED";
    case service::kStartPending:
      return "START_PENDING";
    case service::kStopPending:
      return "STOP_PENDING";
    case service::kRunning:
      return "RUNNING";
    case service::kContinuePending:
      return "CONTINUE_PENDING";
    case service::kPausePending:
      return "PAUSE_PENDING";
    case service::kPaused:
      return "PAUSED";
    default:
      return "UNKNOWN";
  }
}

namespace {
std::string hexCode(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", v);
  return buf;
}

std::string statusBlock(const std::string& name, const ServiceStatus& s, bool withPid) {
  const bool stoppable = s.controlsAccepted & service::kAcceptStop;
  const bool pausable = s.controlsAccepted & service::kAcceptPauseContinue;
  const bool shutdown = s.controlsAccepted & service::kAcceptShutdown;
  std::string out = "\nSERVICE_NAME: " + name + "\n";
  out += "        TYPE               : " + std::to_string(s.serviceType) + "  WIN32_OWN_PROCESS\n";
  out += "        STATE              : " + std::to_string(s.currentState) + "  " +
         serviceStateName(s.currentState) + "\n";
  out += std::string("                                (") +
         (stoppable ? "STOPPABLE" : "NOT_STOPPABLE") + ", " +
         (pausable ? "PAUSABLE" : "NOT_PAUSABLE") + ", " +
         (shutdown ? "ACCEPTS_SHUTDOWN" : "IGNORES_SHUTDOWN") + ")\n";
  out += "        WIN32_EXIT_CODE    : " + std::to_string(s.win32ExitCode) + "  (" +
         hexCode(s.win32ExitCode) + ")\n";
  out += "        SERVICE_EXIT_CODE  : " + std::to_string(s.serviceSpecificExitCode) + "  (" +
         hexCode(s.serviceSpecificExitCode) + ")\n";
  out += "        CHECKPOINT         : " + hexCode(s.checkPoint) + "\n";
  out += "        WAIT_HINT          : " + hexCode(s.waitHint) + "\n";
  if (withPid) {
    out += "        PID                : " + std::to_string(s.processId) + "\n";
    out += "        FLAGS              :\n";
  }
  return out;
}
}  // namespace

std::string formatScQuery(const std::string& name, const ServiceStatus& status) {
  return statusBlock(name, status, false);
}

std::string formatScFailure(const std::string& operation, int code) {
  return "[SC] " + operation + " FAILED " + std::to_string(code) + ":\n\n" + systemMessage(code) +
         "\n\n";
}

int runScCommand(const std::vector<std::string>& args, std::string& out, ServiceManager& sm) {
  out.clear();
  auto usage = [&] {
    out =
        "DESCRIPTION:\n        SC is a command line program used for communicating with the\n"
        "        Service Control Manager and services.\nUSAGE:\n"
        "        sc <command> [service name] <option1> <option2>...\n";
    return win32::kInvalidParameter;
  };
  if (args.size() < 2) return usage();
  const std::string cmd = args[0];
  const std::string name = args[1];
  auto fail = [&](const std::string& op, int code) {
    out = formatScFailure(
        code == win32::kServiceDoesNotExist && op != "EnumQueryServicesStatus:OpenService"
            ? "OpenService"
            : op,
        code);
    return code;
  };
  if (cmd == "query" || cmd == "queryex") {
    auto s = sm.queryStatus(name);
    if (!s) return fail("EnumQueryServicesStatus:OpenService", s.code());
    out = statusBlock(name, *s, cmd == "queryex");
    return 0;
  }
  if (cmd == "start") {
    std::vector<std::string> extra(args.begin() + 2, args.end());
    if (auto st = sm.startService(name, extra); !st) return fail("StartService", st.code);
    auto s = sm.queryStatus(name);
    if (!s) return fail("QueryServiceStatus", s.code());
    out = statusBlock(name, *s, true);
    return 0;
  }
  if (cmd == "stop" || cmd == "interrogate" || cmd == "control") {
    uint32_t control = cmd == "stop"          ? service::kControlStop
                       : cmd == "interrogate" ? service::kControlInterrogate
                                              : 0;
    if (cmd == "control") {
      if (args.size() < 3) return usage();
      control = static_cast<uint32_t>(std::strtoul(args[2].c_str(), nullptr, 10));
    }
    auto s = sm.controlService(name, control);
    if (!s) return fail("ControlService", s.code());
    out = statusBlock(name, *s, false);
    return 0;
  }
  if (cmd == "delete") {
    if (auto st = sm.deleteService(name); !st) return fail("DeleteService", st.code);
    out = "[SC] DeleteService SUCCESS\n";
    return 0;
  }
  if (cmd == "create") {
    ServiceConfig c;
    c.name = name;
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
      std::string key = args[i];
      for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      const std::string& v = args[i + 1];
      if (key == "binpath=") {
        c.binaryPath = v;
      } else if (key == "displayname=") {
        c.displayName = v;
      } else if (key == "start=") {
        if (v == "auto")
          c.startType = service::kAutoStart;
        else if (v == "demand")
          c.startType = service::kDemandStart;
        else if (v == "disabled")
          c.startType = service::kDisabled;
        else
          return usage();
      } else {
        return usage();
      }
    }
    if (auto st = sm.createService(c); !st) return fail("CreateService", st.code);
    out = "[SC] CreateService SUCCESS\n";
    return 0;
  }
  if (cmd == "qc") {
    auto c = sm.queryConfig(name);
    if (!c) return fail("OpenService", c.code());
    const char* start = c->startType == service::kAutoStart  ? "2   AUTO_START"
                        : c->startType == service::kDisabled ? "4   DISABLED"
                                                             : "3   DEMAND_START";
    out = "[SC] QueryServiceConfig SUCCESS\n\nSERVICE_NAME: " + name +
          "\n        TYPE               : 10  WIN32_OWN_PROCESS\n        START_TYPE         : " +
          start + "\n        BINARY_PATH_NAME   : " + c->binaryPath +
          "\n        DISPLAY_NAME       : " + c->displayName + "\n";
    return 0;
  }
  return usage();
}

}  // namespace vusk::platform
