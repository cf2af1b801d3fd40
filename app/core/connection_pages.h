#pragma once

// The controller side of the connections page and the tools page: the connection list read
// (no request without a core), the core's memory in use through the on-demand "/memory"
// stream, and the refresh steps of both pages. Controller failures never reach the pages: the
// list stays as it was or is empty, memory reads give 0.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/connections_view.h"
#include "core/proxy_groups.h"

namespace vusk {

class CoreStreams;

inline constexpr const char* kEmptyConnectionsText = "{\"connections\":[]}";

// GET "/connections" as JSON text; {"connections":[]} without a core (no request) or on failure.
QCoro::Task<QString> fetchConnectionsText(ControllerSource client);
// Notes the request (opening the memory stream when needed) and gives {"inuse", "oslimit"}
// of the latest report, 0 for each until one arrives or without streams.
QString memoryReportJson(CoreStreams* streams);

struct ConnectionsPageHooks {
  std::function<QCoro::Task<QString>()> fetchConnections;
  // Records the connections that disappeared (the page's closed list) and keeps the id map.
  std::function<void(const std::set<std::string>&, const std::vector<Connection>&)> snapshot;
  // Told the connections that ended since the previous refresh (never an empty list); the
  // composition binds addEndedConnectionsToRequests.
  std::function<void(const std::vector<Connection>&)> recordEnded;
  // The confirm dialog (title, text): true, false or none (dismissed).
  std::function<QCoro::Task<std::optional<bool>>(QString title, QString text)> confirm;
  std::function<QCoro::Task<bool>()> closeAllConnections;
};

namespace state {
class Container;
}
// Appends connections that ended to the app's request list (the oldest drop out beyond its
// maximum) and publishes it once; nothing for none.
void addEndedConnectionsToRequests(state::Container& container,
                                   const std::vector<Connection>& ended);

// One refresh: a page that went away meanwhile, or a failed read, keeps everything as it was.
QCoro::Task<void> refreshConnectionsPage(std::weak_ptr<ConnectionsPageState> page,
                                         ConnectionsPageHooks hooks);
// "Tip" / "Make sure to reset": when confirmed, closes all connections and refreshes.
QCoro::Task<void> confirmResetConnections(std::weak_ptr<ConnectionsPageState> page,
                                          ConnectionsPageHooks hooks);

// The page's close action: the connection leaves the shown list at once and stays hidden until
// the core drops it; the close request is sent without waiting for it.
void closeConnectionFromPage(ConnectionsPageState& page, const std::string& id,
                             const std::function<QCoro::Task<bool>(QString id)>& close);

struct ToolsPageState {
  std::int64_t memoryInUse = 0;
  std::size_t connections = 0;
  std::int64_t todayUpload = 0;
  std::int64_t todayDownload = 0;
};

struct ToolsPageHooks {
  std::function<QCoro::Task<QString>()> memoryReport;  // memoryReportJson
  std::function<QCoro::Task<QString>()> fetchConnections;
  // Today's upload and download of the traffic store.
  std::function<std::pair<std::int64_t, std::int64_t>()> todayTraffic;
};
QCoro::Task<void> refreshMemoryAndConnections(std::weak_ptr<ToolsPageState> page,
                                              ToolsPageHooks hooks);

}  // namespace vusk
