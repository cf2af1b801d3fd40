#pragma once

// The exit-country line: which country the traffic really leaves from, as the check-IP
// service last saw it, told only when it is not the country the node's name already shows.

#include <QString>
#include <QStringView>
#include <optional>

#include "models/screen_state.h"

namespace vusk::screens::home {

enum class ExitCountryPhase { hidden, probing, ready, failed };
QString exitPhaseName(ExitCountryPhase phase);

// The code's name in the exit-country table: index by language ("zh" Chinese, "ja"
// Japanese, "ru" Russian, anything else English); the trimmed, upper-cased code itself when
// the table has no row for it.
QString exitCountryName(QStringView code, QStringView language);
// The flag, a space and the name; "" when the code gives no flag.
QString exitCountryLabel(QStringView code, QStringView language);
// "Exit " and the country, in the app's language.
QString exitCountryText(const QString& country);
// False for no or an empty node code; else whether it names the probed country.
bool sameCountryCode(const std::optional<QString>& nodeCode, QStringView probedCode);

// The language code of a locale name ("zh_CN" gives "zh"), with outdated codes replaced
// ("iw" gives "he", "in" gives "id").
QString languageCodeOfLocale(const QString& localeName);
// That of the app's current locale.
QString currentLanguageCode();

// `failedShown`: the last check while connected got no answer and the mode is not direct;
// `resultWhileConnected`: the address held came from a check made while connected.
ExitCountryPhase exitPhaseOf(bool connected, const NetworkDetectionState& state, bool failedShown,
                             bool resultWhileConnected);

// What the line shows: its phase and text ("" for nothing).
struct ExitCountryView {
  ExitCountryPhase phase = ExitCountryPhase::hidden;
  QString text;
  bool operator==(const ExitCountryView&) const = default;
};

struct ExitCountryInputs {
  bool connected = false;
  bool direct = false;
  NetworkDetectionState state;
  bool probeFailed = false;
  bool resultWhileConnected = false;
  // The node's country (from its name) while connected.
  std::optional<QString> nodeCode;
  QString language;
};
ExitCountryView exitCountryView(const ExitCountryInputs& in);

}  // namespace vusk::screens::home
