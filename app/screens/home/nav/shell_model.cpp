/*
 * Keeps the shell's tab state in step with the app settings, developer mode, glass mode, location
 * and language. A change in one of these ends in build(), which reads the sources again and emits
 * a single changed() for all properties. When a flag hides the Logs tab, the shell first leaves
 * its page and then rebuilds. Presses only ask the navigation to move; the marked tab follows from
 * the location notice.
 */
#include "screens/home/nav/shell_model.h"

#include <algorithm>

#include "l10n/app_locale.h"
#include "models/enum_traits.h"
#include "state/app_holders.h"
#include "ui_kit/theme/styling.h"

namespace vusk::screens::home {

namespace {
QString nameOf(std::string_view name) {
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
}  // namespace

LiquidGlassModeNotifier& liquidGlassModeNotifier() {
  // Built on first use and shared by the whole process, so the start value has to be set through
  // this same object.
  static LiquidGlassModeNotifier holder(LiquidGlassMode::standard);
  return holder;
}

void setLiquidGlassStartMode(LiquidGlassMode mode) { liquidGlassModeNotifier().set(mode); }

MainShellModel::MainShellModel(MainShellParts parts, QObject* parent)
    : QObject(parent), parts_(parts), developerMode_(parts.developerMode.value()) {
  watches_.push_back(
      parts_.container.holder(holders::appSettingProvider)
          .listen([this](const AppSettingProps& previous, const AppSettingProps& next) {
            // Other app settings don't affect the shell, so their changes cause no rebuild.
            if (previous.logCapture == next.logCapture) return;
            leaveLogsIfHidden(previous.logCapture, next.logCapture);
            build();
          }));
  developerListener_ = parts_.developerMode.listen([this](const bool& on) {
    // The listener receives only the new value, so the old one is taken from the member before it
    // is overwritten; build() then reads the updated member.
    const bool was = developerMode_;
    developerMode_ = on;
    if (was == on) return;
    leaveLogsIfHidden(was, on);
    build();
  });
  glassListener_ = parts_.glassMode.listen([this](const LiquidGlassMode&) { build(); });
  watches_.push_back(parts_.navigation.watchLocation([this] { build(); }));
  // The bar's labels follow a language switch at once, whichever tab is open.
  connect(&LanguageChange::instance(), &LanguageChange::changed, this,
          &MainShellModel::refreshTexts);
  build();
}

MainShellModel::~MainShellModel() {
  // These two listeners are plain ids whose callbacks capture this, so they must be removed by
  // hand before the model goes.
  parts_.developerMode.unlisten(developerListener_);
  parts_.glassMode.unlisten(glassListener_);
  watches_.clear();
}

QString MainShellModel::glassModeName() const { return nameOf(enumName(glassMode_)); }

QString MainShellModel::glassQuality() const {
  return nameOf(enumName(ui::glassQualityOf(glassMode_)));
}

void MainShellModel::leaveLogsIfHidden(bool wasOn, bool isOn) {
  // Acts only on a change from on to off.
  if (!wasOn || isOn) return;
  if (parts_.navigation.location().startsWith(QLatin1String("/logs")))
    parts_.navigation.go(QStringLiteral("/"));
}

void MainShellModel::select(int index) {
  if (index == currentIndex_) {
    // Tab and branch numbers differ: pressing User Center again, tab 2, resets branch 3.
    const std::vector<int> branches = tabBranchIndices(logsEnabled_);
    if (index >= 0 && index < static_cast<int>(branches.size()))
      parts_.navigation.showBranchStart(branches[static_cast<std::size_t>(index)]);
    return;
  }
  if (const std::optional<QString> path = tabPath(index, logsEnabled_)) parts_.navigation.go(*path);
}

void MainShellModel::refreshTexts() { build(); }

void MainShellModel::build() {
  const bool logCapture = parts_.container.read(holders::appSettingProvider).logCapture;
  // The developer mode counts only while log capture is on.
  logsEnabled_ = logCapture && developerMode_;
  location_ = parts_.navigation.location();
  currentIndex_ = tabIndexForLocation(location_, logsEnabled_);
  tabs_ = shellTabs(logsEnabled_);
  glassMode_ = parts_.glassMode.value();
  ++builds_;
  emit changed();
}

}  // namespace vusk::screens::home
