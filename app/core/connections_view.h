#pragma once

// The reads behind the connections page and the tools page: the core's connection list and its
// memory in use, and the page's refresh step that hides connections the user closed until the
// core drops them.

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/app_state.h"

namespace vusk {

// The "connections" list of a "/connections" answer; none when the text or any entry does not
// read.
std::optional<std::vector<Connection>> readConnections(const QString& text);
std::vector<Connection> readConnectionsOrEmpty(const QString& text);
// "inuse" of a memory report, or a bare number; 0 for anything else.
std::int64_t memoryInUseFromText(const QString& text);

struct ConnectionsPageState {
  std::vector<Connection> shown;
  bool loading = true;
  std::set<std::string> previousIds;
  std::set<std::string> userClosed;
  // The previous refresh's connections, one per id in the order first seen (a later entry of
  // the same id replaces the earlier one in place). Empty when the page opens, so connections
  // that ended while it was closed are never recorded.
  std::vector<Connection> lastSeen;
};

// The connections of the previous refresh that ended since: neither among `newIds` nor hidden
// by the user, in the previous refresh's order and last reported state. `lastSeen` then holds
// `list`.
std::vector<Connection> applyConnectionsSnapshot(ConnectionsPageState& page,
                                                 const std::set<std::string>& newIds,
                                                 const std::vector<Connection>& list);

// One refresh with a read result: none keeps the shown list. The snapshot step is told the new
// ids and list. Newest first. Returns the connections that ended since the previous refresh
// (applyConnectionsSnapshot).
std::vector<Connection> applyConnectionsRefresh(
    ConnectionsPageState& page, std::optional<std::vector<Connection>> result,
    const std::function<void(const std::set<std::string>&, const std::vector<Connection>&)>&
        snapshot = nullptr);

}  // namespace vusk
