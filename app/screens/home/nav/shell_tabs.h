#pragma once

// The main shell's tabs and how they meet the router's paths: which tab a location marks,
// which shell branch each tab shows, and where a tab press leads.

#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

namespace vusk::screens::home {

// One navigation destination. Icons are stock icon names (the views map them through the
// skin's icon set); an empty selected icon means the icon serves in both states.
struct ShellTab {
  QString icon;
  QString selectedIcon;
  QString label;
  QString path;
  bool operator==(const ShellTab&) const = default;
};

// Home, Plans and User Center, then Logs when `logsEnabled`; labels in the language in force.
std::vector<ShellTab> shellTabs(bool logsEnabled);

// 1 under "/plans", 2 under "/mine", 3 under "/logs" while the Logs tab shows; else 0.
int tabIndexForLocation(const QString& location, bool logsEnabled);

// The shell branch each tab shows: [0, 1, 3], then 4 with the Logs tab ("/docs" has no tab).
std::vector<int> tabBranchIndices(bool logsEnabled);

// Where pressing tab `index` leads; none for an index without a tab (Logs while hidden).
std::optional<QString> tabPath(int index, bool logsEnabled);

// The item a bar marks: a location that is no tab (-1) marks the first one.
inline int shownTabIndex(int currentIndex) { return currentIndex < 0 ? 0 : currentIndex; }

// The tabs as QML reads them: [{"icon", "selectedIcon", "label", "path"}].
QVariantList tabsForQml(const std::vector<ShellTab>& tabs);

}  // namespace vusk::screens::home
