#pragma once

// How a group's nodes are laid out in the node lists: favourites first, then the sections of
// the sectioned list (favourites, groups and built-in policies, one per country, the rest) with
// their titles, and the rows the list shows (a header before each section when asked for).

#include <QString>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "models/app_state.h"
#include "subscription/node_favorites_store.h"

namespace vusk::screens::nodes {

enum class NodeSectionKind { favorites = 0, groups = 1, country = 2, other = 3 };

struct NodeSection {
  NodeSectionKind kind = NodeSectionKind::other;
  QString countryCode;  // country sections only, upper case
  std::vector<Proxy> nodes;
};

// One row of a sectioned list: a section's header, or a node of the section before it.
struct NodeListRow {
  bool header = false;
  NodeSection section;  // header rows: the section (its nodes give the count)
  Proxy node;           // node rows
};

// The node's type names one of the six group kinds (compared without case).
bool isGroupNodeType(const std::string& type);

// Every node in exactly one section, in the given order inside each: favourites; groups and
// built-in policies; one section per country code (in the order first met); the rest. Empty
// sections are left out.
std::vector<NodeSection> groupNodesIntoSections(const std::vector<Proxy>& nodes,
                                                const std::set<std::string>& favorites);
// Each section's header row (when `withHeaders`), then its nodes.
std::vector<NodeListRow> flattenNodeSections(const std::vector<Proxy>& nodes,
                                             const std::set<std::string>& favorites,
                                             bool withHeaders);
// A copy of the profile's favourite names; empty without a profile id or a set.
std::set<std::string> favoriteSetOf(const FavoritesMap& favorites,
                                    const std::optional<std::string>& profileId);
// The favourites in their order, then the others in theirs; a copy when there are none.
std::vector<Proxy> favoritesFirst(const std::vector<Proxy>& nodes,
                                  const std::set<std::string>& favorites);

// "★ Add to favorites", "Proxy group", "🇯🇵 Japan", "Other".
QString sectionTitleOf(const NodeSection& section);
// "12 nodes".
QString nodeCountLabelText(int n);
// The header row's text: the title, "  ·  " and the node count.
QString sectionHeaderText(const NodeSection& section);

// The fixed height of every card of the node grid from the measured line heights of the
// medium body (M), small body (S) and small label (L) styles: two medium lines of the header,
// the description line, the delay line, the gaps between them and the card's frame.
inline double nodeCardExtent(double bodyMedium, double bodySmall, double labelSmall) {
  return 2 * bodyMedium + 16 + bodySmall + 8 + 4 + labelSmall + 6;
}

}  // namespace vusk::screens::nodes
