/*
 * Divides a flat node list into favourites, groups, countries and the rest, and lays the sections
 * out as rows. groupNodesIntoSections puts each node into exactly one section; flattenNodeSections
 * turns the result into header and node rows. The remaining functions supply the favourite set of
 * a profile, a plain favourites-first order and the header texts. They work from their arguments
 * and keep no state between calls.
 */
#include "screens/nodes/lists/node_sections.h"

#include <algorithm>
#include <cctype>

#include "core/proxy_groups.h"
#include "foundation/user_messages.h"
#include "ui_kit/text/countries.h"

namespace vusk::screens::nodes {

namespace {

std::string upper(std::string s) {
  // std::toupper is undefined for negative values other than EOF, and a plain char can be negative
  // for bytes of non-ASCII names, hence the cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::optional<QString> countryCodeOf(const std::string& name) {
  const QString text = QString::fromStdString(name);
  // A flag in the name wins; the table is consulted only without one. An empty code counts as no
  // country, and upper case keeps "us" and "US" in one section.
  std::optional<QString> code = ui::flagCodeInName(text);
  if (!code) code = ui::countryCodeFromTable(text);
  if (!code || code->isEmpty()) return std::nullopt;
  return code->toUpper();
}

}  // namespace

bool isGroupNodeType(const std::string& type) {
  static const char* const kinds[] = {"SELECTOR",    "URLTEST", "FALLBACK",
                                      "LOADBALANCE", "RELAY",   "SMART"};
  // The table is in upper case, so any spelling matches: "URLTest" and "urltest" both become
  // "URLTEST".
  const std::string t = upper(type);
  return std::any_of(std::begin(kinds), std::end(kinds), [&t](const char* k) { return t == k; });
}

std::vector<NodeSection> groupNodesIntoSections(const std::vector<Proxy>& nodes,
                                                const std::set<std::string>& favorites) {
  NodeSection fav{NodeSectionKind::favorites, {}, {}};
  NodeSection groups{NodeSectionKind::groups, {}, {}};
  NodeSection other{NodeSectionKind::other, {}, {}};
  std::vector<NodeSection> countries;
  for (const Proxy& node : nodes) {
    // The order of the tests decides: a favourite that is also a group goes under favourites, and
    // a group with a country in its name goes under groups.
    if (favorites.count(node.name)) {
      fav.nodes.push_back(node);
    } else if (isGroupNodeType(node.type) ||
               isBuiltinPolicyName(QString::fromStdString(node.name))) {
      groups.nodes.push_back(node);
    } else if (const std::optional<QString> code = countryCodeOf(node.name)) {
      // Countries keep the order in which they first appear. Nodes with the codes JP, US, JP give
      // a JP section of two, then a US section of one.
      auto it = std::find_if(countries.begin(), countries.end(),
                             [&code](const NodeSection& s) { return s.countryCode == *code; });
      if (it == countries.end()) {
        countries.push_back({NodeSectionKind::country, *code, {}});
        // push_back may move the vector's storage and invalidate iterators, so the position is
        // taken anew.
        it = std::prev(countries.end());
      }
      it->nodes.push_back(node);
    } else {
      other.nodes.push_back(node);
    }
  }
  std::vector<NodeSection> out;
  if (!fav.nodes.empty()) out.push_back(std::move(fav));
  if (!groups.nodes.empty()) out.push_back(std::move(groups));
  // No emptiness check is needed, as a country section is created together with its first node.
  for (NodeSection& s : countries) out.push_back(std::move(s));
  if (!other.nodes.empty()) out.push_back(std::move(other));
  return out;
}

std::vector<NodeListRow> flattenNodeSections(const std::vector<Proxy>& nodes,
                                             const std::set<std::string>& favorites,
                                             bool withHeaders) {
  std::vector<NodeListRow> rows;
  rows.reserve(nodes.size() + 8);
  for (NodeSection& section : groupNodesIntoSections(nodes, favorites)) {
    // Without headers the nodes still come in section order; the sections simply run on.
    if (withHeaders) {
      NodeListRow header;
      header.header = true;
      header.section.kind = section.kind;
      header.section.countryCode = section.countryCode;
      // The header needs only the count; the nodes follow as their own rows.
      header.section.nodes.resize(section.nodes.size());
      rows.push_back(std::move(header));
    }
    for (Proxy& node : section.nodes) rows.push_back({false, {}, std::move(node)});
  }
  return rows;
}

std::set<std::string> favoriteSetOf(const FavoritesMap& favorites,
                                    const std::optional<std::string>& profileId) {
  // No profile and a profile without an entry both give an empty set.
  if (!profileId) return {};
  const auto it = favorites.find(*profileId);
  if (it == favorites.end()) return {};
  return it->second;
}

std::vector<Proxy> favoritesFirst(const std::vector<Proxy>& nodes,
                                  const std::set<std::string>& favorites) {
  if (favorites.empty()) return nodes;
  std::vector<Proxy> out;
  out.reserve(nodes.size());
  // Two passes keep the relative order within both halves: A, B, C, D with favourites B and D
  // becomes B, D, A, C.
  for (const Proxy& p : nodes)
    if (favorites.count(p.name)) out.push_back(p);
  for (const Proxy& p : nodes)
    if (!favorites.count(p.name)) out.push_back(p);
  return out;
}

QString sectionTitleOf(const NodeSection& section) {
  switch (section.kind) {
    case NodeSectionKind::favorites:
      return QStringLiteral("★ ") + userMessage("nodeFavoriteAdd", "Add to favorites");
    case NodeSectionKind::groups:
      return userMessage("proxyGroup", "Proxy group");
    case NodeSectionKind::country:
      return ui::countryLabelOfCode(section.countryCode);
    case NodeSectionKind::other:
      break;
  }
  return userMessage("other", "Other");
}

// One node takes the singular ("1 node").
QString nodeCountLabelText(int n) {
  // Zero takes the plural form, "0 nodes".
  return n == 1 ? userMessage("nodeCountLabelOne", "{1} node", n)
                : userMessage("nodeCountLabel", "{1} nodes", n);
}

QString sectionHeaderText(const NodeSection& section) {
  // With the English fallback texts, a rest section of three nodes reads "Other  ·  3 nodes". The
  // count is the size of section.nodes, so a header row's blank placeholder nodes are enough.
  return sectionTitleOf(section) + QStringLiteral("  ·  ") +
         nodeCountLabelText(static_cast<int>(section.nodes.size()));
}

}  // namespace vusk::screens::nodes
