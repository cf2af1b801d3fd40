#include "core/node_regions.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vusk {

namespace {

RegionTable makeDefaultTable() {
  auto row = [](std::initializer_list<const char*> words) {
    QStringList out;
    for (const char* w : words) out << QString::fromUtf8(w);
    return out;
  };
  return {
      row({"香港", "HK", "Hong Kong", "HongKong", "🇭🇰"}),
      row({"台湾", "台灣", "TW", "Taiwan", "🇹🇼"}),
      row({"日本", "JP", "Japan", "🇯🇵"}),
      row({"新加坡", "狮城", "SG", "Singapore", "🇸🇬"}),
      row({"韩国", "韓國", "KR", "Korea", "🇰🇷"}),
      row({"马来西亚", "馬來西亞", "马来", "馬來", "MY", "Malaysia", "🇲🇾"}),
      row({"印尼", "印度尼西亚", "印度尼西亞", "ID", "Indonesia", "🇮🇩"}),
      row({"泰国", "泰國", "TH", "Thailand", "🇹🇭"}),
      row({"越南", "VN", "Vietnam", "🇻🇳"}),
      row({"菲律宾", "菲律賓", "PH", "Philippines", "🇵🇭"}),
      row({"美国", "美國", "US", "USA", "United States", "🇺🇸"}),
      row({"英国", "英國", "UK", "GB", "🇬🇧"}),
      row({"德国", "德國", "DE", "Germany", "🇩🇪"}),
      row({"法国", "法國", "FR", "France", "🇫🇷"}),
      row({"荷兰", "荷蘭", "NL", "Netherlands", "🇳🇱"}),
      row({"加拿大", "CA", "Canada", "🇨🇦"}),
      row({"澳大利亚", "澳洲", "AU", "Australia", "🇦🇺"}),
      row({"印度", "IN", "India", "🇮🇳"}),
      row({"俄罗斯", "俄羅斯", "RU", "Russia", "🇷🇺"}),
      row({"土耳其", "TR", "Turkey", "🇹🇷"}),
  };
}

std::optional<RegionTable>& overrideSlot() {
  static std::optional<RegionTable> slot;
  return slot;
}

bool isPrintableAscii(QStringView w) {
  for (QChar c : w)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

bool isAsciiLetter(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

char16_t asciiLower(char16_t u) { return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u; }

}  // namespace

const RegionTable& defaultRegionTable() {
  static const RegionTable table = makeDefaultTable();
  return table;
}

std::optional<RegionTable> parseRegionGroups(const QString& jsonText) {
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(jsonText.toUtf8(), &err);
  if (err.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
  const QJsonArray rows = doc.array();
  if (rows.isEmpty() || rows.size() > 100) return std::nullopt;
  RegionTable out;
  for (const auto& r : rows) {
    if (!r.isArray()) return std::nullopt;
    const QJsonArray words = r.toArray();
    if (words.isEmpty() || words.size() > 50) return std::nullopt;
    QStringList row;
    for (const auto& w : words) {
      if (!w.isString()) return std::nullopt;
      const QString text = w.toString();
      if (text.isEmpty() || text.size() > 50) return std::nullopt;
      row << text;
    }
    out.push_back(std::move(row));
  }
  return out;
}

void setNodeSortRegionsOverride(std::optional<RegionTable> table) {
  overrideSlot() = std::move(table);
}

const RegionTable& regionTable() {
  const auto& o = overrideSlot();
  return o ? *o : defaultRegionTable();
}

int utf8Length(QStringView text) {
  int n = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = text[i].unicode();
    if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
      n += 4;
      ++i;
    } else if (u <= 0x7F) {
      n += 1;
    } else if (u <= 0x7FF) {
      n += 2;
    } else {
      n += 3;
    }
  }
  return n;
}

std::optional<int> findRegionWord(QStringView name, QStringView word) {
  if (word.isEmpty()) return std::nullopt;
  qsizetype found = -1;
  if (isPrintableAscii(word)) {
    for (qsizetype i = 0; i + word.size() <= name.size(); ++i) {
      bool same = true;
      for (qsizetype k = 0; k < word.size() && same; ++k)
        same = asciiLower(name[i + k].unicode()) == asciiLower(word[k].unicode());
      if (!same) continue;
      if (i > 0 && isAsciiLetter(name[i - 1])) continue;
      const qsizetype after = i + word.size();
      if (after < name.size() && isAsciiLetter(name[after])) continue;
      found = i;
      break;
    }
  } else {
    found = name.indexOf(word);
  }
  if (found < 0) return std::nullopt;
  return utf8Length(name.first(found));
}

std::optional<int> regionOfNodeName(QStringView name, const RegionTable& table) {
  std::optional<int> bestRow;
  int bestPos = 0;
  int bestLen = 0;
  for (std::size_t row = 0; row < table.size(); ++row) {
    for (const QString& word : table[row]) {
      const auto pos = findRegionWord(name, word);
      if (!pos) continue;
      const int len = utf8Length(word);
      if (!bestRow || *pos < bestPos || (*pos == bestPos && len > bestLen)) {
        bestRow = static_cast<int>(row);
        bestPos = *pos;
        bestLen = len;
      }
    }
  }
  return bestRow;
}

}  // namespace vusk
