#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "l10n/app_messages.h"

namespace vusk {

// A locale as the UI toolkit holds it: a language code, an optional script code and an
// optional country code (present but possibly empty, as in "en_").
struct AppLocale {
  QString language;
  QString script;
  std::optional<QString> country;

  // Language, then script and country where present and non-empty, joined by "_".
  QString textForm() const;
  bool operator==(const AppLocale&) const = default;
};

// Splits a locale tag at every "-" and "_": one part gives the language, two language and
// country, three language, script and country. An empty tag or one of more parts: nullopt.
std::optional<AppLocale> parseLocaleTag(const QString& tag);

// The locale to load for the settings document's `appSetting.locale` field (absent when the
// document names none): the parsed field, else "zh_CN". A tag naming a language without a
// catalogue is passed on unchanged.
AppLocale resolveAppLocale(const std::optional<QString>& localeSetting);

// The locale name that loading uses: the language alone when the country is present but empty,
// otherwise the text form; then the lookup's canonical form.
QString loadLocaleName(const AppLocale& locale);

// Registers the catalogue of a locale name (or of one of its variant forms) with the message
// lookup. False, and nothing changes, when no form of the name has a catalogue.
bool initMessages(const QString& localeName);

// Makes `localeName` the lookup's default locale and a new AppMessages the current instance;
// when that is another locale than before, LanguageChange tells its listeners.
std::shared_ptr<const AppMessages> setCurrentAppMessages(const QString& localeName);

// The process's one notice that the texts now come from another language: whatever keeps a
// text it looked up earlier (a page title, a tab label, a card) reads it again.
class LanguageChange : public QObject {
  Q_OBJECT
 public:
  static LanguageChange& instance();

 signals:
  // After the switch: every lookup already answers in the new language.
  void changed();

 private:
  LanguageChange() = default;
};

// initMessages on the locale's name, then setCurrentAppMessages with it, whatever the outcome:
// when this returns, texts read through any AppMessages come from the new locale.
std::shared_ptr<const AppMessages> loadAppMessages(const AppLocale& locale);

// Start-up: loadAppMessages on resolveAppLocale(localeSetting).
std::shared_ptr<const AppMessages> loadMessagesForConfig(
    const std::optional<QString>& localeSetting);

// The instance made by the last load; nullptr before the first load.
std::shared_ptr<const AppMessages> currentAppMessages();

// A process-wide accessor. AppMessages holds no state, so this instance gives the same texts as
// the current one at any moment; reading it before the first load yields the English defaults.
const AppMessages& sharedAppMessages();

namespace detail {
// Forgets the current instance (tests only).
void resetCurrentAppMessagesForTesting();
}  // namespace detail

}  // namespace vusk
