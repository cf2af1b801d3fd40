// Locale resolution, verification, the composite lookup and its fallbacks.
#include <QObject>

#include "l10n/message_catalogue.h"
#include "l10n_test_support.h"

namespace vusk {
namespace {

using test::L10nFixture;

// Drives the message lookup from a locale setting to the text shown. A setting is parsed into a
// tag, written as a locale name, stored as the default locale and matched to a catalogue, and the
// getters then read whichever locale is current. The default locale, the current messages object
// and the map of loaded catalogues are shared state, so the order of loads within a test matters.
// Most groups pair a case struct with a parameterised test and a table of rows. The remaining
// tests run load sequences and check what a miss, a repeat or a switch leaves behind.
struct ResolveCase {
  const char* setting;  // nullptr: the settings document names no locale
  const char* expectedLocaleName;
  const char* trayResult;  // trayConnectivityResult(35) afterwards
};

// Runs on the localisation fixture because a case changes the shared locale and catalogue map,
// which the next row must not depend on.
class ResolveAndLoad : public L10nFixture, public ::testing::WithParamInterface<ResolveCase> {};

TEST_P(ResolveAndLoad, SettingDecidesTheCatalogue) {
  const auto& c = GetParam();
  // Keeps an absent setting apart from an empty one. The table has a row for both, and both must
  // end at zh_CN.
  const std::optional<QString> setting =
      c.setting ? std::optional<QString>(QString::fromUtf8(c.setting)) : std::nullopt;
  const auto messages = loadMessagesForConfig(setting);
  // Stops the case here on null, because the pointer is dereferenced below.
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(currentAppMessages(), messages);
  // The default locale keeps the requested name, not that of the catalogue in use: "zh-Hans-CN" is
  // stored as zh_Hans_CN although its texts come from zh_CN.
  EXPECT_EQ(defaultLocale(), QString::fromUtf8(c.expectedLocaleName));
  EXPECT_EQ(messages->trayConnectivityResult(35), QString::fromUtf8(c.trayResult));
  // Every instance is stateless: the shared accessor answers the same.
  EXPECT_EQ(sharedAppMessages().trayConnectivityResult(35), QString::fromUtf8(c.trayResult));
}

// Rows fall into three groups. A name with a catalogue shows that language, with or without a
// region. "a-b-c-d" has four parts, does not parse, and so falls back to zh_CN. "de", "fr" and
// "zh_TW" parse but have no catalogue: they keep their own name and show English, so zh_TW does
// not borrow the zh_CN texts.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveAndLoad,
    ::testing::Values(ResolveCase{nullptr, "zh_CN", "连通性测试：35 ms"},
                      ResolveCase{"", "zh_CN", "连通性测试：35 ms"},
                      ResolveCase{"zh_CN", "zh_CN", "连通性测试：35 ms"},
                      ResolveCase{"zh-CN", "zh_CN", "连通性测试：35 ms"},
                      ResolveCase{"zh-cn", "zh_CN", "连通性测试：35 ms"},
                      ResolveCase{"zh_Hans_CN", "zh_Hans_CN", "连通性测试：35 ms"},
                      ResolveCase{"zh-Hans-CN", "zh_Hans_CN", "连通性测试：35 ms"},
                      ResolveCase{"en", "en", "Connectivity Test: 35 ms"},
                      ResolveCase{"en_US", "en_US", "Connectivity Test: 35 ms"},
                      ResolveCase{"en-us", "en_US", "Connectivity Test: 35 ms"},
                      ResolveCase{"en_", "en", "Connectivity Test: 35 ms"},
                      ResolveCase{"ru", "ru", "Проверка соединения: 35 мс"},
                      ResolveCase{"ru_RU", "ru_RU", "Проверка соединения: 35 мс"},
                      ResolveCase{"ja", "ja", "接続テスト：35 ms"},
                      ResolveCase{"ja-JP", "ja_JP", "接続テスト：35 ms"},
                      ResolveCase{"a-b-c-d", "zh_CN", "连通性测试：35 ms"},
                      ResolveCase{"de", "de", "Connectivity Test: 35 ms"},
                      ResolveCase{"fr", "fr", "Connectivity Test: 35 ms"},
                      ResolveCase{"zh_TW", "zh_TW", "Connectivity Test: 35 ms"}));

TEST_F(L10nFixture, NoLoadYetGivesEnglishDefaults) {
  // An object made directly answers without any load, and making it does not register it as the
  // current one, as the null check below shows.
  const AppMessages messages;
  EXPECT_EQ(messages.trayConnectivityResult(35), QStringLiteral("Connectivity Test: 35 ms"));
  EXPECT_EQ(messages.xboardRelogin(), QStringLiteral("Login Again"));
  // byName has no English default to fall back on, so an unknown name comes back as given, in
  // lower case here. The loaded English catalogue would give "Rule".
  EXPECT_EQ(messages.byName(QStringLiteral("rule")), QStringLiteral("rule"));
  EXPECT_EQ(currentAppMessages(), nullptr);
  // Reading the default locale before any load takes and keeps "en_US".
  EXPECT_EQ(defaultLocale(), QStringLiteral("en_US"));
  // Neither the getters nor reading the default locale may count as initialising the lookup.
  EXPECT_FALSE(isLookupInitialised());
}

TEST_F(L10nFixture, LanguageWithoutCatalogueGivesEnglishForEveryGetter) {
  // Chinese is loaded first so that the map is not empty. A lookup that fell back to any loaded
  // catalogue, rather than to English, would then show Chinese under "de".
  load(QStringLiteral("zh_CN"));
  load(QStringLiteral("de"));
  EXPECT_EQ(defaultLocale(), QStringLiteral("de"));
  ASSERT_NE(currentAppMessages(), nullptr);
  const auto& m = *currentAppMessages();
  // Each argument is used twice: 7890 fills the first and third number, 7891 the second and
  // fourth. A formatter that replaced only the first occurrence would fail here.
  EXPECT_EQ(m.mixedPortFallback(7890, 7891),
            QStringLiteral("Proxy port 7890 is in use by another program. Using 7891 this time "
                           "(apps set to 7890 manually need 7891)."));
  EXPECT_EQ(m.delete_(), QStringLiteral("Delete"));
  EXPECT_EQ(m.auto_(), QStringLiteral("Auto"));
  // With the English catalogue active this name would read "Simplified Chinese". The fallback for
  // byName is the bare name, not the English text.
  EXPECT_EQ(m.byName(QStringLiteral("zh_CN")), QStringLiteral("zh_CN"));
  // Every key: the lookup answers with the English catalogue's text.
  const MessageCatalogue* en = catalogueForLocale(QStringLiteral("en"));
  // Walks the catalogue's own key list, so a key added later is covered without touching this
  // test.
  for (const QString& key : en->keys()) {
    const CatalogueMessage* message = en->find(key);
    const QStringList args{QStringLiteral("A"), QStringLiteral("B")};
    // The arguments are filled in before the text is passed as the default, so equality means the
    // lookup returned that default and not a Chinese text from the earlier load. Both arguments go
    // to every key, whatever number its template uses.
    const QString english = message->apply(args);
    EXPECT_EQ(lookupMessage(english, key, args), english) << key.toStdString();
  }
}

TEST_F(L10nFixture, FailedInitChangesNothingButTheLocale) {
  // This failure comes before any success, to show that a failed call does not mark the lookup as
  // initialised.
  EXPECT_FALSE(initMessages(QStringLiteral("fr")));
  EXPECT_FALSE(isLookupInitialised());
  // One success is needed before the second failure, so that the list compared below has an entry
  // that a faulty failure path could lose.
  EXPECT_TRUE(initMessages(QStringLiteral("ja")));
  const QStringList before = detail::compositeLocaleNames();
  EXPECT_FALSE(initMessages(QStringLiteral("zh_TW")));
  EXPECT_EQ(detail::compositeLocaleNames(), before);
}

TEST_F(L10nFixture, LoadingAgainAddsNothingAndBuildsOnce) {
  load(QStringLiteral("zh_CN"));
  load(QStringLiteral("en"));
  const QStringList afterTwo = detail::compositeLocaleNames();
  // zh_CN was loaded first but is listed second, so the names do not come in load order.
  EXPECT_EQ(afterTwo, (QStringList{"en", "zh_CN"}));
  const auto again = load(QStringLiteral("zh_CN"));
  EXPECT_EQ(detail::compositeLocaleNames(), afterTwo);
  // Going back to an earlier language must bring its texts back even though nothing is added to
  // the map.
  EXPECT_EQ(again->disconnected(), QStringLiteral("未连接"));
  // zh_CN was loaded twice and still counts one build, so the second load reused the catalogue.
  EXPECT_EQ(detail::catalogueBuildCount(QStringLiteral("zh_CN")), 1);
  EXPECT_EQ(detail::catalogueBuildCount(QStringLiteral("en")), 1);
  // Twice the same name: the second add changes nothing.
  EXPECT_TRUE(initMessages(QStringLiteral("en")));
  EXPECT_EQ(detail::compositeLocaleNames(), afterTwo);
}

TEST_F(L10nFixture, MapHoldsNameAndCanonicalForm) {
  EXPECT_TRUE(initMessages(QStringLiteral("zh_Hans_CN")));
  // Verified against the loader table, the name becomes "zh_CN".
  EXPECT_EQ(detail::compositeLocaleNames(), (QStringList{"zh_CN"}));
  load(QStringLiteral("en-us"));
  // The map gains "en", the catalogue that serves the request, while the default locale checked
  // below keeps the region as en_US. Code that needs the user's region must read the latter.
  EXPECT_EQ(detail::compositeLocaleNames(), (QStringList{"en", "zh_CN"}));
  EXPECT_EQ(defaultLocale(), QStringLiteral("en_US"));
}

TEST_F(L10nFixture, SwitchTakesEffectBeforeLoadReturns) {
  const auto zh = load(QStringLiteral("zh_CN"));
  EXPECT_EQ(zh->exit(), QStringLiteral("退出"));
  const auto ru = load(QStringLiteral("ru"));
  // Each load here yields a new object, so comparing pointers tells the two loads apart even
  // though both objects give the same texts afterwards.
  EXPECT_NE(ru, zh);
  // The earlier instance is stateless, so it follows the switch too.
  EXPECT_EQ(zh->exit(), QStringLiteral("Выход"));
  EXPECT_EQ(ru->exit(), QStringLiteral("Выход"));
  EXPECT_EQ(currentAppMessages(), ru);
}

TEST_F(L10nFixture, CacheDoesNotHideALaterCatalogue) {
  EXPECT_TRUE(initMessages(QStringLiteral("en")));
  // Makes "ja" the current locale without adding its catalogue. That is the state in which a
  // lookup misses.
  setCurrentAppMessages(QStringLiteral("ja"));
  // "ja" is not in the map yet: English, and the miss is cached.
  EXPECT_EQ(AppMessages().cancel(), QStringLiteral("Cancel"));
  // Adding the catalogue must make the cached miss ineffective. The locale is not set again, so a
  // stale entry would keep showing "Cancel".
  EXPECT_TRUE(initMessages(QStringLiteral("ja")));
  EXPECT_EQ(AppMessages().cancel(), QStringLiteral("キャンセル"));
}

TEST_F(L10nFixture, UnknownKeyGivesTheDefault) {
  load(QStringLiteral("ja"));
  // A catalogue is loaded but lacks this key, so the caller's default is returned instead of an
  // empty text or the key.
  EXPECT_EQ(lookupMessage(QStringLiteral("fallback text"), QStringLiteral("noSuchKey")),
            QStringLiteral("fallback text"));
  EXPECT_EQ(lookupMessage(QStringLiteral("not a key")), QStringLiteral("not a key"));
  EXPECT_EQ(lookupMessage(QStringLiteral("Default"), QStringLiteral("")),
            QStringLiteral("Default"));
  // Keys are compared exactly.
  EXPECT_EQ(lookupMessage(QStringLiteral("x"), QStringLiteral("About")), QStringLiteral("x"));
}

struct ByNameCase {
  // With nullptr nothing is loaded. That differs from "fr", which is loaded but has no catalogue,
  // though both must return the name itself.
  const char* locale;
  const char* name;
  const char* text;
};

class ByName : public L10nFixture, public ::testing::WithParamInterface<ByNameCase> {};

TEST_P(ByName, LanguageOptionsAndModes) {
  const auto& c = GetParam();
  if (c.locale != nullptr) {
    load(QString::fromUtf8(c.locale));
  }
  // The method and the free function are two ways to the same answer, so a row checks both against
  // one text.
  EXPECT_EQ(AppMessages().byName(QString::fromUtf8(c.name)), QString::fromUtf8(c.text));
  EXPECT_EQ(lookupByName(QString::fromUtf8(c.name)), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ByName,
    ::testing::Values(ByNameCase{nullptr, "rule", "rule"}, ByNameCase{nullptr, "zh_CN", "zh_CN"},
                      ByNameCase{"fr", "global", "global"}, ByNameCase{"zh_CN", "rule", "规则"},
                      ByNameCase{"zh_CN", "global", "全局"}, ByNameCase{"zh_CN", "direct", "直连"},
                      ByNameCase{"zh_CN", "zh_CN", "中文简体"}, ByNameCase{"zh_CN", "en", "英语"},
                      ByNameCase{"zh_CN", "ja", "日语"}, ByNameCase{"zh_CN", "ru", "俄语"},
                      ByNameCase{"en", "zh_CN", "Simplified Chinese"},
                      ByNameCase{"en", "en", "English"}, ByNameCase{"en", "ja", "Japanese"},
                      ByNameCase{"en", "ru", "Russian"}, ByNameCase{"en", "rule", "Rule"},
                      ByNameCase{"en", "global", "Global"}, ByNameCase{"en", "direct", "Direct"},
                      ByNameCase{"en", "Default", "Default"}, ByNameCase{"ru", "en", "Английский"},
                      ByNameCase{"ru", "ja", "Японский"}, ByNameCase{"ru", "ru", "Русский"},
                      ByNameCase{"ru", "zh_CN", "Упрощенный китайский"},
                      ByNameCase{"ru", "rule", "Правило"}, ByNameCase{"ru", "global", "Глобальный"},
                      ByNameCase{"ru", "direct", "Прямой"}, ByNameCase{"ja", "en", "英語"},
                      ByNameCase{"ja", "ja", "日本語"}, ByNameCase{"ja", "ru", "ロシア語"},
                      ByNameCase{"ja", "zh_CN", "簡体字中国語"}, ByNameCase{"ja", "rule", "ルール"},
                      ByNameCase{"ja", "global", "グローバル"},
                      ByNameCase{"ja", "direct", "ダイレクト"}));

struct CanonicalCase {
  const char* in;
  const char* out;
};

// Uses plain gtest parameters and not the fixture, since the function is checked on its input
// alone.
class Canonical : public ::testing::TestWithParam<CanonicalCase> {};

TEST_P(Canonical, Form) {
  EXPECT_EQ(canonicalLocaleName(QString::fromUtf8(GetParam().in)),
            QString::fromUtf8(GetParam().out));
}

// The separator after the language becomes an underscore and a short region is put in upper case:
// "fil-ph" gives fil_PH. A longer rest keeps its case, so "zh-Hans_CN" gives zh_Hans_CN and not
// zh_HANS_CN. Names without a region part, such as "english", and the short "zh_C" come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, Canonical,
    ::testing::Values(CanonicalCase{"en", "en"}, CanonicalCase{"zh_C", "zh_C"},
                      CanonicalCase{"en-us", "en_US"}, CanonicalCase{"zh-CN", "zh_CN"},
                      CanonicalCase{"zh_cn", "zh_CN"}, CanonicalCase{"fil-ph", "fil_PH"},
                      CanonicalCase{"zh-Hans_CN", "zh_Hans_CN"},
                      CanonicalCase{"english", "english"}, CanonicalCase{"", ""}));

struct VerifyCase {
  const char* name;
  const char* verified;  // nullptr: no candidate passes
};

class VerifyAgainstLoaders : public L10nFixture,
                             public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyAgainstLoaders, CandidatesInOrder) {
  // The predicate decides which candidate is accepted, so these results depend on which catalogues
  // exist. Adding one for "fr" or "zh" would change the rows expecting nullptr.
  const auto result = verifyLocale(QString::fromUtf8(GetParam().name), catalogueExists);
  if (GetParam().verified == nullptr) {
    // On failure the unexpected name is printed. value_or keeps that expression valid when the
    // optional is empty.
    EXPECT_FALSE(result.has_value()) << result.value_or(QString()).toStdString();
  } else {
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, QString::fromUtf8(GetParam().verified));
  }
}

// A region may be dropped but is never guessed: en_US falls back to en, while bare "zh" does not
// become zh_CN. zh_TW fails since neither it nor zh has a catalogue. "EN_GB" passes because its
// language part is tried in lower case, yet "EN" alone is not converted.
INSTANTIATE_TEST_SUITE_P(Table, VerifyAgainstLoaders,
                         ::testing::Values(VerifyCase{"zh_CN", "zh_CN"},
                                           VerifyCase{"zh-cn", "zh_CN"},
                                           VerifyCase{"zh_Hans_CN", "zh_CN"},
                                           VerifyCase{"zh-hans-cn", "zh_CN"},
                                           VerifyCase{"en_US", "en"}, VerifyCase{"EN_GB", "en"},
                                           VerifyCase{"ru-RU", "ru"}, VerifyCase{"ja_JP", "ja"},
                                           VerifyCase{"zh_TW", nullptr}, VerifyCase{"zh", nullptr},
                                           VerifyCase{"fr", nullptr}, VerifyCase{"de_DE", nullptr},
                                           VerifyCase{"EN", nullptr}));

TEST_F(L10nFixture, EmptyNameVerifiesTheDefaultLocale) {
  // An empty name stands for the default locale, which then goes through the same candidates:
  // ja_JP has no catalogue of its own, so ja is the result.
  setDefaultLocale(QStringLiteral("ja_JP"));
  EXPECT_EQ(verifyLocale(QString(), catalogueExists), std::optional<QString>(QStringLiteral("ja")));
}

struct TagCase {
  const char* tag;
  // When false, the three parts below are not compared, because the test returns before reading
  // them.
  bool parses;
  const char* language;
  const char* script;
  const char* country;  // nullptr: no country part
};

class ParseTag : public ::testing::TestWithParam<TagCase> {};

TEST_P(ParseTag, SplitsAtHyphenAndUnderscore) {
  const auto& c = GetParam();
  const auto locale = parseLocaleTag(QString::fromUtf8(c.tag));
  // Must be fatal: if parsing failed where success was expected, the reads below would dereference
  // an empty optional.
  ASSERT_EQ(locale.has_value(), c.parses);
  if (!c.parses) {
    return;
  }
  EXPECT_EQ(locale->language, QString::fromUtf8(c.language));
  EXPECT_EQ(locale->script, QString::fromUtf8(c.script));
  // A missing country and an empty one are different results: "en" has none, while "en_" has a
  // country that is the empty string.
  if (c.country == nullptr) {
    EXPECT_FALSE(locale->country.has_value());
  } else {
    EXPECT_EQ(locale->country, std::optional<QString>(QString::fromUtf8(c.country)));
  }
}

// The number of parts decides their meaning. Two are language and country, three put the script in
// the middle, and four are refused. Blank input is refused as well.
INSTANTIATE_TEST_SUITE_P(Table, ParseTag,
                         ::testing::Values(TagCase{"en", true, "en", "", nullptr},
                                           TagCase{"zh-CN", true, "zh", "", "CN"},
                                           TagCase{"zh_CN", true, "zh", "", "CN"},
                                           TagCase{"zh_Hans_CN", true, "zh", "Hans", "CN"},
                                           TagCase{"en_", true, "en", "", ""},
                                           TagCase{"a-b-c-d", false, "", "", nullptr},
                                           TagCase{"", false, "", "", nullptr},
                                           TagCase{"  ", false, "", "", nullptr}));

TEST(ResolveAppLocale, FallsBackToSimplifiedChinese) {
  const AppLocale zh{QStringLiteral("zh"), QString(), QStringLiteral("CN")};
  EXPECT_EQ(resolveAppLocale(std::nullopt), zh);
  // Four parts do not parse, so the whole tag is dropped. Neither the Hant script nor TW survives
  // into the result.
  EXPECT_EQ(resolveAppLocale(QStringLiteral("zh-Hant-TW-x")), zh);
  // A language without a catalogue is passed on unchanged.
  EXPECT_EQ(resolveAppLocale(QStringLiteral("de")),
            (AppLocale{QStringLiteral("de"), {}, std::nullopt}));
  // An empty country adds no trailing underscore. That is why the setting "en_" ends as "en" in
  // the first table.
  EXPECT_EQ(loadLocaleName(AppLocale{QStringLiteral("en"), {}, QString()}), QStringLiteral("en"));
  EXPECT_EQ(
      loadLocaleName(AppLocale{QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")}),
      QStringLiteral("zh_Hans_CN"));
}

TEST_F(L10nFixture, SetCurrentAppMessagesReplacesTheInstance) {
  const auto first = setCurrentAppMessages(QStringLiteral("en"));
  const auto second = setCurrentAppMessages(QStringLiteral("de"));
  // A new object is expected on every call, also for "de", which has no catalogue. The locale
  // still moves to it.
  EXPECT_NE(first, second);
  EXPECT_EQ(currentAppMessages(), second);
  EXPECT_EQ(defaultLocale(), QStringLiteral("de"));
}

// Whatever keeps a looked-up text hears of a switch to another language once, when every lookup
// already answers in it; loading the same language again is no switch.
TEST_F(L10nFixture, ASwitchToAnotherLanguageIsAnnouncedOnceItHoldsEverywhere) {
  // Loads English before the listener is connected, so this first load is not recorded and the
  // next one is a real change of language.
  loadAppMessages(AppLocale{QStringLiteral("en"), {}, std::nullopt});
  // Serves as the connection's context. The sender is a shared instance that outlives this test,
  // and destroying the listener ends the connection, so the lambda cannot run later with a
  // dangling reference to the list.
  QObject listener;
  QStringList heard;
  // Looks the text up inside the handler, so the list records what a lookup answers at the moment
  // of the signal. A signal sent before the switch was complete would record "Tools".
  QObject::connect(&LanguageChange::instance(), &LanguageChange::changed, &listener,
                   [&] { heard << lookupMessage(QStringLiteral("Tools"), QStringLiteral("tools")); });
  loadAppMessages(AppLocale{QStringLiteral("ja"), {}, std::nullopt});
  // Comparing the whole list checks two things: the text was already Japanese, and the signal came
  // exactly once.
  EXPECT_EQ(heard, QStringList{QStringLiteral("ツール")});
  loadAppMessages(AppLocale{QStringLiteral("ja"), {}, std::nullopt});
  EXPECT_EQ(heard.size(), 1) << "the same language again";
  loadAppMessages(AppLocale{QStringLiteral("ru"), {}, std::nullopt});
  // Fatal, because back() needs an entry and the last two checks are about the second one.
  ASSERT_EQ(heard.size(), 2);
  EXPECT_EQ(heard.back(), lookupMessage(QStringLiteral("Tools"), QStringLiteral("tools")));
  // The check above would also pass if both lookups had stayed Japanese, so this one makes sure
  // the text really changed.
  EXPECT_NE(heard.back(), QStringLiteral("ツール"));
}

}  // namespace
}  // namespace vusk
