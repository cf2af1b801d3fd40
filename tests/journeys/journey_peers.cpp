#include "journey_peers.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

#include <httplib.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "channel.h"
#include "foundation/web_engine_env.h"
#include "journey.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "support/free_port.h"
#include "support/pipe_folders.h"
#include "testbed/chat/chat_services.h"
#include "testbed/collector/collector_server.h"
#include "testbed/geoip/geoip_server.h"
#include "testbed/image_host/image_host_server.h"
#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"
#include "testbed/tray/session_bus.h"
#include "testbed/tray/tray_host.h"
#include "x_display.h"

namespace vusk::journeys {
namespace fs = std::filesystem;

// The loopback server a journey reaches through the core's proxy port: one body for every GET.
class TargetServer final : public testbed::HttpStandIn {
 public:
  explicit TargetServer(std::string body) : body_(std::move(body)) {}
  ~TargetServer() override { stop(); }
  const std::string& body() const { return body_; }

 protected:
  Answer handle(const Incoming&) override {
    Answer a;
    a.body = body_;
    a.contentType = "text/plain";
    return a;
  }

 private:
  std::string body_;
};

namespace {

// What the geo-IP service tells the client about its exit: an address and a country none of the
// demo nodes names (the exit line tells only a country the node's name does not already show).
constexpr const char* kExitAddress = "203.0.113.7";
constexpr const char* kExitCountryCode = "DE";

void setEnv(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string randomHex() {
  std::random_device rd;
  std::ostringstream s;
  s << std::hex << rd() << rd();
  return s.str();
}

// This machine's processes of the core program (by their command line, or by their image: the
// helper service starts the core through the file it checked, so its command line names the
// descriptor instead) whose command lines name `needle`.
std::vector<pid_t> coresUnder(const std::string& needle) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmd = readFile(entry.path() / "cmdline");
    for (char& c : cmd)
      if (c == '\0') c = ' ';
    if (cmd.find(needle) == std::string::npos) continue;
    std::error_code noImage;
    const bool core = cmd.find("VuskCore") != std::string::npos ||
                      fs::read_symlink(entry.path() / "exe", noImage).filename() == "VuskCore";
    if (core) found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  return found;
}

}  // namespace

Peers::Peers(const Journey& journey, const QString& language) : email_(kDemoEmail) {
  // A tray lives on a desktop: the client of such a journey runs on an X display too.
  if (journey.renderer == "opengl" || journey.tray) {
    display_ = std::make_unique<XDisplay>();
    if (display_->name().empty()) throw std::runtime_error(display_->error());
  }
  char dir[] = "/tmp/vusk-journey-XXXXXX";
  if (!::mkdtemp(dir)) throw std::runtime_error("no temporary folder");
  root_ = dir;
  const fs::path home = root_ / "home";
  fs::create_directories(home / ".config");
  fs::create_directories(root_ / "tmp");
  fs::permissions(root_ / "tmp", fs::perms::owner_all);  // also the session's runtime folder
  fs::create_directories(root_ / "platform");
  if (journey.smallDataDisk) mountDataDisk();
  setEnv("HOME", home.string());
  setEnv("TEMP", (root_ / "tmp").string());
  setEnv("TMP", (root_ / "tmp").string());
  setEnv("TMPDIR", (root_ / "tmp").string());
  setEnv("XDG_CONFIG_HOME", (home / ".config").string());
  setEnv("XDG_DATA_HOME", (home / ".local/share").string());
  setEnv("XDG_CACHE_HOME", (home / ".cache").string());
  setEnv("XDG_RUNTIME_DIR", (root_ / "tmp").string());
  setEnv("VUSK_PLATFORM_ROOT", (root_ / "platform").string());
  setEnv("VUSK_RUN_ROOT", root_.string());
  // The core's inbound for the panel's requests takes its port from a range of the run's own:
  // journeys side by side would otherwise move each other's between two starts.
  setEnv("VUSK_API_INBOUND_PORT_BASE", std::to_string(test::freePortRun(10)));
  // The web engine's shared memory in the run's own temporary folder, which goes with it: a
  // client the journey ends leaves nothing in /dev/shm.
  setEnv("QTWEBENGINE_CHROMIUM_FLAGS",
         std::string(quietWebEngineFlags()) + " --disable-dev-shm-usage");
  setEnv("LANG", "C.UTF-8");
  // No browser here: a link the client hands to the desktop fails to open, as on a machine
  // without one.
  setEnv("VUSK_SHELL_OPENER", "/bin/false");
  ::unsetenv("LANGUAGE");
  if (display_)
    useOpenGl(*display_);
  else
    useSoftwareScene();
  // The session bus is the run's own: with the desktop's notification area on it for a journey
  // with a tray, else one that is not there, so that nothing of the machine's session (its tray
  // among it) reaches the client.
  if (journey.tray) {
    bus_ = std::make_unique<testbed::SessionBus>((root_ / "tmp").string());
    setEnv("DBUS_SESSION_BUS_ADDRESS", bus_->address());
    tray_ = std::make_unique<testbed::TrayHostServer>(QString::fromStdString(bus_->address()));
  } else {
    setEnv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root_ / "tmp/no-session-bus").string());
  }
  ::unsetenv("http_proxy");
  ::unsetenv("https_proxy");
  ::unsetenv("all_proxy");
  // The desktop's proxy setting is the KDE one, in this run's own configuration folder, so the
  // journey sees what the client sets there and what it puts back.
  setEnv("VUSK_DESKTOP_PROXY", "kde");
  writeFile(home / ".config/kioslaverc", "[Proxy Settings]\nProxyType=0\n");

  testbed::PanelOptions po;
  po.flavour = testbed::flavourFromString(journey.flavour);
  panel_ = std::make_unique<testbed::PanelServer>(po);
  testbed::UserSeed demo;
  demo.email = email_;
  demo.password = kDemoPassword;
  demo.subscriptionYaml = journey.subscriptionYaml;
  panel_->addUser(demo);
  panel_->addDemoKnowledge();
  const std::string panelUrl = panel_->addHttp("http", "127.0.0.1").baseUrl();
  // The captcha page's widget scripts are the stand-in panel's.
  setEnv("VUSK_RECAPTCHA_SCRIPT_HOST", panelUrl);
  setEnv("VUSK_TURNSTILE_SCRIPT_HOST", panelUrl);

  chat_ = std::make_unique<testbed::ChatServices>();
  const std::string chatUrl =
      chat_->addHttps("https", "127.0.0.1", {"localhost"}).baseUrlFor("localhost");
  const fs::path chatCa = root_ / "chat-ca.pem";
  chat_->ca().writeCertPem(chatCa.string());
  setEnv("VUSK_CHAT_CA_FILE", chatCa.string());

  images_ = std::make_unique<testbed::ImageHostServer>();
  const std::string imageKey = "vusk-journey-image-key";
  images_->setKey(imageKey);
  if (!journey.skin.empty()) setEnv(kSkinVariable, journey.skin);
  if (journey.filePermissionsHold)
    setEnv(kFilePermissionsVariable, "1");
  else
    ::unsetenv(kFilePermissionsVariable);
  if (journey.networkAdapters.empty())
    ::unsetenv("VUSK_NETWORK_ADAPTERS");
  else
    setEnv("VUSK_NETWORK_ADAPTERS", journey.networkAdapters);
  for (const auto& [name, value] : journey.environment) setEnv(name.c_str(), value);
  // The user is online: every peer answers on loopback. Stated, so that a machine whose only
  // network is loopback (the platform reports it offline) runs the journeys as any other does.
  setEnv("VUSK_NETWORK_REACHABILITY", "online");
  setEnv("VUSK_IMAGE_HOST_URL", images_->addHost("http", "127.0.0.1").baseUrl());

  // The exit lookups ask a geo-IP service of the run's own instead of the public ones. On
  // 127.0.0.2: while connected the client sends the lookup through the core's proxy port (it
  // would ask 127.0.0.1 directly).
  geo_ = std::make_unique<testbed::GeoIpServer>();
  geo_->setAnswer(kExitAddress, kExitCountryCode);
  geo_->addHttp("http", "127.0.0.2");
  setEnv("VUSK_GEOIP_URL", geo_->routeUrl("http"));

  // Uncaught errors reach the crash reports: here, a collector of the run's own.
  collector_ = std::make_unique<testbed::CollectorServer>("vusk-journey-report-key");
  setEnv("VUSK_CRASH_REPORT_HOST", collector_->addHttp("http", "127.0.0.1").baseUrl());
  setEnv("VUSK_CRASH_REPORT_KEY", collector_->key());

  target_ = std::make_unique<TargetServer>("vusk-journey-" + randomHex());
  target_->addHttp("http", "127.0.0.1");

  storage_ = std::make_unique<testbed::StorageServer>(panel_->xorKey());
  nlohmann::json extra = nlohmann::json::object();
  extra["subscription"] = panel_->remoteSubscriptionSection(panelUrl);
  extra["features"] = {{"checkin_enabled", true}, {"mail_login_enabled", true}};
  extra["contact"] = {{"chatwoot_base_url", chatUrl}, {"chatwoot_website_token", "demo-token"}};
  if (!journey.builtInApiProxyNodes.empty())
    extra["contact"]["api_proxy_nodes"] = nlohmann::json::parse(journey.builtInApiProxyNodes);
  extra["ticket"] = {{"imgbb_api_key", imageKey}};
  const nlohmann::json doc = testbed::StorageServer::remoteConfig(
      testbed::toString(po.flavour), {panelUrl}, extra, panel_->apiPrefix());
  storage_->putPlain("/vusk/config.json", doc);
  storage_->putEnciphered("/vusk/config.enc", doc);
  const std::string storageUrl = storage_->addHttp("http", "127.0.0.1").baseUrl();

  for (const auto& [name, value] :
       testbed::StorageServer::clientSettings(storageUrl, panelUrl, testbed::toString(po.flavour),
                                              panel_->apiPrefix(), panel_->xorKey()))
    setEnv(name.c_str(), value);

  // The web-view runtime as its updater records it for the user, so the support chat is offered.
  platform::registry().setString(
      platform::RegHive::CurrentUser,
      "SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", "pv",
      "120.0.2210.91");

  seedSettings(language);
}

Peers::~Peers() {
  stopInstalledServices();
  if (storage_) storage_->stop();
  if (panel_) panel_->stop();
  if (chat_) chat_->stop();
  if (images_) images_->stop();
  if (geo_) geo_->stop();
  if (target_) target_->stop();
  if (collector_) collector_->stop();
  tray_.reset();
  bus_.reset();
  vusk::test::removePipeFoldersOutside(root_ / "platform");
  if (!dataDisk_.empty()) ::umount2(dataDisk_.c_str(), MNT_DETACH);
  std::error_code ec;
  fs::remove_all(root_, ec);
}

// A tmpfs of its own: the data folder holds a few dozen kilobytes, so a few megabytes fill
// quickly and leave the rest of the machine alone.
void Peers::mountDataDisk() {
  const fs::path folder = root_ / "platform/AppData";
  fs::create_directories(folder);
  const auto skip = [&](const std::string& what) {
    const std::string reason = what + ": " + std::strerror(errno);
    std::error_code ec;
    fs::remove_all(root_, ec);
    throw JourneySkipped("no small data disk can be mounted here (" + reason + ")");
  };
  if (::unshare(CLONE_NEWNS) != 0) skip("no mount namespace of the run's own");
  // Nothing mounted here travels back to the machine's own namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    skip("mounts cannot be made private");
  if (::mount("vusk-journey-disk", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
              "size=4m,mode=0700") != 0)
    skip("tmpfs refused");
  dataDisk_ = folder;
}

namespace {
constexpr const char* kFillerName = ".journey-disk-filler";
}

std::string Peers::fillDataDisk() const {
  if (dataDisk_.empty()) return "the journey has no small data disk";
  const fs::path filler = dataDisk_ / kFillerName;
  const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return std::string("no filler file: ") + std::strerror(errno);
  // Big blocks first, then single bytes: the disk is full when not one more byte fits.
  const std::string block(64 * 1024, 'x');
  int error = 0;
  for (size_t size : {block.size(), size_t(4096), size_t(1)}) {
    for (;;) {
      const ssize_t n = ::write(fd, block.data(), size);
      if (n < 0 && errno == EINTR) continue;
      if (n == static_cast<ssize_t>(size)) continue;
      error = n < 0 ? errno : ENOSPC;
      break;
    }
    if (error != ENOSPC) break;
  }
  ::close(fd);
  return error == ENOSPC ? std::string() : std::string("filling stopped: ") + std::strerror(error);
}

std::string Peers::freeDataDisk() const {
  if (dataDisk_.empty()) return "the journey has no small data disk";
  std::error_code ec;
  fs::remove(dataDisk_ / kFillerName, ec);
  return ec ? "the filler stays: " + ec.message() : std::string();
}

// The settings an earlier run would have left: the run's language, and a proxy port of the
// run's own (journeys run side by side; none may assume the usual port is free).
void Peers::seedSettings(const QString& language) {
  QJsonObject config{
      {QStringLiteral("appSetting"), QJsonObject{{QStringLiteral("locale"), language}}},
      {QStringLiteral("patchClashConfig"),
       QJsonObject{{QStringLiteral("mixed-port"), test::freePort()}}}};
  nlohmann::json prefs = {
      {"config", QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString()},
      {"config_schema_version", 3}};
  writeFile(root_ / "platform/AppData/shared_preferences.json", prefs.dump());
}

std::optional<std::string> Peers::desktopProxy(const std::string& key) const {
  std::istringstream lines(readFile(root_ / "home/.config/kioslaverc"));
  bool inGroup = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.front() == '[') {
      inGroup = line.rfind("[Proxy Settings]", 0) == 0;
      continue;
    }
    const auto eq = line.find('=');
    if (inGroup && eq != std::string::npos && line.substr(0, eq) == key) return line.substr(eq + 1);
  }
  return std::nullopt;
}

fs::path Peers::coreHome() const {
  std::error_code ec;
  fs::path config;
  for (auto it = fs::recursive_directory_iterator(root_, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->path().filename() == "running_config.yaml") config = it->path();
  }
  return config.empty() ? fs::path() : config.parent_path();
}

std::string Peers::coreGet(const std::string& path, bool* ok) const {
  *ok = false;
  const fs::path home = coreHome();
  if (home.empty()) return "no running configuration of a core";
  const fs::path config = home / "running_config.yaml";
  const std::string text = readFile(config);
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(R"(external-controller"?\s*:\s*"?([0-9.]+):(\d+))")))
    return "the running configuration names no controller";
  const std::string host = m[1];
  const int port = std::stoi(m[2]);
  std::string secret;
  if (std::regex_search(text, m, std::regex(R"(\bsecret"?\s*:\s*"?([^"\s,}]*))"))) secret = m[1];
  httplib::Client client(host, port);
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  httplib::Headers headers;
  if (!secret.empty()) headers.emplace("Authorization", "Bearer " + secret);
  auto res = client.Get(path.c_str(), headers);
  if (!res) return "the core's controller did not answer";
  if (res->status != 200) return "the core's controller answered " + std::to_string(res->status);
  *ok = true;
  return res->body;
}

bool Peers::coreRunning() const { return !coresUnder(root_.string()).empty(); }

std::string Peers::fetchThroughProxy(int port, bool* ok) const {
  *ok = false;
  const auto target = target_->listener("http");
  httplib::Client client(target.host, target.port);
  client.set_proxy("127.0.0.1", port);
  client.set_connection_timeout(3);
  client.set_read_timeout(5);
  auto res = client.Get("/through-the-core");
  if (!res) return "no answer through the proxy port " + std::to_string(port);
  if (res->status != 200) return "the proxy port answered " + std::to_string(res->status);
  *ok = true;
  return res->body;
}

std::string Peers::targetBody() const { return target_->body(); }

std::vector<std::string> Peers::reportedErrors() const {
  std::vector<std::string> errors;
  for (const testbed::CollectedEvent& e : collector_->events()) {
    if (e.event.contains("exception")) errors.push_back(e.event["exception"].dump());
  }
  return errors;
}

std::vector<int> Peers::corePids() const {
  std::vector<int> pids;
  for (pid_t pid : coresUnder(root_.string())) pids.push_back(static_cast<int>(pid));
  return pids;
}

// The services the run's client installed (the helper service) keep running after the client,
// as installed services do; they go with the run, and so do the processes of its programs.
void Peers::stopInstalledServices() const {
  platform::ServiceManager services(root_ / "platform" / "Services");
  for (const std::string& name : services.serviceNames()) {
    services.controlService(name, platform::service::kControlStop);
    services.waitForState(name, platform::service::kStopped, std::chrono::seconds(10));
    services.deleteService(name);
  }
  for (const char* program : {"VuskHelperService", "VuskCore"})
    for (pid_t pid : platform::findProcessesByExecutable(root_ / "install" / program))
      ::kill(pid, SIGKILL);
}

void Peers::stopStrayCores() const {
  for (pid_t pid : coresUnder(root_.string())) ::kill(pid, SIGKILL);
}

}  // namespace vusk::journeys
