/*
 * Supplies the texts and rows of the about page and runs the tap gesture that switches developer
 * mode on. The counting is a plain function over a counter, a time and the current flag, so it
 * needs neither the page nor a real clock. tapHeader feeds it the monotonic time, announces the
 * new count and then acts on the outcome with a toast, a switch-on or nothing. The developer-mode
 * flag lives outside the page, which only listens to it and passes changes on.
 */
#include "screens/tools/about/about_page.h"

#include "core/controller_actions.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"

namespace vusk::screens::tools {

AboutTapOutcome onAboutHeaderTap(AboutTapCounter& counter, Millis now, bool developerModeOn) {
  // The gap is measured from the previous tap, not from the first of the run: 2000 ms keeps the
  // run, 2001 ms starts a new one. The very first tap has nothing to compare with.
  if (counter.lastTap && now - *counter.lastTap > kAboutTapGap) counter.count = 0;
  counter.lastTap = now;
  ++counter.count;
  // Checked after counting, so tapCount still rises while the mode is on, but no hint or second
  // switch-on follows.
  if (developerModeOn) return {};
  if (counter.count >= kAboutTapsToDeveloperMode) {
    // Starts over, so the next tap counts as 1 and does not trigger the switch again.
    counter.count = 0;
    return {.enable = true};
  }
  // The first three taps stay silent. Taps 4, 5 and 6 report 3, 2 and 1 remaining.
  if (counter.count > 3) return {.remaining = kAboutTapsToDeveloperMode - counter.count};
  return {};
}

QString aboutVersionLine(const QString& version, const QString& buildNumber) {
  QString line = QStringLiteral("v") + version;
  if (!buildNumber.isEmpty()) line += QStringLiteral(" (") + buildNumber + QStringLiteral(")");
  return line;
}

namespace {
QVariantMap infoRow(const char* icon, const QString& label, const QString& value, int lines = 1) {
  return {{QStringLiteral("icon"), QString::fromLatin1(icon)},
          {QStringLiteral("label"), label},
          {QStringLiteral("value"), value},
          {QStringLiteral("lines"), lines}};
}
}  // namespace

AboutPage::AboutPage(AboutSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
  // The callback holds a bare pointer to the page, so the destructor must remove it by this id;
  // the setting can outlive the page.
  listener_ = sources_.developerMode.listen([this](const bool&) { emit developerModeChanged(); });
}

AboutPage::~AboutPage() { sources_.developerMode.unlisten(listener_); }

// Chosen when the program is built, not when it runs; a target that is neither Windows nor macOS
// reads "Linux".
QString hostPlatformName() {
#if defined(Q_OS_WIN)
  return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("macOS");
#else
  return QStringLiteral("Linux");
#endif
}

QString AboutPage::versionLine() const {
  return aboutVersionLine(QString::fromStdString(sources_.package.version),
                          QString::fromStdString(sources_.package.buildNumber));
}

QVariantList AboutPage::coreRows() const {
  // Facts of this build, not read from the running core.
  return {infoRow("memory", userMessage("core", "Core"), QStringLiteral("Mihomo")),
          infoRow("verified_outlined", userMessage("coreVersion", "Core Version"),
                  QStringLiteral("v1.19.33")),
          infoRow("code", userMessage("coreType", "Core Type"),
                  QStringLiteral("Clash.Meta (clash.meta)"), 2)};
}

// Both values come from the sources handed to the constructor; nothing is queried from the system
// here.
QVariantList AboutPage::environmentRows() const {
  return {infoRow("desktop_windows_outlined", userMessage("platform", "Platform"),
                  sources_.platformName),
          infoRow("info_outline", userMessage("systemVersion", "System Version"),
                  sources_.systemVersion, 2)};
}

QVariantMap AboutPage::texts() const {
  return {{QStringLiteral("coreTitle"), userMessage("core", "Core")},
          {QStringLiteral("environmentTitle"),
           userMessage("runtimeEnvironment", "Runtime Environment")}};
}

void AboutPage::tapHeader() {
  const AboutTapOutcome outcome =
      onAboutHeaderTap(counter_, sources_.clock.monotonic(), sources_.developerMode.value());
  // Sent after the counter has changed, so tapCount reads the new value. On the seventh tap that
  // is already 0.
  emit tapped();
  if (outcome.enable) {
    // The flag is on at once; storing it finishes on its own.
    startDetached(enableDeveloperMode(sources_.developerMode, sources_.prefs));
    showToast(userMessage("devModeEnabled", "Developer mode enabled"));
  } else if (outcome.remaining > 0) {
    showToast(userMessage("tapMoreForDevMode", "Tap {1} more times to enable developer mode",
                          outcome.remaining));
  }
}

}  // namespace vusk::screens::tools
