/*
 * Ties tab positions to labels, paths and router branches. The position is the shared key: the tab
 * list, the location lookup, the branch list and the path switch each spell out the same order, so
 * adding or moving a tab means changing all of them together.
 */
#include "screens/home/nav/shell_tabs.h"

#include <QVariantMap>

#include "foundation/user_messages.h"

namespace vusk::screens::home {

std::vector<ShellTab> shellTabs(bool logsEnabled) {
  std::vector<ShellTab> tabs{
      {QStringLiteral("power_settings_new_outlined"), QStringLiteral("power_settings_new"),
       userMessage("xboardHome", "Home"), QStringLiteral("/")},
      {QStringLiteral("shopping_cart_outlined"), QStringLiteral("shopping_cart"),
       userMessage("xboardPlans", "Plans"), QStringLiteral("/plans")},
      {QStringLiteral("person_outline"), QStringLiteral("person"),
       userMessage("userCenter", "User Center"), QStringLiteral("/mine")},
  };
  // Logs comes last, so showing or hiding it leaves the other positions unchanged. Its empty
  // selected icon makes the plain one serve both states.
  if (logsEnabled)
    tabs.push_back({QStringLiteral("list_alt_outlined"), QString(), userMessage("logs", "Logs"),
                    QStringLiteral("/logs")});
  return tabs;
}

int tabIndexForLocation(const QString& location, bool logsEnabled) {
  // Matches by prefix, so "/mine/invite" still marks tab 2. Home is the fallback, since its path
  // "/" would match every location; with Logs hidden, "/logs" lands there too.
  if (location.startsWith(QLatin1String("/plans"))) return 1;
  if (location.startsWith(QLatin1String("/mine"))) return 2;
  if (logsEnabled && location.startsWith(QLatin1String("/logs"))) return 3;
  return 0;
}

std::vector<int> tabBranchIndices(bool logsEnabled) {
  // Indexed by tab position: entry 2 holds branch 3.
  std::vector<int> branches{0, 1, 3};
  if (logsEnabled) branches.push_back(4);
  return branches;
}

std::optional<QString> tabPath(int index, bool logsEnabled) {
  switch (index) {
    case 0:
      return QStringLiteral("/");
    case 1:
      return QStringLiteral("/plans");
    case 2:
      return QStringLiteral("/mine");
    case 3:
      if (logsEnabled) return QStringLiteral("/logs");
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

QVariantList tabsForQml(const std::vector<ShellTab>& tabs) {
  QVariantList list;
  for (const ShellTab& t : tabs)
    list << QVariantMap{{QStringLiteral("icon"), t.icon},
                        {QStringLiteral("selectedIcon"), t.selectedIcon},
                        {QStringLiteral("label"), t.label},
                        {QStringLiteral("path"), t.path}};
  return list;
}

}  // namespace vusk::screens::home
