// The language menu: its fixed order, the mark by stored text (not by parsed parts) and a
// choice stored as the locale.

#include "screens/settings/general/language_menu.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QVariantMap>

#include "l10n/message_catalogue.h"
#include "state/app_holders.h"
#include "state/tun_switch.h"
#include "support/test_language.h"

namespace vusk::screens::settings {
namespace {

QStringList selectedCodes(const LanguageMenuModel& m) {
  QStringList out;
  for (const QVariant& v : m.items())
    if (v.toMap().value("selected").toBool()) out << v.toMap().value("code").toString();
  return out;
}

TEST(LanguageMenu, MarksTheStoredTextExactlyAndStoresAChoice) {
  test::useTestLanguage("en");
  globalAppState() = GlobalAppState{};
  state::Container container;
  LanguageMenuModel menu(container);
  EXPECT_EQ(menu.tooltip(), "Switch Language");
  QStringList codes;
  for (const QVariant& v : menu.items()) codes << v.toMap().value("code").toString();
  EXPECT_EQ(codes, (QStringList{"zh_CN", "en", "ja", "ru"}));
  for (const QString& code : codes)
    EXPECT_TRUE(catalogueExists(code)) << "no catalogue: " << code.toStdString();
  EXPECT_TRUE(selectedCodes(menu).isEmpty());

  updateAppSettings(container, [](AppSettingProps& s) { s.locale = "zh-CN"; });
  EXPECT_TRUE(selectedCodes(menu).isEmpty());  // "zh-CN" is not the text "zh_CN"

  QSignalSpy changed(&menu, &LanguageMenuModel::itemsChanged);
  menu.choose("en");
  EXPECT_EQ(container.read(holders::appSettingProvider).locale, std::optional<std::string>("en"));
  EXPECT_EQ(selectedCodes(menu), QStringList{"en"});
  EXPECT_EQ(changed.size(), 1);
  menu.choose("en");  // the same value: nothing changes, nobody hears
  EXPECT_EQ(changed.size(), 1);
  for (const char* other : {"de", "", "zh-CN"}) {
    menu.choose(QString::fromLatin1(other));  // not a menu language: refused
    EXPECT_EQ(container.read(holders::appSettingProvider).locale,
              std::optional<std::string>("en"));
  }
  EXPECT_EQ(changed.size(), 1);
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::settings
