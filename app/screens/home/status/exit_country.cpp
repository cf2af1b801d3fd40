/*
 * Works out what the exit line shows, using functions that hold no state of their own.
 * exitCountryView gets the phase from exitPhaseOf first and builds the text afterwards, so its
 * ready branch can rely on the address that phase requires. The country name is looked up in the
 * table here, then in the kit's names, and ends as the bare code. Those lookups compare plain
 * language codes, the form languageCodeOfLocale cuts from a locale name.
 */
#include "screens/home/status/exit_country.h"

#include <array>

#include "foundation/user_messages.h"
#include "l10n/message_lookup.h"
#include "ui_kit/text/countries.h"

namespace vusk::screens::home {

namespace {

// The names are UTF-8 bytes, so readers must decode them with fromUtf8. The code is compared
// exactly with an upper-cased input, so a row written in lower case would never match.
struct ExitNames {
  const char* code;
  const char* zh;
  const char* en;
  const char* ja;
  const char* ru;
};

// The exit line's own names; codes past these take the kit's country names.
constexpr std::array<ExitNames, 31> kExitNames = {{
    {"HK", "香港", "Hong Kong", "香港", "Гонконг"},
    {"TW", "台湾", "Taiwan", "台湾", "Тайвань"},
    {"MO", "澳门", "Macao", "マカオ", "Макао"},
    {"CN", "中国", "China", "中国", "Китай"},
    {"JP", "日本", "Japan", "日本", "Япония"},
    {"KR", "韩国", "South Korea", "韓国", "Южная Корея"},
    {"SG", "新加坡", "Singapore", "シンガポール", "Сингапур"},
    {"MY", "马来西亚", "Malaysia", "マレーシア", "Малайзия"},
    {"TH", "泰国", "Thailand", "タイ", "Таиланд"},
    {"VN", "越南", "Vietnam", "ベトナム", "Вьетнам"},
    {"PH", "菲律宾", "Philippines", "フィリピン", "Филиппины"},
    {"ID", "印度尼西亚", "Indonesia", "インドネシア", "Индонезия"},
    {"IN", "印度", "India", "インド", "Индия"},
    {"US", "美国", "United States", "アメリカ", "США"},
    {"CA", "加拿大", "Canada", "カナダ", "Канада"},
    {"MX", "墨西哥", "Mexico", "メキシコ", "Мексика"},
    {"BR", "巴西", "Brazil", "ブラジル", "Бразилия"},
    {"AR", "阿根廷", "Argentina", "アルゼンチン", "Аргентина"},
    {"GB", "英国", "United Kingdom", "イギリス", "Великобритания"},
    {"DE", "德国", "Germany", "ドイツ", "Германия"},
    {"FR", "法国", "France", "フランス", "Франция"},
    {"NL", "荷兰", "Netherlands", "オランダ", "Нидерланды"},
    {"IT", "意大利", "Italy", "イタリア", "Италия"},
    {"ES", "西班牙", "Spain", "スペイン", "Испания"},
    {"CH", "瑞士", "Switzerland", "スイス", "Швейцария"},
    {"SE", "瑞典", "Sweden", "スウェーデン", "Швеция"},
    {"FI", "芬兰", "Finland", "フィンランド", "Финляндия"},
    {"IE", "爱尔兰", "Ireland", "アイルランド", "Ирландия"},
    {"PL", "波兰", "Poland", "ポーランド", "Польша"},
    {"UA", "乌克兰", "Ukraine", "ウクライナ", "Украина"},
    {"RU", "俄罗斯", "Russia", "ロシア", "Россия"},
}};

// Matches the language exactly: "zh" gives Chinese, but a whole locale name such as "zh_CN" would
// fall through to English. Callers have to pass the bare, lower-case code.
const char* pick(QStringView language, const char* zh, const char* en, const char* ja,
                 const char* ru) {
  if (language == u"zh") return zh;
  if (language == u"ja") return ja;
  if (language == u"ru") return ru;
  return en;
}

}  // namespace

QString exitPhaseName(ExitCountryPhase phase) {
  switch (phase) {
    case ExitCountryPhase::probing:
      return QStringLiteral("probing");
    case ExitCountryPhase::ready:
      return QStringLiteral("ready");
    case ExitCountryPhase::failed:
      return QStringLiteral("failed");
    // Shares the return after the switch, so a value outside the enum also reads as "hidden".
    case ExitCountryPhase::hidden:
      break;
  }
  return QStringLiteral("hidden");
}

QString exitCountryName(QStringView code, QStringView language) {
  // Normalised once for both lookups and the fallback: " us " becomes "US" and finds the United
  // States row.
  const QString upper = code.trimmed().toString().toUpper();
  for (const ExitNames& n : kExitNames)
    if (upper == QLatin1String(n.code))
      return QString::fromUtf8(pick(language, n.zh, n.en, n.ja, n.ru));
  if (const auto names = ui::countryNamesOfCode(upper))
    return QString::fromUtf8(pick(language, names->zh, names->en, names->ja, names->ru));
  return upper;
}

QString exitCountryLabel(QStringView code, QStringView language) {
  const QString flag = ui::flagFromCodeTrimmed(code);
  // exitCountryName never refuses a code, so without this test an unknown one would come out as a
  // space and the raw code. exitPhaseOf makes the same flag test, so a ready phase does not end
  // here.
  if (flag.isEmpty()) return {};
  return flag + u' ' + exitCountryName(code, language);
}

QString exitCountryText(const QString& country) {
  return userMessage("exitCountry", "Exit {1}", country);
}

bool sameCountryCode(const std::optional<QString>& nodeCode, QStringView probedCode) {
  // A node name that reveals no country cannot match, so the exit is then shown rather than
  // suppressed.
  if (!nodeCode || nodeCode->isEmpty()) return false;
  return nodeCode->toUpper() == probedCode.trimmed().toString().toUpper();
}

QString languageCodeOfLocale(const QString& localeName) {
  // Cutting at "_" and then at "-" accepts both spellings: "zh_CN" ends at the first cut, while
  // "en-US" passes it whole and becomes "en" at the second.
  QString language = localeName.section(u'_', 0, 0).section(u'-', 0, 0).toLower();
  // These are language codes, not the country codes of the table above: "in" here is Indonesian,
  // while the row "IN" is India.
  if (language == u"iw") return QStringLiteral("he");
  if (language == u"in") return QStringLiteral("id");
  if (language == u"ji") return QStringLiteral("yi");
  if (language == u"jw") return QStringLiteral("jv");
  if (language == u"mo") return QStringLiteral("ro");
  return language;
}

QString currentLanguageCode() { return languageCodeOfLocale(defaultLocale()); }

// The order of the tests is the precedence: no connection hides the line, a result obtained while
// connected beats a running check, and a failure counts only when no address is held and no check
// is running.
ExitCountryPhase exitPhaseOf(bool connected, const NetworkDetectionState& state, bool failedShown,
                             bool resultWhileConnected) {
  if (!connected) return ExitCountryPhase::hidden;
  // An address found before connecting says nothing about the exit, so both conditions are needed.
  // A code without a flag hides the line instead of falling through to probing.
  if (state.ipInfo && resultWhileConnected)
    return ui::flagFromCodeTrimmed(QString::fromStdString(state.ipInfo->countryCode)).isEmpty()
               ? ExitCountryPhase::hidden
               : ExitCountryPhase::ready;
  // An address from before the connection counts as still probing, even with no check running and
  // even if failedShown is set.
  if (state.ipInfo || state.isTesting) return ExitCountryPhase::probing;
  if (failedShown) return ExitCountryPhase::failed;
  return ExitCountryPhase::hidden;
}

ExitCountryView exitCountryView(const ExitCountryInputs& in) {
  ExitCountryView view;
  // In direct mode a failed check is not passed on, because the failure text blames the node and
  // suggests another one.
  view.phase =
      exitPhaseOf(in.connected, in.state, in.probeFailed && !in.direct, in.resultWhileConnected);
  switch (view.phase) {
    case ExitCountryPhase::hidden:
      break;
    case ExitCountryPhase::probing:
      view.text = userMessage("exitCountryProbing", "Checking exit…");
      break;
    case ExitCountryPhase::ready: {
      const QString code = QString::fromStdString(in.state.ipInfo->countryCode);
      // With a probed "JP", a node code of "jp" leaves the text empty while the phase stays ready;
      // a node code of "HK" gives the exit text with the flag and "Japan" in English.
      if (!sameCountryCode(in.nodeCode, code))
        view.text = exitCountryText(exitCountryLabel(code, in.language));
      break;
    }
    case ExitCountryPhase::failed:
      view.text =
          userMessage("exitProbeFailedHint", "This node may be unreachable. Try another one.");
      break;
  }
  return view;
}

}  // namespace vusk::screens::home
