/*
 * Supplies the language menu with its fixed list of languages and turns a choice into the app's
 * stored locale. The selection isn't kept here: the marked item is worked out from the settings
 * holder at each read. A choice is written to the settings, and the listener on that same holder
 * then announces that the items changed.
 */
#include "screens/settings/general/language_menu.h"

#include <QVariantMap>

#include "foundation/user_messages.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"

namespace vusk::screens::settings {

const std::vector<LanguageMenuEntry>& languageMenuEntries() {
  // Built at the first call and kept for the rest of the process, so the returned reference stays
  // valid.
  static const std::vector<LanguageMenuEntry> entries = {
      {QStringLiteral("zh_CN"), QStringLiteral("中文"), QStringLiteral("🇨🇳")},
      {QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("🌐")},
      {QStringLiteral("ja"), QStringLiteral("日本語"), QStringLiteral("🇯🇵")},
      {QStringLiteral("ru"), QStringLiteral("Русский"), QStringLiteral("🇷🇺")},
  };
  return entries;
}

LanguageMenuModel::LanguageMenuModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(container) {
  sub_ = container_.holder(holders::appSettingProvider)
             .listen([this](const AppSettingProps& before, const AppSettingProps& after) {
               // The holder carries all the app settings; a change that leaves the locale alone
               // must not make the menu reload.
               if (before.locale != after.locale) emit itemsChanged();
             });
}

LanguageMenuModel::~LanguageMenuModel() = default;

QString LanguageMenuModel::tooltip() const {
  return userMessage("switchLanguage", "Switch Language");
}

QString LanguageMenuModel::selectedCode() const {
  const std::optional<std::string>& stored = container_.read(holders::appSettingProvider).locale;
  if (!stored) return {};
  const QString text = QString::fromStdString(*stored);
  // Exact text only: a stored "zh_CN" marks the first entry, while "zh-CN" matches none and gives
  // the empty code.
  for (const LanguageMenuEntry& e : languageMenuEntries())
    if (e.code == text) return e.code;
  return {};
}

QVariantList LanguageMenuModel::items() const {
  const QString selected = selectedCode();
  QVariantList out;
  for (const LanguageMenuEntry& e : languageMenuEntries())
    out << QVariantMap{{"code", e.code},
                       {"name", e.name},
                       {"flag", e.flag},
                       {"selected", !selected.isEmpty() && e.code == selected}};
  return out;
}

void LanguageMenuModel::choose(const QString& code) {
  // Only the four menu languages are ever stored.
  bool offered = false;
  for (const LanguageMenuEntry& e : languageMenuEntries()) offered = offered || e.code == code;
  // An unknown code such as "fr" ends here with the stored locale untouched.
  if (!offered) return;
  const std::string locale = code.toStdString();
  updateAppSettings(container_, [&](AppSettingProps& s) { s.locale = locale; });
}

}  // namespace vusk::screens::settings
