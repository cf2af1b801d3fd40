/*
 * Sets up stored-value protection first, then the message source, and last the language catalogue
 * and its fonts. The language step can also run alone, for preferences that load after start-up.
 */
#include "shell/app_services.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/stored_value_protection.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "panel/build_constants.h"
#include "platform/credential_store.h"
#include "ui_kit/text/language_fonts.h"

namespace vusk {

namespace {

// `appSetting.locale` of the stored settings document, read without changing anything: a
// missing or damaged document names no language (the boot's own load reports it).
std::optional<QString> storedLocaleSetting(const SharedPreferences* prefs) {
  try {
    if (!prefs) return std::nullopt;
    const std::optional<QString> text = prefs->getString(QString::fromLatin1(prefkey::kConfig));
    if (!text) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    // No parse-error check is needed: text that is not JSON gives a null document, whose object()
    // is empty, so the lookups end in a non-string. {"appSetting":{"locale":"en"}} yields "en";
    // {"appSetting":5} yields nullopt.
    const QJsonValue locale = document.object()
                                  .value(QLatin1String("appSetting"))
                                  .toObject()
                                  .value(QLatin1String("locale"));
    if (!locale.isString()) return std::nullopt;
    return locale.toString();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

AppServices installAppServices(const AppStartOptions& options) {
  AppServices services;
  platform::CredentialStore& credentials =
      options.credentials ? *options.credentials : platform::credentialStore();
  // The same shared object is installed process-wide and returned to the caller.
  services.protection = std::make_shared<const StoredValueProtection>(
      StoredValueProtection::load(credentials, board::buildSharedKey().toStdString()));
  installStoredValueProtection(services.protection);

  installCatalogueMessageSource();
  // Without preferences this passes null, which storedLocaleSetting answers with nullopt.
  services.messages = installStoredLanguage(options.preferences.get());
  return services;
}

std::shared_ptr<const AppMessages> installStoredLanguage(const SharedPreferences* preferences) {
  std::shared_ptr<const AppMessages> messages =
      loadMessagesForConfig(storedLocaleSetting(preferences));
  // Kept here rather than in installAppServices so that a later, separate language install runs it
  // too.
  ui::followLanguageFonts();
  return messages;
}

}  // namespace vusk
