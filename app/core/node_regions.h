#pragma once

// The region of a node name against an ordered table of region words (Chinese names in both
// scripts, two-letter codes, English names, flag emoji).

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace vusk {

using RegionTable = std::vector<QStringList>;

// The built-in table; row order matters (a region is its row index).
const RegionTable& defaultRegionTable();

// Reads the stored override ("node_sort_regions_v1"): a JSON list of 1 to 100 rows, each a
// non-empty list of at most 50 texts, each text non-empty and at most 50 characters. Anything
// else gives none.
std::optional<RegionTable> parseRegionGroups(const QString& jsonText);
inline constexpr const char* kNodeSortRegionsKey = "node_sort_regions_v1";

// The process-wide override read once at start-up (none: the default table is in force).
void setNodeSortRegionsOverride(std::optional<RegionTable> table);
// The table in force.
const RegionTable& regionTable();

// Number of bytes of the text's UTF-8 form (an unpaired surrogate counts 3).
int utf8Length(QStringView text);
// The UTF-8 byte position of the word in the name, or none. Printable-ASCII words match
// case-insensitively and only where no ASCII letter touches them; others match exactly.
std::optional<int> findRegionWord(QStringView name, QStringView word);
// The row whose word matches earliest (a longer word wins at an equal position), or none.
std::optional<int> regionOfNodeName(QStringView name, const RegionTable& table);
inline std::optional<int> regionOfNodeName(QStringView name) {
  return regionOfNodeName(name, regionTable());
}

}  // namespace vusk
