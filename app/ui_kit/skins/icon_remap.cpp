/*
 * Swaps stock icons for the glyphs of another icon font and registers the fonts that draw them.
 * One table of rows feeds the lookups: stockIcon() walks it by name, while remapIcon() searches
 * one of two hash maps built from it on first use. Both routes make their stock glyph with
 * stockOf(), so an icon found by name matches its key in the maps. Registering the fonts is a
 * separate step that the lookups do not perform.
 */
#include "ui_kit/skins/icon_remap.h"

#include <QFont>
#include <QFontDatabase>
#include <QResource>
#include <QString>
#include <functional>
#include <iterator>
#include <set>
#include <unordered_map>

namespace vusk::ui {

namespace {

struct IconRow {
  const char* name;
  char32_t stock;
  int stockSet;  // 0 filled, 1 outlined, 2 rounded
  char32_t system;
  char32_t iconFont;
};

constexpr IconRow kRows[] = {
#include "ui_kit/icon_tables.inc"
};
// Stops the build when the table and the count that goes with it no longer agree.
static_assert(VUSK_ICON_ROW_COUNT == std::size(kRows));

// Stock icons that mirror in right-to-left text; their replacements mirror too.
bool followsTextDirection(std::string_view name) {
  // Whole names are compared, so a new row that should mirror needs its own name in this list.
  for (std::string_view n : {"arrow_back", "arrow_forward_rounded", "chevron_left",
                             "chevron_left_rounded", "chevron_right", "chevron_right_rounded"})
    if (n == name) return true;
  return false;
}

std::string_view stockFamily(int set) {
  switch (set) {
    case 1:
      return kStockOutlinedIconFamily;
    case 2:
      return kStockRoundIconFamily;
    default:
      return kStockIconFamily;
  }
}

// The mirror flag is part of a glyph's identity, so a glyph built by hand with the right code
// point but the wrong flag finds no replacement.
IconGlyph stockOf(const IconRow& row) {
  return {row.stock, stockFamily(row.stockSet), {}, followsTextDirection(row.name)};
}

// Hashes the same four fields that operator== compares. The views are hashed by their text, so
// equal names stored at different addresses still meet.
struct GlyphHash {
  std::size_t operator()(const IconGlyph& g) const noexcept {
    std::size_t h = std::hash<char32_t>{}(g.codePoint);
    h ^= std::hash<std::string_view>{}(g.family) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::string_view>{}(g.package) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ (g.matchTextDirection ? 0x51ed27u : 0u);
  }
};
using IconMap = std::unordered_map<IconGlyph, IconGlyph, GlyphHash>;

const IconMap& mapFor(SkinIconStyle style) {
  static const IconMap system = [] {
    IconMap m;
    for (const IconRow& r : kRows) {
      const IconGlyph key = stockOf(r);
      // emplace() keeps the first entry: of two rows with the same stock glyph the earlier one
      // decides, and the map then holds fewer keys than there are rows.
      m.emplace(key, IconGlyph{r.system, kSystemIconFamily, {}, key.matchTextDirection});
    }
    return m;
  }();
  static const IconMap iconFont = [] {
    IconMap m;
    for (const IconRow& r : kRows) {
      const IconGlyph key = stockOf(r);
      m.emplace(key, IconGlyph{r.iconFont, kIconFontFamily, {}, key.matchTextDirection});
    }
    return m;
  }();
  // Any style but the icon-font one gets the system map, so callers deal with `none` before they
  // come here.
  return style == SkinIconStyle::iconFontStyle ? iconFont : system;
}

}  // namespace

std::optional<IconGlyph> stockIcon(std::string_view name) {
  for (const IconRow& r : kRows)
    if (name == r.name) return stockOf(r);
  return std::nullopt;
}

std::vector<std::string_view> stockIconNames() {
  std::vector<std::string_view> names;
  names.reserve(std::size(kRows));
  for (const IconRow& r : kRows) names.emplace_back(r.name);
  return names;
}

IconGlyph remapIcon(const IconGlyph& icon, SkinIconStyle style) {
  if (style == SkinIconStyle::none) return icon;
  const IconMap& map = mapFor(style);
  // A glyph that was already replaced has a family that no key uses, so passing it through again
  // leaves it as it is.
  const auto it = map.find(icon);
  return it == map.end() ? icon : it->second;
}

IconGlyph remapIcon(const IconGlyph& icon) { return remapIcon(icon, activeSkin().iconStyle); }

QVariantMap remappedIconProperties(const IconGlyph& stock) {
  const IconGlyph glyph = remapIcon(stock);
  const char32_t cp = glyph.codePoint;
  // A code point above U+FFFF takes two UTF-16 units, so the string can have length 2: U+F0000
  // becomes DB80 DC00.
  return {{QStringLiteral("glyph"), QString::fromUcs4(&cp, 1)},
          {QStringLiteral("family"),
           QString::fromUtf8(glyph.family.data(), qsizetype(glyph.family.size()))},
          {QStringLiteral("mirror"), glyph.matchTextDirection}};
}

std::size_t iconMapKeyCount() { return mapFor(SkinIconStyle::systemIconStyle).size(); }

std::size_t distinctIconTargets(SkinIconStyle style) {
  if (style == SkinIconStyle::none) return 0;
  std::set<char32_t> targets;
  for (const auto& [key, target] : mapFor(style)) targets.insert(target.codePoint);
  return targets.size();
}

bool registerGlyphFonts() {
  // The first result is kept, a failure included, so the first call has to come after the
  // QGuiApplication exists, which the font database needs.
  static const bool loaded = [] {
    bool ok = true;
    for (const char* file : {":/Vusk/UiKit/fonts/MaterialIcons-Regular.ttf",
                             ":/Vusk/UiKit/fonts/materialdesignicons-webfont.ttf",
                             ":/Vusk/UiKit/fonts/forkawesome-webfont.ttf"}) {
      // The fonts are stored uncompressed in the program: the font database reads them where
      // they lie instead of keeping a copy of each (a megabyte in all) on the heap.
      const QResource resource(QString::fromLatin1(file));
      const QByteArray data =
          resource.compressionAlgorithm() == QResource::NoCompression
              ? QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()),
                                        qsizetype(resource.size()))
              : resource.uncompressedData();
      // `ok` stands last so that one failed font does not keep the next ones from being tried.
      ok = resource.isValid() && QFontDatabase::addApplicationFontFromData(data) >= 0 && ok;
    }
    // Only the filled stock set is packaged: its outlined and rounded forms draw with it.
    const QString stock =
        QString::fromUtf8(kStockIconFamily.data(), qsizetype(kStockIconFamily.size()));
    for (std::string_view family : {kStockOutlinedIconFamily, kStockRoundIconFamily})
      QFont::insertSubstitution(QString::fromUtf8(family.data(), qsizetype(family.size())), stock);
    return ok;
  }();
  return loaded;
}

}  // namespace vusk::ui
