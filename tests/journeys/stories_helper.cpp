// The journeys of the helper service's road: TUN switched on from the home, the helper
// installed through the client's own install road, the core run by the helper or as the user.

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "journey.h"
#include "l10n/message_catalogue.h"

namespace vusk::journeys {

// Named, not anonymous: the stories' files may be compiled as one.
namespace helper_road {

namespace fs = std::filesystem;

const QString kEmail = QString::fromLatin1(kDemoEmail);
const QString kPassword = QString::fromLatin1(kDemoPassword);

// The TUN segment of the home's mode bar: its label, the same in every language.
const Text kTunSegment = literal(QStringLiteral("TUN"));

// Reads to the end of the stream and does not ask for a size first, which also suits files in
// /proc. A file that cannot be opened gives an empty string.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The demo account signed in on the first start, up to home.
std::vector<Step> startSignedIn() {
  // Ends only when the connect button shows, so the steps a journey adds can click on the home at
  // once.
  std::vector<Step> steps{launch()};
  steps.push_back(type("email", t("xboardEmail"), kEmail));
  steps.push_back(type("password", t("xboardPassword"), kPassword));
  steps.push_back(click("log-in", t("xboardLogin")));
  steps.push_back(see("home", t("uiConnect")).within(30s));
  return steps;
}

// The client's stored settings document ("config" inside the preferences file); null when
// there is none yet.
nlohmann::json storedConfig(World& w) {
  // The settings are JSON inside JSON: "config" is a string whose text is a document of its own,
  // so it is parsed twice. A missing file, key or string gives null; a broken inner text gives a
  // discarded value, which callers catch with is_object().
  const nlohmann::json prefs = nlohmann::json::parse(
      readText(w.dataRoot() / "platform/AppData/shared_preferences.json"), nullptr, false);
  if (!prefs.is_object() || !prefs.contains("config") || !prefs["config"].is_string())
    return nlohmann::json();
  return nlohmann::json::parse(prefs["config"].get<std::string>(), nullptr, false);
}

// "" when the stored TUN setting is `on`, else what it is.
std::string storedTunIs(World& w, bool on) {
  // Whatever is absent counts as off: no settings document, no patchClashConfig, no tun or no
  // enable. Asked for off, such a state passes; asked for on, it fails and the message shows the
  // tun part that was found.
  const nlohmann::json config = storedConfig(w);
  const nlohmann::json tun = config.is_object()
                                 ? config.value("patchClashConfig", nlohmann::json::object())
                                       .value("tun", nlohmann::json::object())
                                 : nlohmann::json();
  const bool stored = tun.is_object() && tun.value("enable", false);
  if (stored == on) return {};
  return "the stored TUN setting is " + std::string(stored ? "on" : "off") + " (" + tun.dump() +
         ")";
}

// The running configuration the client wrote (JSON), null when there is none.
nlohmann::json runningConfig(World& w) {
  const fs::path home = w.coreHome();
  // Without a core home the path would be a bare relative file name, looked up in the working
  // directory of the tests.
  if (home.empty()) return nlohmann::json();
  return nlohmann::json::parse(readText(home / "running_config.yaml"), nullptr, false);
}

// The one core of the run; -1 (and `why`) when there is none or more than one.
int theCore(World& w, std::string* why) {
  // Two cores are as much a failure as none, since the checks that follow would not know which of
  // them to judge. The reason is written only on failure.
  const std::vector<int> cores = w.corePids();
  if (cores.size() != 1) {
    *why = std::to_string(cores.size()) + " cores run";
    return -1;
  }
  return cores.front();
}

// The arguments of a process, NUL-separated in /proc.
std::vector<std::string> argumentsOf(int pid) {
  // Each argument ends with a NUL, so "core\0-d\0/x/run\0" splits into core, -d and /x/run with no
  // empty one at the end. A process that has gone gives no arguments.
  std::vector<std::string> args;
  std::istringstream in(readText("/proc/" + std::to_string(pid) + "/cmdline"));
  for (std::string a; std::getline(in, a, '\0');) args.push_back(a);
  return args;
}

std::string valueAfter(const std::vector<std::string>& args, const std::string& flag) {
  // Stops one short of the end, so a flag standing last, with no value behind it, gives an empty
  // string and not a read past the list.
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == flag) return args[i + 1];
  return {};
}

// The core's parent is the helper service, and the core runs on the configuration the helper
// confined into its own run folder: the client's controller and secret, and nothing that
// reaches outside that folder.
std::string coreRunsUnderTheHelper(World& w) {
  // The checks run from the outside in: one core, its parent, its arguments, then the files those
  // arguments name. The first that fails gives the reason, so later ones can rely on the earlier.
  std::string why;
  const int core = theCore(w, &why);
  if (core < 0) return why;
  const int parent = w.parentOf(core);
  if (w.programOf(parent) != "VuskHelperService")
    return "the core's parent is " + w.programOf(parent) + " (" + std::to_string(parent) + ")";
  const std::vector<std::string> args = argumentsOf(core);
  const fs::path runDir = valueAfter(args, "-d");
  const fs::path config = valueAfter(args, "-f");
  // The two arguments must agree: with -d /x/run only -f /x/run/config.json passes. A missing flag
  // gives an empty path, which fails here too.
  if (runDir.filename() != "run" || config != runDir / "config.json")
    return "the core runs with -d \"" + runDir.string() + "\" -f \"" + config.string() + "\"";
  // rfind with position 0 tries a match at the very start only, so this asks whether the run
  // folder's path begins with the data root.
  if (runDir.string().rfind(w.dataRoot().string(), 0) != 0)
    return "the run folder " + runDir.string() + " lies outside the run's data root";
  const nlohmann::json confined = nlohmann::json::parse(readText(config), nullptr, false);
  const nlohmann::json written = runningConfig(w);
  if (!confined.is_object() || !written.is_object())
    return "no confined or no running configuration";
  // These three must reach the core unchanged: the client talks to it through the controller with
  // the secret, and traffic enters by the mixed port. A key absent from both files compares null
  // with null and counts as equal.
  for (const char* key : {"external-controller", "secret", "mixed-port"})
    if (confined.value(key, nlohmann::json()) != written.value(key, nlohmann::json()))
      return std::string("the confined configuration's ") + key + " differs from the client's";
  if (confined.contains("external-controller-pipe"))
    return "the confined configuration keeps a controller pipe";
  return {};
}

// "" when the core's controller reports TUN `on`, else what it reports.
std::string coreTunIs(World& w, bool on) {
  // Asks the core itself, because the stored setting and the written file only say what was
  // wanted. A reply without a tun part counts as off.
  bool ok = false;
  const std::string body = w.coreGet("/configs", &ok);
  if (!ok) return body;
  const nlohmann::json configs = nlohmann::json::parse(body, nullptr, false);
  const bool enabled =
      configs.is_object() && configs.value("tun", nlohmann::json::object()).value("enable", false);
  return enabled == on ? std::string() : "the core's configs: " + body;
}

// A request through the core's mixed port reaches the run's loopback server.
std::string trafficPasses(World& w) {
  // Takes the port from the configuration the client wrote, so the request also shows that the
  // core serves the port the client believes in.
  const nlohmann::json config = runningConfig(w);
  const int port = config.is_object() ? config.value("mixed-port", 0) : 0;
  if (port <= 0) return "no mixed port in the running configuration";
  bool ok = false;
  const std::string body = w.fetchThroughProxy(port, &ok);
  if (!ok) return body;
  return body == w.targetBody() ? std::string() : "answered \"" + body + "\"";
}

// The one core of the run is the client's own child.
std::string coreIsTheClients(World& w) {
  // The counterpart of coreRunsUnderTheHelper: comparing the parent with the client's process id
  // tells which of the two started the core.
  std::string why;
  const int core = theCore(w, &why);
  if (core < 0) return why;
  const int parent = w.parentOf(core);
  return parent == w.clientPid()
             ? std::string()
             : "the core's parent is " + w.programOf(parent) + " (" + std::to_string(parent) + ")";
}

// Zero is the wanted count here, so theCore, which treats zero as a failure, cannot be used.
std::string noCoreRuns(World& w) {
  const std::vector<int> cores = w.corePids();
  return cores.empty() ? std::string() : std::to_string(cores.size()) + " cores still run";
}

}  // namespace helper_road

// The core is checked as the client's own child before TUN is touched, so the later finding of the
// helper as its parent shows a change and not the state from the start. The second connect shows
// that the core left with TUN off can have it turned on again.
Journey tunThroughHelper() {
  Journey j;
  j.id = "tun-through-helper";
  j.story =
      "connected as the user, TUN switched on from the home installs the helper service through "
      "the client's own install road and the core starts again under the helper on the "
      "configuration it confined; traffic passes, a disconnect turns TUN off on that core and the "
      "quit stops it";
  j.ownInstallFolder = true;
  j.steps = helper_road::startSignedIn();
  j.steps.insert(
      j.steps.end(),
      {
          click("connect", t("uiConnect")),
          see("connected", t("uiDisconnect")).within(40s),
          expect("core-as-the-user", "before TUN the core is the client's own child",
                 helper_road::coreIsTheClients),
          click("tun-on", helper_road::kTunSegment),
          see("install-asked", t("tunInstallTitle")).within(5s),
          click("install", t("tunInstallConfirm")),
          see("installed", t("tunInstallDone")).within(60s),
          expect("helper-service-runs", "the helper service is installed and answers",
                 [](World& w) {
                   // Looks only for the key file. That the helper really runs the core is settled
                   // by the core-under-helper step.
                   return std::filesystem::exists(w.dataRoot() / "platform/AppData/.helper_auth")
                              ? std::string()
                              : "no helper key beside the client's data";
                 }),
          see("tun-in-force", checked(helper_road::kTunSegment)).within(40s),
          expect("core-under-helper", "the core is the helper service's child",
                 [](World& w) { return helper_road::coreRunsUnderTheHelper(w); })
              .within(20s),
          expect("core-runs-tun", "the core runs with TUN on",
                 [](World& w) { return helper_road::coreTunIs(w, true); }),
          expect("traffic-passes", "a request through the core reaches the loopback server",
                 helper_road::trafficPasses),
          click("disconnect", t("uiDisconnect")),
          see("disconnected", t("uiConnect")).within(20s),
          expect("tun-off-after-disconnect",
                 "disconnected, the helper's core stays for the next connect with TUN off",
                 [](World& w) {
                   // The parent is checked before TUN: a core started by the client itself with
                   // TUN off would satisfy the second check alone. Both are repeated in the time
                   // given, since the core may need a moment to take the change.
                   const std::string under = helper_road::coreRunsUnderTheHelper(w);
                   if (!under.empty()) return under;
                   return helper_road::coreTunIs(w, false);
                 })
              .within(20s),
          click("connect-again", t("uiConnect")),
          see("connected-again", t("uiDisconnect")).within(40s),
          expect("core-under-helper-again", "the core is the helper service's child again",
                 [](World& w) { return helper_road::coreRunsUnderTheHelper(w); })
              .within(20s),
          expect("tun-on-again", "connected again, the helper's core runs TUN again",
                 [](World& w) { return helper_road::coreTunIs(w, true); })
              .within(20s),
          terminate(),
          expect("quit-stopped-it", "the quit stopped the helper's core", helper_road::noCoreRuns)
              .within(10s),
      });
  return j;
}

// TUN is never tapped here, so no step asks for the helper. It uses the same parent and traffic
// checks as the TUN journey, which separates a fault in the plain road from one in the helper's.
Journey coreAsTheUser() {
  Journey j;
  j.id = "core-as-the-user";
  j.story = "without the helper service the core is the client's own child";
  j.steps = helper_road::startSignedIn();
  j.steps.insert(j.steps.end(),
                 {
                     click("connect", t("uiConnect")),
                     see("connected", t("uiDisconnect")).within(30s),
                     expect("core-is-the-clients", "the core's parent is the client",
                            helper_road::coreIsTheClients),
                     expect("traffic-passes", "a request through the core reaches the server",
                            helper_road::trafficPasses),
                 });
  return j;
}

// The second tap shows that a cancel is not remembered as a refusal: the dialog comes again. After
// the restart the window is watched for 5 seconds before the dialog is looked for, since one that
// opens late would be missed by an immediate look. The stored setting is read on both sides of the
// restart, so a start that turns TUN back on is noticed.
Journey tunInstallCancelled() {
  Journey j;
  j.id = "tun-install-cancelled";
  j.story =
      "TUN tapped with no helper installed: the install dialog in the user's language at once; "
      "cancelled, TUN is off and stored off with a cancel told, and the next start asks nothing";
  j.languages = {QStringLiteral("zh_CN"), QStringLiteral("en")};
  j.steps = helper_road::startSignedIn();
  j.steps.insert(j.steps.end(),
                 {
                     click("tun-on", helper_road::kTunSegment),
                     see("install-asked", t("tunInstallTitle")).within(5s),
                     see("asked-in-the-language", t("tunInstallMessageWindows")),
                     click("cancel", t("cancel")),
                     see("cancel-told", partOf(t("impCanceled"))),
                     gone("no-denial", t("tunAuthDenied")),
                     gone("tun-off", checked(helper_road::kTunSegment)),
                     expect("stored-off", "the stored TUN setting is off",
                            [](World& w) { return helper_road::storedTunIs(w, false); })
                         .within(5s),
                     // Asked again, it asks again at once.
                     click("tun-on-again", helper_road::kTunSegment),
                     see("asked-again", t("tunInstallTitle")).within(5s),
                     click("cancel-again", t("cancel")),
                     gone("dialog-closed", t("tunInstallTitle")),
                     terminate(),
                     launch("start-again"),
                     see("home-again", t("uiConnect")).within(30s),
                     windowStays("no-dialog-comes", 5s),
                     gone("no-install-dialog", t("tunInstallTitle")).within(1s),
                     expect("still-stored-off", "the stored TUN setting is still off",
                            [](World& w) { return helper_road::storedTunIs(w, false); }),
                 });
  return j;
}

}  // namespace vusk::journeys
