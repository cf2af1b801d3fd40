#pragma once

// The main shell around the signed-in pages: which tab the router's location marks, the tabs
// (Logs only while log capture and the developer mode are both on), what a tab press does, the
// way home when the Logs tab goes away while it is open, and the glass mode that picks the
// floating glass bar or the skin's own bar. The shell keeps no state of its own: everything is
// rebuilt from the location and the watched settings.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "screens/home/nav/shell_glass_mode.h"
#include "screens/home/nav/shell_navigation.h"
#include "screens/home/nav/shell_tabs.h"
#include "settings_actions/settings_holders.h"

namespace vusk::screens::home {

struct MainShellParts {
  state::Container& container;  // its app settings give `logCapture`
  ShellNavigation& navigation;
  DeveloperModeNotifier& developerMode;
  LiquidGlassModeNotifier& glassMode;
};

class MainShellModel : public QObject {
  Q_OBJECT
  // The tab of the location (by tabIndexForLocation); bars mark shownIndex.
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed)
  Q_PROPERTY(int shownIndex READ shownIndex NOTIFY changed)
  // [{"icon", "selectedIcon", "label", "path"}]
  Q_PROPERTY(QVariantList tabs READ tabsForView NOTIFY changed)
  Q_PROPERTY(bool logsEnabled READ logsEnabled NOTIFY changed)
  Q_PROPERTY(QString location READ location NOTIFY changed)
  // "off", "standard" or "ultra"; glassOn unless off; the quality the glass layers draw at.
  Q_PROPERTY(QString glassMode READ glassModeName NOTIFY changed)
  Q_PROPERTY(bool glassOn READ glassOn NOTIFY changed)
  Q_PROPERTY(QString glassQuality READ glassQuality NOTIFY changed)

 public:
  explicit MainShellModel(MainShellParts parts, QObject* parent = nullptr);
  ~MainShellModel() override;
  MainShellModel(const MainShellModel&) = delete;
  MainShellModel& operator=(const MainShellModel&) = delete;

  int currentIndex() const { return currentIndex_; }
  int shownIndex() const { return shownTabIndex(currentIndex_); }
  const std::vector<ShellTab>& tabs() const { return tabs_; }
  QVariantList tabsForView() const { return tabsForQml(tabs_); }
  bool logsEnabled() const { return logsEnabled_; }
  QString location() const { return location_; }
  LiquidGlassMode glassMode() const { return glassMode_; }
  QString glassModeName() const;
  bool glassOn() const { return glassMode_ != LiquidGlassMode::off; }
  QString glassQuality() const;
  int builds() const { return builds_; }

  // A tab press (onShellTabSelected): the current tab again resets its branch to the first
  // page; another tab replaces the location with its path; an index without a tab does nothing.
  Q_INVOKABLE void select(int index);
  // The labels again in the language now in force.
  Q_INVOKABLE void refreshTexts();

 signals:
  void changed();

 private:
  void build();
  // A flag that gated the Logs tab went from on to off: leave "/logs" for home.
  void leaveLogsIfHidden(bool wasOn, bool isOn);

  MainShellParts parts_;
  int currentIndex_ = 0;
  std::vector<ShellTab> tabs_;
  bool logsEnabled_ = false;
  QString location_;
  LiquidGlassMode glassMode_ = LiquidGlassMode::standard;
  bool developerMode_ = false;
  int builds_ = 0;
  std::vector<state::Subscription> watches_;
  int developerListener_ = 0;
  int glassListener_ = 0;
};

}  // namespace vusk::screens::home
