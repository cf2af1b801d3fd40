// The journeys on a desktop with a notification area: the client's icon there, its menu, and
// the window that the close hides and the icon brings back.

#include "journey.h"
#include "story_steps.h"

namespace vusk::journeys {

namespace {

// Signed in, with the core running and the client's own icon drawn in the notification area.
std::vector<Step> signedInWithTray() {
  // The core is waited for, up to 30 seconds, before the icon is looked for, so a journey built on
  // these steps starts with both in place. In the expect lambdas an empty string means the
  // condition holds, and other text is the complaint to report.
  return signedIn() + std::vector<Step>{
                          expect("core-runs", "the stand-in core runs",
                                 [](World& w) { return w.coreRunning() ? "" : "no core"; })
                              .within(30s),
                          trayIconShown("tray-icon"),
                      };
}

}  // namespace

// The client is never connected here, so the menu is read in its idle state, with the disconnected
// text in the list. The core is asked about after the client has ended, since it may still be
// running while the client quits.
Journey trayIconMenuExit() {
  Journey j;
  j.id = "tray-icon-menu-exit";
  j.story =
      "on a desktop with a tray the client's own icon shows there; its menu opens in the user's "
      "language, and its Exit ends the client with 0 and its core with it";
  // The steps pass keys to t() instead of fixed wording, so one list of steps serves both
  // languages.
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  j.tray = true;
  j.steps = signedInWithTray() +
            std::vector<Step>{
                trayMenuLists("tray-menu", {t("disconnected"), t("show"), t("start"),
                                            t("autoLaunch"), t("copyEnvVar"), t("exit")}),
                trayMenuClick("tray-exit", t("exit")),
                clientEnds("client-ended"),
                expect("core-stopped", "no stand-in core runs",
                       [](World& w) { return w.coreRunning() ? "the core still runs" : ""; }),
            };
  return j;
}

// Connecting rebuilds the tray's menu (the status line names the node), and the quit's
// disconnect rebuilds it once more while the client ends.
Journey trayExitWhileConnected() {
  Journey j;
  j.id = "tray-exit-connected";
  j.story =
      "connected, the tray menu's Exit ends the client with 0, stops its core and puts the "
      "desktop's proxy back";
  j.languages = {QStringLiteral("en"), QStringLiteral("zh_CN")};
  j.tray = true;
  // There is no disconnect step before Exit: the quit itself has to stop the core and put the
  // proxy back. Both are looked at after the client has ended, when nothing of the quit is left to
  // run in it.
  j.steps = signedInWithTray() +
            std::vector<Step>{
                click("connect", t("uiConnect")),
                see("connected", t("uiDisconnect")).within(30s),
                trayMenuLists("tray-menu-connected", {t("show"), t("systemProxy"), t("exit")}),
                trayMenuClick("tray-exit", t("exit")),
                clientEnds("client-ended"),
                expect("core-stopped", "no stand-in core runs",
                       [](World& w) { return w.coreRunning() ? "the core still runs" : ""; }),
                expect("proxy-back", "the desktop's proxy is the user's own again",
                       [](World& w) {
                         // The setting is compared as text. "0" passes, and another value, an
                         // empty one included, fails the step.
                         return w.desktopProxy("ProxyType") == "0" ? "" : "the proxy stays set";
                       }),
            };
  return j;
}

// The window is hidden twice because there are two ways back to test, the icon's click and the
// menu's Show, and either needs a hidden window to start from.
Journey trayCloseHides() {
  Journey j;
  j.id = "tray-close-hides";
  j.story =
      "on a desktop with a tray the title bar's close hides the window and keeps the client "
      "running; a click on the tray icon brings the window back, and so does the menu's Show";
  j.languages = {QStringLiteral("en"), QStringLiteral("ru")};
  j.tray = true;
  // After each return the connect button must be seen again, which shows that the window came back
  // with the home page in it and still unconnected. The second round has step names of its own,
  // such as hidden-again, to tell it from the first.
  j.steps = signedInWithTray() + std::vector<Step>{
                                     click("title-bar-close", t("close")),
                                     windowHidden("hidden-to-tray"),
                                     expect("still-running", "the client and its core still run",
                                            [](World& w) {
                                              // A negative pid stands for a client that has ended.
                                              // It is tested first, so the message tells a lost
                                              // client apart from a client that lost its core.
                                              if (w.clientPid() < 0) return "the client ended";
                                              return w.coreRunning() ? "" : "the core stopped";
                                            }),
                                     trayIconClick("tray-icon-click"),
                                     windowBack("window-back"),
                                     see("home-again", t("uiConnect")),
                                     click("title-bar-close-again", t("close")),
                                     windowHidden("hidden-again"),
                                     trayMenuClick("tray-show", t("show")),
                                     windowBack("window-back-by-show"),
                                     see("home-by-show", t("uiConnect")),
                                 };
  return j;
}

}  // namespace vusk::journeys
