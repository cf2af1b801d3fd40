#pragma once

// Countries in node names. Subscriptions write a node's country in many forms: a flag emoji
// ("🇭🇰 HK 01"), a two-letter code ("HK-02"), an English or Chinese place name ("Hong Kong",
// "香港", "东京"). These functions turn such a name into a country code, a flag emoji and a
// country name in the app's language, and strip a leading flag for display. All are pure
// functions of their arguments and, for the names, of the message lookup's default locale.

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace vusk::ui {

// One pair of the token table: a token found in node names and the country code it stands for.
struct CountryToken {
  const char* token;  // UTF-8
  const char* code;
};

// The token table in its matching order: the first token found in a name wins.
std::span<const CountryToken> countryTokens();

// The regional-indicator pair of a two-letter code (upper-cased first); empty for anything else.
QString flagFromCode(QStringView code);
QString flagFromCodeTrimmed(QStringView code);
// Any regional-indicator character in the text (one is enough).
bool hasFlagEmoji(QStringView text);
// The letters of the first two adjacent regional-indicator characters.
std::optional<QString> flagCodeInName(QStringView name);
// The name without a leading flag emoji and the white space after it.
QString stripLeadingFlag(const QString& name);

// A token of two upper-case letters matches only where no ASCII letter stands beside it, and
// "GB" not right after a digit (or a digit and a blank): "100GB" is a size, not Britain. Other
// tokens match as plain, case-sensitive substrings.
bool containsCountryToken(QStringView name, QStringView token);

// The code of the first table token in the name, else of its flag emoji; none for "".
std::optional<QString> countryCodeFromTable(QStringView name);
// The flag emoji's code first, then the table's; upper case.
std::optional<QString> countryCodeOfName(QStringView name);

// The four names of a code in the names table (UTF-8), none for a code it does not know.
struct CountryNameSet {
  const char* zh;
  const char* en;
  const char* ja;
  const char* ru;
};
std::optional<CountryNameSet> countryNamesOfCode(QStringView code);

// The country's name in the app language ("zh…" Chinese, "ja…" Japanese, "ru…" Russian, else
// English); the code itself (upper-cased) for a code the tables do not know.
QString countryNameOf(QStringView code);
// "🇯🇵 Japan"; the name alone when the code gives no flag; "" for "".
QString countryLabelOfCode(QStringView code);
// The label of the first table token in the name; else the name itself when it holds a flag;
// else "".
QString countryLabelForNodeName(const QString& name);
// The flag of the first table token in the name; "" when the name holds a flag already.
QString flagForName(QStringView name);
// "🇰🇷 Seoul 3" for "Seoul 3"; the name unchanged when no flag is found for it.
QString flagPrefixedName(const QString& name);

}  // namespace vusk::ui
