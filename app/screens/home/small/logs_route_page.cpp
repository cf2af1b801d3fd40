/*
 * Supplies the logs page's title, looked up again on each read rather than stored.
 */
#include "screens/home/small/logs_route_page.h"

#include "foundation/user_messages.h"

namespace vusk::screens::home {

LogsRoutePageModel::LogsRoutePageModel(QObject* parent) : QObject(parent) {}

QString LogsRoutePageModel::title() const { return userMessage("logs", "Logs"); }

}  // namespace vusk::screens::home
