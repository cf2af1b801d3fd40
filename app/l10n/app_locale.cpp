/*
 * Turns the locale setting into loaded texts. loadMessagesForConfig resolves the setting to an
 * AppLocale, and loadAppMessages derives one name from it, registers the catalogue under that name
 * and makes it the default. The state is process-wide: the lookup with its default locale, and the
 * slot holding the current AppMessages.
 */
#include "l10n/app_locale.h"

#include <QList>

#include "l10n/message_catalogue.h"
#include "l10n/message_lookup.h"

namespace vusk {

namespace {

// A function-local static is built on first use, so it is ready even for code that runs during
// static initialisation. Callers assign through the reference.
std::shared_ptr<const AppMessages>& currentSlot() {
  static std::shared_ptr<const AppMessages> current;
  return current;
}

// Passed to the lookup as a callback; gives nullptr when no form of the name is supported.
const MessageCatalogue* findCatalogue(const QString& name) {
  const auto verified = verifyLocale(name, isLocaleSupported);
  return verified ? catalogueForLocale(*verified) : nullptr;
}

}  // namespace

// {zh, Hans, CN} gives "zh_Hans_CN"; a country that is present but empty adds nothing, so "en_"
// comes back as "en".
QString AppLocale::textForm() const {
  QString out = language;
  if (!script.isEmpty()) {
    out += u'_' + script;
  }
  if (country && !country->isEmpty()) {
    out += u'_' + *country;
  }
  return out;
}

std::optional<AppLocale> parseLocaleTag(const QString& tag) {
  if (tag.trimmed().isEmpty()) {
    return std::nullopt;
  }
  QList<QString> parts;
  QString part;
  // Empty parts are kept: "en_" becomes "en" with a present, empty country, which loadLocaleName
  // treats differently from an absent one.
  for (const QChar c : tag) {
    if (c == u'-' || c == u'_') {
      parts.append(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.append(part);
  switch (parts.size()) {
    case 1:
      return AppLocale{parts[0], {}, std::nullopt};
    case 2:
      return AppLocale{parts[0], {}, parts[1]};
    case 3:
      return AppLocale{parts[0], parts[1], parts[2]};
    default:
      return std::nullopt;
  }
}

AppLocale resolveAppLocale(const std::optional<QString>& localeSetting) {
  if (localeSetting) {
    if (auto parsed = parseLocaleTag(*localeSetting)) {
      return *parsed;
    }
  }
  if (auto fallback = parseLocaleTag(QStringLiteral("zh_CN"))) {
    return *fallback;
  }
  return AppLocale{QStringLiteral("zh"), {}, QStringLiteral("CN")};
}

QString loadLocaleName(const AppLocale& locale) {
  // An empty country drops the script as well: {zh, Hans, ""} gives "zh", where textForm would
  // give "zh_Hans".
  const QString name =
      (locale.country && locale.country->isEmpty()) ? locale.language : locale.textForm();
  return canonicalLocaleName(name);
}

bool initMessages(const QString& localeName) {
  const auto verified = verifyLocale(localeName, catalogueExists);
  if (!verified) {
    return false;
  }
  runCatalogueLoader(*verified);
  // A lookup that is already set up is kept, and the new locale is added to it.
  if (!isLookupInitialised()) {
    installCompositeLookup();
  }
  addCompositeLocale(*verified, findCatalogue);
  return true;
}

LanguageChange& LanguageChange::instance() {
  // Never destroyed: listeners may outlive main.
  static LanguageChange* notice = new LanguageChange;
  return *notice;
}

std::shared_ptr<const AppMessages> setCurrentAppMessages(const QString& localeName) {
  // Worked out before the default locale changes, since afterwards the names would always be
  // equal. The first load has no current instance and so sends no notice.
  const bool other = isLookupInitialised() && currentSlot() && defaultLocale() != localeName;
  setDefaultLocale(localeName);
  currentSlot() = std::make_shared<const AppMessages>();
  // Keeps this call's own instance: a listener may switch the language again and replace the slot
  // before the return.
  std::shared_ptr<const AppMessages> current = currentSlot();
  if (other) emit LanguageChange::instance().changed();
  return current;
}

std::shared_ptr<const AppMessages> loadAppMessages(const AppLocale& locale) {
  const QString name = loadLocaleName(locale);
  initMessages(name);
  return setCurrentAppMessages(name);
}

std::shared_ptr<const AppMessages> loadMessagesForConfig(
    const std::optional<QString>& localeSetting) {
  return loadAppMessages(resolveAppLocale(localeSetting));
}

std::shared_ptr<const AppMessages> currentAppMessages() { return currentSlot(); }

const AppMessages& sharedAppMessages() {
  static const AppMessages shared;
  return shared;
}

namespace detail {
// With the slot empty, the next switch counts as a first load and sends no notice.
void resetCurrentAppMessagesForTesting() { currentSlot().reset(); }
}  // namespace detail

}  // namespace vusk
