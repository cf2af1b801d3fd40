/*
 * Parses the core's JSON answers and works out what one refresh changes on the connections page. A
 * refresh drops outdated user-closed ids, filters the list by the rest, compares it with the
 * previous one to find what ended, and then sorts it for display. The comparison relies on
 * lastSeen, so it has to happen before that field is replaced.
 */
#include "core/connections_view.h"

#include <algorithm>
#include <map>

namespace vusk {

std::optional<std::vector<Connection>> readConnections(const QString& text) {
  try {
    const Json doc = Json::parse(text.toStdString());
    if (!doc.is_object()) return std::nullopt;
    std::vector<Connection> list;
    const auto it = doc.find("connections");
    // A missing or null list is a valid empty answer, unlike none, which makes the refresh keep
    // the old rows.
    if (it == doc.end() || it->is_null()) return list;
    if (!it->is_array()) return std::nullopt;
    // One entry that throws discards the whole list through the catch below, so a partial list is
    // never returned.
    for (const Json& entry : *it) list.push_back(fromJson<Connection>(entry));
    return list;
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<Connection> readConnectionsOrEmpty(const QString& text) {
  auto list = readConnections(text);
  return list ? std::move(*list) : std::vector<Connection>{};
}

std::int64_t memoryInUseFromText(const QString& text) {
  if (text.trimmed().isEmpty()) return 0;
  try {
    const Json doc = Json::parse(text.toStdString());
    if (doc.is_object()) {
      const auto it = doc.find("inuse");
      return it != doc.end() && it->is_number() ? it->get<std::int64_t>() : 0;
    }
    return doc.is_number() ? doc.get<std::int64_t>() : 0;
  } catch (...) {
    return 0;
  }
}

std::vector<Connection> applyConnectionsSnapshot(ConnectionsPageState& page,
                                                 const std::set<std::string>& newIds,
                                                 const std::vector<Connection>& list) {
  std::vector<Connection> ended;
  for (const auto& c : page.lastSeen)
    if (!newIds.count(c.id) && !page.userClosed.count(c.id)) ended.push_back(c);
  std::vector<Connection> seen;
  std::map<std::string, std::size_t> at;
  for (const auto& c : list) {
    // For ids a, b, a the second a finds index 0 and replaces that entry, leaving two entries in
    // the order a, b.
    const auto [it, fresh] = at.emplace(c.id, seen.size());
    if (fresh)
      seen.push_back(c);
    else
      seen[it->second] = c;
  }
  page.lastSeen = std::move(seen);
  return ended;
}

std::vector<Connection> applyConnectionsRefresh(
    ConnectionsPageState& page, std::optional<std::vector<Connection>> result,
    const std::function<void(const std::set<std::string>&, const std::vector<Connection>&)>&
        snapshot) {
  if (!result) return {};
  // Collected from the full answer, before hiding, since it must tell which closed connections the
  // core still has.
  std::set<std::string> present;
  for (const auto& c : *result) present.insert(c.id);
  // With x and y closed by the user and y and z reported, x is forgotten, y stays hidden and only
  // z is listed. erase returns the next iterator, which keeps the loop valid.
  for (auto it = page.userClosed.begin(); it != page.userClosed.end();)
    it = present.count(*it) ? std::next(it) : page.userClosed.erase(it);
  std::vector<Connection> list;
  for (auto& c : *result)
    if (!page.userClosed.count(c.id)) list.push_back(std::move(c));
  std::set<std::string> ids;
  for (const auto& c : list) ids.insert(c.id);
  if (snapshot) snapshot(ids, list);
  std::vector<Connection> ended = applyConnectionsSnapshot(page, ids, list);
  page.previousIds = ids;
  // Sorted only after the snapshot, so lastSeen keeps the core's order; equal start times keep
  // that order on the page too.
  std::stable_sort(list.begin(), list.end(),
                   [](const Connection& a, const Connection& b) { return a.start > b.start; });
  page.shown = std::move(list);
  // Reached only with a readable result: a failed first read leaves the page loading.
  page.loading = false;
  return ended;
}

}  // namespace vusk
