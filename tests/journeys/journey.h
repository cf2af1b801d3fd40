#pragma once

// A user journey: a short story of steps that a user takes in the real client, each with what
// the user then sees on screen or what its peer then holds. The steps are a table: what to do
// (look for a text, click it, type into a field, press a key, quit, start again) and what must
// follow, read like the user's story. Texts are catalogue keys looked up in the journey's
// language, or literal texts (an e-mail address, a ticket's subject).
//
// The journeys program runs one journey at a time (`journeys <journey> [--lang L]`): it starts
// the stand-in peers on loopback, starts the client the way the user starts it, and drives it
// through the steps. See journeys_main.cpp.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vusk::testbed {
class PanelServer;
class GeoIpServer;
class ImageHostServer;
}  // namespace vusk::testbed

namespace vusk::journeys {

using namespace std::chrono_literals;

// The account the stand-in panel holds for every journey.
inline constexpr const char* kDemoEmail = "demo@vusk.test";
inline constexpr const char* kDemoPassword = "vusk-demo-pass";

// A text the user sees: a catalogue key of the journey's language (with its arguments), or a
// literal text.
struct Text {
  QString key;      // catalogue key; empty for a literal
  QString literal;  // the text itself when there is no key
  QStringList args;
  // Arguments that are catalogue keys themselves, looked up in the same language (after `args`).
  QStringList argKeys;
  // Matches a shown text that contains this one instead of equalling it (a long message).
  bool partial = false;
  // A regular expression the whole shown text must match (a delay "42 ms", a clock).
  QString pattern;
  // A value an earlier check noted (World::notes), shown as it is.
  std::string note;
  // Only an item that tells assistive technology it is checked (the current node's tile).
  bool checked = false;
  // Looked up in the language a journey switches to (the one after its own in the catalogue's
  // list) instead of its own.
  bool inNextLanguage = false;
  // The own name of that language, as the language picker lists it ("English", "中文").
  bool nextLanguageName = false;
  // Only a text drawn in the theme's error colour (a failure, a conflict).
  bool errorColour = false;
  // Instead of a text: the window's own control of this name that shows a glyph alone and has
  // no name a catalogue gives (the title bar's minimise button).
  QString control;
};
Text t(const char* key, QStringList args = {});
// A catalogue text whose arguments are catalogue texts of the same language ("Tap to select
// {1} node" with the word for "Entry").
Text tOf(const char* key, QStringList argKeys);
Text literal(const QString& text);
// The same text matched as a part of a longer one.
Text partOf(Text text);
// Any shown text that the whole of `regex` matches.
Text matching(const QString& regex);
// The value an earlier step noted under `name` (an order's number from the panel).
Text noted(std::string name);
// The text on an item marked as checked (the selected one of a list).
Text checked(Text text);
// The text drawn in the theme's error colour.
Text inErrorColour(Text text);
// The text in the language the journey switches to.
Text inNext(Text text);
// The own name of the language the journey switches to.
Text nextLanguageName();
// The window's glyph-only control named `objectName` (the title bar's "minimizeButton").
Text windowControl(const char* objectName);
// The language after `language` in the catalogue's list (the first after the last).
QString nextLanguageOf(const QString& language);

// What a check of a peer sees and may use. Each call reads the peer as it is now.
class World {
 public:
  virtual ~World() = default;
  virtual testbed::PanelServer& panel() = 0;
  // The geo-IP service the client's exit lookups ask.
  virtual testbed::GeoIpServer& geoIp() = 0;
  // The image host the ticket pictures are uploaded to.
  virtual testbed::ImageHostServer& imageHost() = 0;
  virtual const std::string& email() const = 0;
  // The client's stored sign-in token (the credential store entry), none when absent.
  virtual std::optional<std::string> storedToken() = 0;
  // Any entry of the client's credential store, none when absent.
  virtual std::optional<std::string> storedSecret(const std::string& name) = 0;
  // The desktop's proxy setting as the client leaves it ("ProxyType", "httpProxy" ...), none
  // for a key that is not set.
  virtual std::optional<std::string> desktopProxy(const std::string& key) = 0;
  // The stand-in core's controller, GET `path`: the JSON answer, or an error text (no core runs,
  // the controller did not answer).
  virtual std::string coreGet(const std::string& path, bool* ok) = 0;
  // Whether a stand-in core of this journey runs.
  virtual bool coreRunning() = 0;
  // A GET of the journey's own loopback HTTP server through the given HTTP proxy port; the
  // answer's body, or an error text with *ok false.
  virtual std::string fetchThroughProxy(int port, bool* ok) = 0;
  // The body the journey's loopback HTTP server answers.
  virtual std::string targetBody() const = 0;
  // The frames the client's window has drawn since it showed (the journey's pictures of it left
  // out); -1 when no client answers.
  virtual long framesDrawn() = 0;
  // The processor time the client's process has used so far, in milliseconds (user and system);
  // -1 when no client runs.
  virtual long clientCpuMillis() = 0;
  // The client's process id; -1 when no client runs.
  virtual long clientPid() = 0;
  // The window as the user sees it now (a picture taken for the check); a null image when the
  // client shows none.
  virtual QImage picture() = 0;
  // The run's own data root (home, platform root with the client's data folder).
  virtual std::filesystem::path dataRoot() const = 0;
  // The home folder of the stand-in core the client started last (where its running
  // configuration and its fault file live); empty before the first start.
  virtual std::filesystem::path coreHome() = 0;
  // The process ids of the stand-in cores of this journey that run now.
  virtual std::vector<int> corePids() = 0;
  // The program a process runs (the file name of its image), empty when it cannot be read.
  virtual std::string programOf(int pid) = 0;
  // The parent of a process, -1 when it cannot be read.
  virtual int parentOf(int pid) = 0;
  // Ends every stand-in core of this journey at once (SIGKILL), as a crash would; how many.
  virtual int killCores() = 0;
  // Ends the client at once (SIGKILL), as a crash or the task manager would, and waits for it.
  virtual std::string killClient() = 0;
  // For a journey on a small data disk: fills the disk until it refuses the next byte, or frees
  // what that filled again. Empty when done, else what went wrong.
  virtual std::string fillDataDisk() = 0;
  virtual std::string freeDataDisk() = 0;
  // Values one step remembers for a later one (an order's number).
  std::map<std::string, std::string> notes;
};

// A check's verdict: empty when it holds, else what is wrong (the check is tried again until its
// step's limit).
using Check = std::function<std::string(World&)>;

enum class Op {
  launch,             // the user starts the client (a fresh process, as from the desktop)
  see,                // waits until one of the texts is on screen
  gone,               // waits until none of the texts is on screen
  click,              // clicks the text (or the item of that accessible name) once it is clickable
  secondaryClick,     // the same with the secondary (right) button, as for a context menu
  type,               // clicks the field shown by the text and types `value` into it
  press,              // presses a key (`key`, a Qt key code) in the focused item
  expect,             // a check of a peer, tried until it holds
  terminate,          // the session ends (SIGTERM); waits until the client has ended
  secondStart,        // the user starts Vusk again while it runs: it must end with 0 at once
  minimise,           // the window goes to the task bar (as the window manager would)
  window,             // waits until the window is shown, not minimised, and active
  windowAway,         // waits until the window is off screen: hidden or minimised
  hidden,             // waits until the window is hidden (gone to the background)
  stays,              // the window stays shown for the step's `hold`; it fails once it is hidden
  oldLanguageGone,    // waits until no text on screen is one of the journey's own language that
                      // the language it switched to says otherwise
  startError,         // the user starts the client and it says in its error box why it cannot
                      // start (the box's text matches the text); closed, the client ends with a
                      // code other than 0
  openFile,           // waits for the desktop's open dialog, types `value` (a path under the run's
                      // data root) into its file-name field and presses Enter
  ends,               // waits until the client has ended on its own, with 0
  clickAt,            // clicks the point (`at`, fractions of the window's width and height)
  place,              // waits until the text is on screen and notes where (`note`); when the note
                      // holds a place already, waits until the text is at that place again
  trayIcon,           // waits until the desktop's notification area shows the client's own icon,
                      // drawn (its picture is the step's picture)
  trayMenu,           // opens the tray icon's menu and waits until it lists every text
  trayClick,          // opens the tray icon's menu and clicks the entry of the text
  trayActivate,       // the primary click on the tray icon
  resize,             // the user gives the window a size (`at`: width, height in pixels)
  clickUnderBarEdge,  // clicks the row of the text where the glass bar's box lies over it
                      // beside the bar's round ends, the page dragged until the row lies there
  barVeil,            // at most the share `at.first` of the glass bar's tiles changes when the
                      // page under the bar is taken away
};

struct Step {
  std::string name;  // the picture's name: NN-<name>.png
  Op op = Op::see;
  std::vector<Text> texts;
  std::vector<Text> unless;           // a click that is not needed once one of these is on screen
  QString value;                      // typed text
  int key = 0;                        // pressed key, with the modifiers held (Qt::CTRL | Qt::Key_W)
  std::chrono::milliseconds hold{0};  // how long the window must stay shown
  std::pair<double, double> at{0, 0};  // clickAt's point, as fractions of the window
  std::string note;                    // the note a place step writes or compares with
  std::optional<Text> title;           // the title an openFile step's dialog shows
  Check check;
  std::string what;  // a check's description
  int count = 1;     // how many matching items "see" waits for
  std::chrono::milliseconds limit = 10s;
  // The step's limit for a longer wait.
  Step& within(std::chrono::milliseconds l) {
    limit = l;
    return *this;
  }
};

Step launch(std::string name = "launch");
Step see(std::string name, Text text);
Step seeAny(std::string name, std::vector<Text> texts);
// Waits until at least `count` items on screen show the text.
Step seeCount(std::string name, Text text, int count);
Step gone(std::string name, Text text);
Step click(std::string name, Text text);
// Clicks whatever lies at (fx, fy), fractions of the window's width and height (a tap beside a
// sheet).
Step clickAt(std::string name, double fx, double fy);
Step secondaryClick(std::string name, Text text);
// Clicks the text, unless `shown` is already on screen (what the click leads to may come on its
// own first: then there is nothing to click).
Step clickUnless(std::string name, Text text, Text shown);
Step type(std::string name, Text field, QString value);
Step press(std::string name, int key);
Step expect(std::string name, std::string what, Check check);
Step terminate(std::string name = "session-end");
Step secondStart(std::string name = "second-start");
Step minimise(std::string name = "minimise");
Step windowBack(std::string name = "window-back");
// In the desktop's open dialog the user types the file's path (`path`, under the run's data
// root) and presses Enter. The dialog speaks the client's language: it is titled `title` (when
// given) and none of Qt's own labels is left in English in a client of another language.
Step openFile(std::string name, QString path, std::optional<Text> title = std::nullopt);
Step windowAway(std::string name = "window-away");
// Where the text is on screen, noted as `note`; a later step with the same note waits until the
// text is back at that place (a row that has not moved).
Step placeOf(std::string name, Text text, std::string note);
// The client ends by itself (the user quit it), with 0, within the step's limit.
Step clientEnds(std::string name = "client-ends");
// The desktop's notification area (a journey with `tray`): the client's icon shows, drawn; its
// menu opens listing the texts; an entry of the menu is clicked; the icon is clicked.
Step trayIconShown(std::string name);
Step trayMenuLists(std::string name, std::vector<Text> texts);
Step trayMenuClick(std::string name, Text text);
Step trayIconClick(std::string name);
// The window dragged to `width` x `height`.
Step resizeWindow(std::string name, int width, int height);
// A click on the row of the text where it shows beside the glass bar's round ends, in the
// bar's box.
Step clickUnderBarEdge(std::string name, Text text);
// At most `most` of the pixels of the glass bar's tiles (the selected one's under the pill too)
// change when the page under the bar is taken away: the page does not read through the bar.
Step barHidesThePage(std::string name, double most = 0.01);
// The first start and the demo account's sign-in, up to home.
std::vector<Step> signedInSteps();

// The colour of the picture at the point (fx, fy), given as fractions of its width and height
// (1 is the last pixel); transparent for a null picture.
QColor pixelAt(const QImage& picture, double fx, double fy);
Step windowHidden(std::string name = "window-hidden");
Step windowStays(std::string name, std::chrono::milliseconds hold);
// After a switch from the journey's language to the next one: none of the old language's texts
// that the new one words differently is left on screen, except the panel's own data among them
// (`panelTexts`: a plan's name that happens to be a catalogue word).
Step oldLanguageGone(std::string name, std::vector<Text> panelTexts = {});
// A start that ends in the client's error box (its text matching `text`) and a code other than 0.
Step startError(std::string name, Text text);

struct Journey {
  std::string id;
  std::string story;
  // Languages it runs in ("en", "zh_CN", "ru", "ja").
  QStringList languages = {QStringLiteral("en")};
  std::string flavour = "xboard";
  // The skin the client is built with (empty: the build's own).
  std::string skin;
  // What the client draws with: "opengl" as Vusk on a desktop (on a virtual X display of the
  // run's own), else the software scene graph on the offscreen platform.
  std::string renderer;
  // The account's subscription (proxy-core YAML); empty: the stand-in panel's demo one.
  std::string subscriptionYaml;
  // The built-in API proxy nodes the remote configuration hands out ("api_proxy_nodes" of its
  // "contact" object, a JSON list); empty: none.
  std::string builtInApiProxyNodes;
  // The machine's network adapters the client sees ("name=address,address;name=address", as
  // VUSK_NETWORK_ADAPTERS states them); empty: the machine's own.
  std::string networkAdapters;
  // The client honours file permissions even when the journeys run as the superuser (it runs
  // without the rights that override them), as a user's own client does.
  bool filePermissionsHold = false;
  // The desktop has a notification area: a status-notifier host on a session bus of the run's
  // own, with the client on the run's X display. Without it the client finds no session bus.
  bool tray = false;
  // The client runs from an install folder of the run's own, with the core and the helper
  // service beside it, as an installed client does: the helper service it installs then serves
  // this run alone, and its sweep of stray cores reaches only this run's core program.
  bool ownInstallFolder = false;
  // The client's data folder lies on a small file system of its own (a few megabytes), which
  // steps can fill to the last byte and free again (World::fillDataDisk). Where the machine
  // lets the run mount none, the journey is skipped with the reason.
  bool smallDataDisk = false;
  // Variables the client starts with besides the run's own (a build's settings given at run
  // time, as VUSK_LOGIN_SUBTITLE); an empty value is set empty.
  std::vector<std::pair<std::string, std::string>> environment;
  std::vector<Step> steps;
};

// Every journey, in the order they are listed.
const std::vector<Journey>& allJourneys();

}  // namespace vusk::journeys
