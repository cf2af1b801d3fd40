/*
 * Reads a country code out of a free-text name and turns codes into flag emoji, localised names
 * and labels. A code comes either from the token table, tried in table order, or from a pair of
 * regional indicators in the text. countryCodeOfName prefers the flag and countryCodeFromTable the
 * token, while the label and flag helpers for names take codes from tokens alone. flagFromCode
 * then computes the emoji from the letters, and the names table gives the text in the app's
 * language.
 */
#include "ui_kit/text/countries.h"

#include <array>
#include <cstring>

#include "l10n/message_lookup.h"

namespace vusk::ui {

namespace {

// Tokens of one code stand together, in the order they are tried.
constexpr std::array<CountryToken, 98> kTokens = {{
    {"香港", "HK"},
    {"HK", "HK"},
    {"Hong Kong", "HK"},
    {"HongKong", "HK"},
    {"深港", "HK"},
    {"台湾", "TW"},
    {"臺灣", "TW"},
    {"TW", "TW"},
    {"Taiwan", "TW"},
    {"台北", "TW"},
    {"澳门", "MO"},
    {"MO", "MO"},
    {"Macao", "MO"},
    {"Macau", "MO"},
    {"日本", "JP"},
    {"JP", "JP"},
    {"Japan", "JP"},
    {"东京", "JP"},
    {"大阪", "JP"},
    {"Tokyo", "JP"},
    {"Osaka", "JP"},
    {"韩国", "KR"},
    {"首尔", "KR"},
    {"KR", "KR"},
    {"Korea", "KR"},
    {"Seoul", "KR"},
    {"新加坡", "SG"},
    {"狮城", "SG"},
    {"SG", "SG"},
    {"Singapore", "SG"},
    {"马来", "MY"},
    {"MY", "MY"},
    {"Malaysia", "MY"},
    {"泰国", "TH"},
    {"TH", "TH"},
    {"Thailand", "TH"},
    {"越南", "VN"},
    {"VN", "VN"},
    {"Vietnam", "VN"},
    {"菲律宾", "PH"},
    {"PH", "PH"},
    {"Philippines", "PH"},
    {"印尼", "ID"},
    {"ID", "ID"},
    {"Indonesia", "ID"},
    {"印度", "IN"},
    {"IN", "IN"},
    {"India", "IN"},
    {"美国", "US"},
    {"美", "US"},
    {"US", "US"},
    {"USA", "US"},
    {"United States", "US"},
    {"硅谷", "US"},
    {"洛杉矶", "US"},
    {"Los Angeles", "US"},
    {"圣何塞", "US"},
    {"加拿大", "CA"},
    {"CA", "CA"},
    {"Canada", "CA"},
    {"英国", "GB"},
    {"UK", "GB"},
    {"GB", "GB"},
    {"England", "GB"},
    {"London", "GB"},
    {"伦敦", "GB"},
    {"德国", "DE"},
    {"DE", "DE"},
    {"Germany", "DE"},
    {"法兰克福", "DE"},
    {"法国", "FR"},
    {"FR", "FR"},
    {"France", "FR"},
    {"巴黎", "FR"},
    {"荷兰", "NL"},
    {"NL", "NL"},
    {"Netherlands", "NL"},
    {"俄罗斯", "RU"},
    {"RU", "RU"},
    {"Russia", "RU"},
    {"土耳其", "TR"},
    {"TR", "TR"},
    {"Turkey", "TR"},
    {"澳大利亚", "AU"},
    {"澳洲", "AU"},
    {"AU", "AU"},
    {"Australia", "AU"},
    {"悉尼", "AU"},
    {"巴西", "BR"},
    {"BR", "BR"},
    {"Brazil", "BR"},
    {"阿根廷", "AR"},
    {"AR", "AR"},
    {"Argentina", "AR"},
    {"中国", "CN"},
    {"回国", "CN"},
    {"CN", "CN"},
    {"China", "CN"},
}};

// The names of each code in the four languages. "UK" is a second key for Britain.
struct CountryNames {
  // Upper case, because lookups raise the asked code to upper case and compare exactly. The names
  // are UTF-8 and must be decoded as such.
  const char* code;
  const char* zh;
  const char* en;
  const char* ja;
  const char* ru;
};

constexpr std::array<CountryNames, 59> kNames = {{
    {"SG", "新加坡", "Singapore", "シンガポール", "Сингапур"},
    {"HK", "香港", "Hong Kong", "香港", "Гонконг"},
    {"TW", "台湾", "Taiwan", "台湾", "Тайвань"},
    {"MO", "澳门", "Macau", "マカオ", "Макао"},
    {"JP", "日本", "Japan", "日本", "Япония"},
    {"KR", "韩国", "South Korea", "韓国", "Южная Корея"},
    {"US", "美国", "United States", "アメリカ", "США"},
    {"GB", "英国", "United Kingdom", "イギリス", "Великобритания"},
    {"UK", "英国", "United Kingdom", "イギリス", "Великобритания"},
    {"DE", "德国", "Germany", "ドイツ", "Германия"},
    {"FR", "法国", "France", "フランス", "Франция"},
    {"NL", "荷兰", "Netherlands", "オランダ", "Нидерланды"},
    {"CA", "加拿大", "Canada", "カナダ", "Канада"},
    {"AU", "澳大利亚", "Australia", "オーストラリア", "Австралия"},
    {"RU", "俄罗斯", "Russia", "ロシア", "Россия"},
    {"IN", "印度", "India", "インド", "Индия"},
    {"TR", "土耳其", "Türkiye", "トルコ", "Турция"},
    {"MY", "马来西亚", "Malaysia", "マレーシア", "Малайзия"},
    {"TH", "泰国", "Thailand", "タイ", "Таиланд"},
    {"VN", "越南", "Vietnam", "ベトナム", "Вьетнам"},
    {"PH", "菲律宾", "Philippines", "フィリピン", "Филиппины"},
    {"ID", "印尼", "Indonesia", "インドネシア", "Индонезия"},
    {"CN", "中国", "China", "中国", "Китай"},
    {"IT", "意大利", "Italy", "イタリア", "Италия"},
    {"ES", "西班牙", "Spain", "スペイン", "Испания"},
    {"PT", "葡萄牙", "Portugal", "ポルトガル", "Португалия"},
    {"BR", "巴西", "Brazil", "ブラジル", "Бразилия"},
    {"AR", "阿根廷", "Argentina", "アルゼンチン", "Аргентина"},
    {"MX", "墨西哥", "Mexico", "メキシコ", "Мексика"},
    {"AE", "阿联酋", "UAE", "UAE", "ОАЭ"},
    {"SA", "沙特", "Saudi Arabia", "サウジアラビア", "Саудовская Аравия"},
    {"IL", "以色列", "Israel", "イスラエル", "Израиль"},
    {"ZA", "南非", "South Africa", "南アフリカ", "ЮАР"},
    {"EG", "埃及", "Egypt", "エジプト", "Египет"},
    {"SE", "瑞典", "Sweden", "スウェーデン", "Швеция"},
    {"CH", "瑞士", "Switzerland", "スイス", "Швейцария"},
    {"PL", "波兰", "Poland", "ポーランド", "Польша"},
    {"UA", "乌克兰", "Ukraine", "ウクライナ", "Украина"},
    {"FI", "芬兰", "Finland", "フィンランド", "Финляндия"},
    {"NO", "挪威", "Norway", "ノルウェー", "Норвегия"},
    {"DK", "丹麦", "Denmark", "デンマーク", "Дания"},
    {"IE", "爱尔兰", "Ireland", "アイルランド", "Ирландия"},
    {"AT", "奥地利", "Austria", "オーストリア", "Австрия"},
    {"BE", "比利时", "Belgium", "ベルギー", "Бельгия"},
    {"CZ", "捷克", "Czechia", "チェコ", "Чехия"},
    {"GR", "希腊", "Greece", "ギリシャ", "Греция"},
    {"HU", "匈牙利", "Hungary", "ハンガリー", "Венгрия"},
    {"RO", "罗马尼亚", "Romania", "ルーマニア", "Румыния"},
    {"NZ", "新西兰", "New Zealand", "ニュージーランド", "Новая Зеландия"},
    {"KZ", "哈萨克斯坦", "Kazakhstan", "カザフスタン", "Казахстан"},
    {"CL", "智利", "Chile", "チリ", "Чили"},
    {"CO", "哥伦比亚", "Colombia", "コロンビア", "Колумбия"},
    {"PK", "巴基斯坦", "Pakistan", "パキスタン", "Пакистан"},
    {"BD", "孟加拉", "Bangladesh", "バングラデシュ", "Бангладеш"},
    {"LU", "卢森堡", "Luxembourg", "ルクセンブルク", "Люксембург"},
    {"IS", "冰岛", "Iceland", "アイスランド", "Исландия"},
    {"EE", "爱沙尼亚", "Estonia", "エストニア", "Эстония"},
    {"LV", "拉脱维亚", "Latvia", "ラトビア", "Латвия"},
    {"LT", "立陶宛", "Lithuania", "リトアニア", "Литва"},
}};

// Unicode's 26 regional indicators stand in alphabetical order, so a letter's offset from "A" is
// also its indicator's offset from this one. Two in a row display as a flag.
constexpr char32_t kRegionalIndicatorA = 0x1F1E6;
constexpr char32_t kRegionalIndicatorZ = 0x1F1FF;

bool isRegionalIndicator(char32_t cp) {
  return cp >= kRegionalIndicatorA && cp <= kRegionalIndicatorZ;
}
bool isUpperAscii(QChar c) { return c >= u'A' && c <= u'Z'; }
bool isAsciiLetter(QChar c) { return isUpperAscii(c) || (c >= u'a' && c <= u'z'); }
bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }
// Only plain capitals count, so callers that accept lower case must raise it first.
bool isTwoLetterCode(QStringView s) {
  return s.size() == 2 && isUpperAscii(s[0]) && isUpperAscii(s[1]);
}

// The code point at `i` (a surrogate pair decoded) and how many code units it takes.
char32_t codePointAt(QStringView s, qsizetype i, qsizetype* units) {
  // `i` must lie inside the text. An unpaired surrogate is returned as it stands and counts as one
  // unit, so a scan still moves forward over malformed text.
  const QChar c = s[i];
  if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
    *units = 2;
    return QChar::surrogateToUcs4(c, s[i + 1]);
  }
  *units = 1;
  return c.unicode();
}

// '100GB' and '100 GB' are sizes.
bool looksLikeGigabytes(QStringView name, qsizetype p) {
  // `p` is where "GB" starts. In "100 GB" it is 4: position 3 holds the space and position 2 the
  // digit. The p >= 2 test keeps that second read inside the text.
  if (p < 1) return false;
  if (isAsciiDigit(name[p - 1])) return true;
  return name[p - 1] == u' ' && p >= 2 && isAsciiDigit(name[p - 2]);
}

// The code of the first table token in the name.
std::optional<QString> firstTokenCode(QStringView name) {
  // The table's order decides, not the place in the name: "JP HK" gives HK because the HK rows
  // come first. Moving rows can therefore change the result for names with several tokens.
  for (const CountryToken& t : kTokens) {
    const QString token = QString::fromUtf8(t.token);
    if (containsCountryToken(name, token)) return QString::fromLatin1(t.code);
  }
  return std::nullopt;
}

enum class Language { zh, en, ja, ru };

Language appLanguage() {
  // Only the start of the locale counts, so every "zh" variant takes the one Chinese column. A
  // locale that is none of the three falls back to English.
  const QString locale = defaultLocale().toLower();
  if (locale.startsWith(QLatin1String("zh"))) return Language::zh;
  if (locale.startsWith(QLatin1String("ja"))) return Language::ja;
  if (locale.startsWith(QLatin1String("ru"))) return Language::ru;
  return Language::en;
}

const char* nameIn(const CountryNames& n, Language language) {
  switch (language) {
    case Language::zh:
      return n.zh;
    case Language::ja:
      return n.ja;
    case Language::ru:
      return n.ru;
    case Language::en:
      break;
  }
  return n.en;
}

}  // namespace

std::span<const CountryToken> countryTokens() { return kTokens; }

QString flagFromCode(QStringView code) {
  const QString upper = code.toString().toUpper();
  // Anything but two ASCII letters gives an empty string, which callers read as no flag. Whether
  // the code belongs to a country is not checked.
  if (!isTwoLetterCode(upper)) return {};
  // For "JP", J is 9 and P is 15 places after A, giving U+1F1EF and U+1F1F5.
  const char32_t flag[2] = {kRegionalIndicatorA + (upper[0].unicode() - u'A'),
                            kRegionalIndicatorA + (upper[1].unicode() - u'A')};
  return QString::fromUcs4(flag, 2);
}

QString flagFromCodeTrimmed(QStringView code) { return flagFromCode(code.trimmed()); }

bool hasFlagEmoji(QStringView text) {
  qsizetype units = 1;
  // `units` is set by codePointAt in the body before the loop adds it, so a surrogate pair is
  // stepped over whole. A single indicator is enough here, whereas flagCodeInName needs two.
  for (qsizetype i = 0; i < text.size(); i += units)
    if (isRegionalIndicator(codePointAt(text, i, &units))) return true;
  return false;
}

std::optional<QString> flagCodeInName(QStringView name) {
  qsizetype units = 1;
  // Zero is no indicator, so the first code point can never complete a pair.
  char32_t previous = 0;
  for (qsizetype i = 0; i < name.size(); i += units) {
    const char32_t cp = codePointAt(name, i, &units);
    // Only neighbouring indicators form a code; a character between them breaks the pair. The
    // first pair in the name wins, and its letters are returned without a look in the tables.
    if (isRegionalIndicator(cp) && isRegionalIndicator(previous)) {
      const QChar letters[2] = {QChar(u'A' + (previous - kRegionalIndicatorA)),
                                QChar(u'A' + (cp - kRegionalIndicatorA))};
      return QString(letters, 2);
    }
    previous = cp;
  }
  return std::nullopt;
}

QString stripLeadingFlag(const QString& name) {
  qsizetype first = 1;
  qsizetype second = 1;
  if (name.isEmpty()) return name;
  // codePointAt sets `first` before the size test reads it. A lone indicator that ends the name
  // leaves nothing at `first`, so the name is returned before the next line would read past the
  // end.
  if (!isRegionalIndicator(codePointAt(name, 0, &first)) || first >= name.size()) return name;
  if (!isRegionalIndicator(codePointAt(name, first, &second))) return name;
  // Each indicator takes two code units, so four are dropped, then any spaces after them. A name
  // that is only a flag becomes empty.
  QStringView rest = QStringView(name).mid(first + second);
  while (!rest.isEmpty() && rest.front().isSpace()) rest = rest.mid(1);
  return rest.toString();
}

bool containsCountryToken(QStringView name, QStringView token) {
  if (token.isEmpty()) return false;
  // Longer or non-Latin tokens match anywhere in the name, with case respected: "Japan" is found
  // in "Japanese" but not in "japan".
  if (!isTwoLetterCode(token)) return name.contains(token);
  const bool gigabytes = token == u"GB";
  // A rejected hit moves the search on by one instead of ending it: in "100GB GB" the hit at 3 is
  // a size, and the one at 6 counts.
  for (qsizetype p = name.indexOf(token); p >= 0; p = name.indexOf(token, p + 1)) {
    // A code must not touch an ASCII letter on either side, so "IN" is not found in "INFO".
    // Digits, punctuation and Chinese characters may touch it, so "HK01" still gives HK.
    if (p > 0 && isAsciiLetter(name[p - 1])) continue;
    if (p + 2 < name.size() && isAsciiLetter(name[p + 2])) continue;
    if (gigabytes && looksLikeGigabytes(name, p)) continue;
    return true;
  }
  return false;
}

std::optional<QString> countryCodeFromTable(QStringView name) {
  if (name.isEmpty()) return std::nullopt;
  // The token wins over a flag here: a name with Singapore's flag and the text "HK" gives HK,
  // where countryCodeOfName gives SG.
  if (auto code = firstTokenCode(name)) return code;
  return flagCodeInName(name);
}

std::optional<QString> countryCodeOfName(QStringView name) {
  std::optional<QString> code = flagCodeInName(name);
  // Reached only without a flag pair, so in effect this adds the token search.
  if (!code) code = countryCodeFromTable(name);
  if (code) *code = code->toUpper();
  return code;
}

// Accepts either case. A code without a row gives none, unlike countryNameOf, which always has
// some text to return.
std::optional<CountryNameSet> countryNamesOfCode(QStringView code) {
  const QString upper = code.toString().toUpper();
  for (const CountryNames& n : kNames)
    if (upper == QLatin1String(n.code)) return CountryNameSet{n.zh, n.en, n.ja, n.ru};
  return std::nullopt;
}

QString countryNameOf(QStringView code) {
  const QString upper = code.toString().toUpper();
  const Language language = appLanguage();
  for (const CountryNames& n : kNames)
    if (upper == QLatin1String(n.code)) return QString::fromUtf8(nameIn(n, language));
  // A code without a row stands in for its own name, in upper case: "xx" gives "XX".
  return upper;
}

QString countryLabelOfCode(QStringView code) {
  if (code.isEmpty()) return {};
  const QString flag = flagFromCode(code);
  const QString name = countryNameOf(code);
  // In English "jp" gives Japan's flag, a space and "Japan". A code that cannot form a flag leaves
  // the name alone, without a leading space.
  return flag.isEmpty() ? name : flag + u' ' + name;
}

QString countryLabelForNodeName(const QString& name) {
  if (name.isEmpty()) return {};
  // A token replaces the whole name with the country's label, so the rest of the name is lost.
  // Without a token, a name that carries a flag serves as its own label, and any other gives an
  // empty string.
  if (auto code = firstTokenCode(name)) return countryLabelOfCode(*code);
  return hasFlagEmoji(name) ? name : QString();
}

QString flagForName(QStringView name) {
  // A name that already shows a flag gets none, so flagPrefixedName never adds a second one, and
  // running it again on its own result changes nothing.
  if (name.isEmpty() || hasFlagEmoji(name)) return {};
  if (auto code = firstTokenCode(name)) return flagFromCode(*code);
  return {};
}

QString flagPrefixedName(const QString& name) {
  const QString flag = flagForName(name);
  // "Tokyo 01" matches the token "Tokyo" and gets Japan's flag and a space in front; a name
  // without a known token comes back unchanged.
  return flag.isEmpty() ? name : flag + u' ' + name;
}

}  // namespace vusk::ui
