/*
 * Checks the settings document: its defaults, its round trip, which bad input is tolerated, its
 * masked text form and its sealed form at rest. Most round trips start from one sample
 * configuration, whose address and password double as markers to search for in the output. Plain
 * JSON comes from configToJson without options; sealing needs a cipher in the options, or the
 * process-wide protection used by the stored-JSON functions. Reading accepts several stored forms
 * of a secret, while writing with a loaded key gives the sealed one.
 */
#include "models/config.h"

#include <gtest/gtest.h>

#include "foundation/stored_value_protection.h"
#include "platform/credential_store.h"

namespace vusk {
namespace {

// Returns the keys in iteration order, so comparing the result with a list checks order as well as
// presence.
std::vector<std::string> keysOf(const Json& j) {
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  return keys;
}

const std::string kUrl = "https://sub.example.net/api/v1/client/subscribe?token=9f8e7d6c5b4a3928";

// Fills many sections with values that differ from the defaults, so that a field lost on the way
// shows up as inequality. isUpdating stays false because it is not stored; setting it would break
// the round-trip comparisons.
Config sampleConfig() {
  Profile p{.id = "1700000000000",
            .label = "Main",
            .currentGroupName = "Proxy",
            .url = kUrl,
            .lastUpdateDate = QDateTime::fromMSecsSinceEpoch(1700000000123, QTimeZone::utc()),
            .autoUpdateDuration = std::chrono::hours(6),
            .subscriptionInfo = SubscriptionInfo{1, 2, 3, 4},
            .autoUpdate = false,
            .selectedMap = {{"Proxy", "HK 01"}, {"Auto", "JP"}},
            .unfoldSet = {"Proxy", "Auto"},
            .overrideData = OverrideData{true, OverrideRule{OverrideRuleType::override,
                                                            {Rule{"r1", "DOMAIN,a.com,DIRECT"}},
                                                            {}}},
            .isUpdating = false};
  Config c;
  c.appSetting.locale = "en";
  c.appSetting.recoveryStrategy = RecoveryStrategy::override;
  c.profiles = {p};
  c.currentProfileId = p.id;
  c.overrideDns = true;
  c.dav = DAV{"https://dav.example.org/remote.php", "me", "dav-secret-pw", "b.zip"};
  c.networkProps.bypassDomain = {"localhost"};
  c.vpnProps.accessControl.mode = AccessControlMode::acceptSelected;
  c.themeProps.primaryColor = 0xFF665390;
  c.themeProps.themeMode = ThemeMode::dark;
  // One fractional value and one left unset, so both forms pass through the round trip.
  c.windowProps = WindowProps{800, 600, 10.5, std::nullopt};
  c.patchClashConfig.mixedPort = 7891;
  c.patchClashConfig.tun.mtu = 1500;
  c.patchClashConfig.globalUa = "ua";
  c.patchClashConfig.hosts = {{"a.lan", "10.0.0.1"}};
  c.scriptProps = ScriptProps{"s1", {Script{"s1", "L", "function main(c){return c}"}}};
  c.appRoutingRules = {{"chrome.exe", "DIRECT"}};
  return c;
}

TEST(ConfigDocument, EmptyObjectIsTheDefaultDocument) {
  EXPECT_EQ(configFromJson(Json::object()), defaultConfig());
  const Json written = configToJson(defaultConfig());
  // Unset optional values are written as null, not left out, so the reader has to take null as
  // "not set".
  EXPECT_TRUE(written["currentProfileId"].is_null());
  EXPECT_TRUE(written["dav"].is_null());
  EXPECT_EQ(configFromJson(Json::parse(written.dump())), defaultConfig());
  EXPECT_EQ(keysOf(written), (std::vector<std::string>{
                                 "appSetting", "profiles", "currentProfileId", "overrideDns", "dav",
                                 "networkProps", "vpnProps", "themeProps", "windowProps",
                                 "patchClashConfig", "scriptProps", "appRoutingRules"}));
  EXPECT_EQ(written["appSetting"].size(), 19u);
  EXPECT_EQ(written["appSetting"]["recoveryStrategy"], "compatible");
  EXPECT_EQ(written["patchClashConfig"].size(), 23u);
}

TEST(ConfigDocument, RoundTripKeepsEveryField) {
  const Config c = sampleConfig();
  const Json j = configToJson(c);
  const Config back = configFromJson(Json::parse(j.dump()));
  EXPECT_EQ(back, c);
  // Equal configurations must hash alike, and this pair was built separately, one of them from
  // text.
  EXPECT_EQ(std::hash<Config>{}(back), std::hash<Config>{}(c));
  // Profile: eleven keys, isUpdating not written; unfoldSet as an array.
  const Json& p = j["profiles"][0];
  EXPECT_EQ(keysOf(p),
            (std::vector<std::string>{"id", "label", "currentGroupName", "url", "lastUpdateDate",
                                      "autoUpdateDuration", "subscriptionInfo", "autoUpdate",
                                      "selectedMap", "unfoldSet", "overrideData"}));
  EXPECT_TRUE(p["unfoldSet"].is_array());
  // Durations are stored in microseconds: 6 hours × 3600 seconds × 1000000 gives 21600000000,
  // which does not fit in 32 bits.
  EXPECT_EQ(p["autoUpdateDuration"], 21600000000LL);
  // The width was given as 800 but is still written as a float, while the colour stays an integer.
  EXPECT_TRUE(j["windowProps"]["width"].is_number_float());
  EXPECT_TRUE(j["themeProps"]["primaryColor"].is_number_integer());
  // isUpdating is run-time only.
  Config updating = c;
  updating.profiles[0].isUpdating = true;
  EXPECT_FALSE(configFromJson(configToJson(updating)).profiles[0].isUpdating);
}

TEST(ConfigDocument, AppSettingDefaultsInsideAPresentObject) {
  // A present section with missing keys is filled field by field, so setting the locale alone
  // leaves the other settings at their defaults.
  const auto c = configFromJson(Json::parse(R"({"appSetting": {"locale": "en"}})"));
  EXPECT_EQ(c.appSetting.locale, "en");
  EXPECT_TRUE(c.appSetting.closeConnections);
  EXPECT_TRUE(c.appSetting.isAnimateToPage);
  EXPECT_TRUE(c.appSetting.autoCheckUpdate);
  EXPECT_TRUE(c.appSetting.disclaimerAccepted);
  EXPECT_TRUE(c.appSetting.minimizeOnExit);
  EXPECT_FALSE(c.appSetting.autoRun);
  EXPECT_EQ(c.appSetting.testUrl, kDefaultTestUrl);
}

// One row of the reading table. name becomes part of the test's name, so it must be unique and
// hold only characters GoogleTest accepts there; fails tells whether a JsonReadError is expected.
struct ReadCase {
  const char* name;
  const char* json;
  bool fails;
};

// Carries no state of its own; it only ties the table's rows to the test body.
class ConfigReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigReading, ContainmentRules) {
  const auto& c = GetParam();
  if (c.fails) {
    EXPECT_THROW((void)configFromJson(Json::parse(c.json)), JsonReadError) << c.json;
  } else {
    EXPECT_NO_THROW((void)configFromJson(Json::parse(c.json))) << c.json;
  }
}

// The rows draw the line between tolerated and fatal input. Bad values inside a theme object are
// tolerated, but a theme that is not an object fails, and so do bad values in access control,
// recovery strategy, routing rules and profiles. A profile needs both id and autoUpdateDuration,
// and a DAV entry needs its password. The null row shows that null counts as absent, even for the
// lists.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigReading,
    ::testing::Values(
        ReadCase{"badThemeModeGivesDefault", R"({"themeProps": {"themeMode": "neon"}})", false},
        ReadCase{"badThemeKindInsideGivesDefault", R"({"themeProps": {"pureBlack": "yes"}})",
                 false},
        ReadCase{"themeAsTextFails", R"({"themeProps": "dark"})", true},
        ReadCase{"badAccessControlModeFails",
                 R"({"vpnProps": {"accessControl": {"mode": "allowAll"}}})", true},
        ReadCase{"recoveryOverride", R"({"appSetting": {"recoveryStrategy": "override"}})", false},
        ReadCase{"recoveryStrictFails", R"({"appSetting": {"recoveryStrategy": "strict"}})", true},
        ReadCase{"profileWithoutDurationFails", R"({"profiles": [{"id": "1"}]})", true},
        ReadCase{"profileWithoutIdFails", R"({"profiles": [{"autoUpdateDuration": 1}]})", true},
        ReadCase{"profileBadDateFails",
                 R"({"profiles": [{"id": "1", "autoUpdateDuration": 1, "lastUpdateDate": "x"}]})",
                 true},
        ReadCase{"profilesNotListFails", R"({"profiles": {}})", true},
        ReadCase{"routingValueNotTextFails", R"({"appRoutingRules": {"a.exe": 1}})", true},
        ReadCase{"davWithoutPasswordFails", R"({"dav": {"uri": "u", "user": "x"}})", true},
        ReadCase{"nullsGiveDefaults",
                 R"({"appSetting": null, "profiles": null, "dav": null, "themeProps": null,
                     "overrideDns": null, "appRoutingRules": null})",
                 false},
        ReadCase{"overrideTypeUnknownFails",
                 R"({"profiles": [{"id": "1", "autoUpdateDuration": 1,
                     "overrideData": {"rule": {"type": "replace"}}}]})",
                 true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigDocument, BadThemeContentsGiveTheDefaultTheme) {
  const auto c = configFromJson(Json::parse(
      R"({"themeProps": {"themeMode": "neon", "pureBlack": true}, "overrideDns": true})"));
  // One bad themeMode resets the whole theme, so the valid pureBlack is dropped with it;
  // overrideDns, outside the section, is kept.
  EXPECT_EQ(c.themeProps, ThemeProps{});
  EXPECT_TRUE(c.overrideDns);
  try {
    (void)configFromJson(Json::parse(R"({"vpnProps": {"accessControl": {"mode": "allowAll"}}})"));
    FAIL();
  } catch (const JsonReadError& e) {
    // The error carries the dotted path from the document's root, and its message lists the
    // accepted values.
    EXPECT_EQ(e.path(), "vpnProps.accessControl.mode");
    EXPECT_NE(std::string(e.what()).find("\"acceptSelected\", \"rejectSelected\""),
              std::string::npos);
  }
}

TEST(ConfigDocument, SectionDefaults) {
  const auto n = fromJson<NetworkProps>(Json::object());
  EXPECT_EQ(n, NetworkProps{});
  EXPECT_TRUE(n.systemProxy);
  EXPECT_EQ(n.bypassDomain.size(), 17u);
  // Index 13 is the ninth local address: the five domestic patterns take 0 to 4, and "172.2*" is
  // at index 8 of the local part.
  EXPECT_EQ(n.bypassDomain[13], "172.2*");
  EXPECT_EQ(n.routeMode, RouteMode::config);
  const auto v = fromJson<VpnProps>(Json::parse(R"({"enable": false})"));
  EXPECT_FALSE(v.enable);
  EXPECT_TRUE(v.systemProxy && v.ipv6 && v.allowBypass);
  EXPECT_EQ(v.accessControl, AccessControl{});
  EXPECT_EQ(fromJson<ThemeProps>(Json::parse(R"({"themeMode": "system"})")).themeMode,
            ThemeMode::system);
  EXPECT_EQ(fromJson<ThemeProps>(Json::object()).themeMode, ThemeMode::light);
  // An empty list that is present is the user's value and stays empty; only an absent list gets
  // the built-in entries.
  EXPECT_TRUE(fromJson<NetworkProps>(Json::parse(R"({"bypassDomain": []})")).bypassDomain.empty());
  EXPECT_TRUE(fromJson<ThemeProps>(Json::parse(R"({"primaryColors": []})")).primaryColors.empty());
  const auto w = fromJson<WindowProps>(Json::parse(R"({"width": 800, "top": null})"));
  EXPECT_EQ(w.width, 800.0);
  EXPECT_FALSE(w.top.has_value());
  const Json colors = toJson(ThemeProps{})["primaryColors"];
  EXPECT_EQ(colors.dump(),
            "[4286141768,4278430196,4294967040,4290496972,4289450903,4292395203,4284896144]");
}

TEST(ConfigDocument, Versions) {
  // The answer is true only when both versions are known and differ. Empty text, a missing value
  // and "0.0.0", the version in the placeholder package info below, count as unknown on either
  // side they are tried.
  EXPECT_FALSE(isOtherKnownVersion("1.0.0", "0.0.0"));
  EXPECT_FALSE(isOtherKnownVersion("1.0.0", ""));
  EXPECT_FALSE(isOtherKnownVersion(std::nullopt, "1.0.0"));
  EXPECT_FALSE(isOtherKnownVersion("", "1.0.0"));
  EXPECT_FALSE(isOtherKnownVersion("0.0.0", "1.0.0"));
  EXPECT_FALSE(isOtherKnownVersion("1.0.0", "1.0.0"));
  EXPECT_TRUE(isOtherKnownVersion("1.0.0", "1.1.0"));
  const auto p = placeholderPackageInfo();
  EXPECT_EQ(p.appName, "Vusk");
  EXPECT_EQ(p.version, "0.0.0");
  EXPECT_EQ(p.buildNumber, "0");
}

TEST(ConfigText, MasksUrlPasswordAndToken) {
  const Config c = sampleConfig();
  const std::string text = toString(c);
  EXPECT_EQ(text.rfind("Config(appSetting: AppSettingProps(locale: en", 0), 0u);
  // Searching for the first eight characters of the token also catches a text that cuts the secret
  // short without hiding it.
  EXPECT_EQ(text.find("9f8e7d6c"), std::string::npos);
  EXPECT_EQ(text.find("dav-secret-pw"), std::string::npos);
  EXPECT_NE(text.find("password: <set>"), std::string::npos);
  const std::string profile = toString(c.profiles[0]);
  EXPECT_EQ(profile.rfind("Profile(id: 1700000000000, label: Main, currentGroupName: Proxy, url: "
                          "https://sub***net/***, lastUpdateDate: ",
                          0),
            0u)
      << profile;
  EXPECT_NE(profile.find("autoUpdateDuration: 6:00:00.000000"), std::string::npos);
  EXPECT_NE(profile.find("isUpdating: false)"), std::string::npos);
  // An empty password is shown as null and a filled one as a fixed marker, so the text tells
  // whether one is set without giving its length.
  EXPECT_NE(toString(DAV{"u", "x", "", "backup.zip"}).find("password: null"), std::string::npos);
}

// A stored duration at either end of its range still has a text form (the most negative one has
// no positive counterpart, so negating it was undefined).
TEST(ConfigText, DurationsAtTheEndsOfTheRange) {
  struct Case {
    const char* stored;
    const char* text;
  };
  // The lowest 64-bit count of microseconds is 9223372036854.775808 seconds below zero: 2562047788
  // hours take 9223372036800 of them, leaving no minutes and 54.775808 seconds. -1e300 lies far
  // outside the range and is held at the same lower end. The last row checks that the sign
  // survives when hours, minutes and seconds are all zero.
  const Case cases[] = {
      {"-9223372036854775808", "autoUpdateDuration: -2562047788:00:54.775808"},  // found by fuzzing
      {"-1e300", "autoUpdateDuration: -2562047788:00:54.775808"},
      {"9223372036854775807", "autoUpdateDuration: 2562047788:00:54.775807"},
      {"-1", "autoUpdateDuration: -0:00:00.000001"},
  };
  for (const auto& c : cases) {
    // The number is pasted in without quotes so that the JSON parser itself meets the extreme
    // values.
    const Config config = configFromJson(Json::parse(
        std::string(R"({"profiles":[{"id":"1","autoUpdateDuration":)") + c.stored + "}]}"));
    EXPECT_NE(toString(config.profiles.at(0)).find(c.text), std::string::npos) << c.stored;
  }
}

// The settings document at rest: secrets sealed with the installation key.
TEST(ConfigStorage, SecretsAreSealedAtRestAndReadBack) {
  platform::MemoryCredentialStore store;
  const auto protection = StoredValueProtection::load(store, "legacy-build-key");
  // The options hold a pointer to the protection, so it has to outlive every read and write made
  // with them.
  const JsonOptions stored{.cipher = &protection};
  const Config c = sampleConfig();
  const Json j = configToJson(c, stored);
  const std::string text = j.dump();
  EXPECT_EQ(text.find("9f8e7d6c"), std::string::npos);
  EXPECT_EQ(text.find("sub.example"), std::string::npos);
  EXPECT_EQ(text.find("dav-secret-pw"), std::string::npos);
  // The prefix marks a sealed value, which lets a reader tell it from the older forms.
  EXPECT_TRUE(j["profiles"][0]["url"].get<std::string>().starts_with("gcm1:"));
  EXPECT_TRUE(j["dav"]["password"].get<std::string>().starts_with("gcm1:"));
  EXPECT_EQ(configFromJson(Json::parse(text), stored), c);
  // Without the cipher the document is plain and deterministic.
  EXPECT_EQ(configToJson(c).dump(), configToJson(c).dump());
  EXPECT_EQ(configToJson(c)["profiles"][0]["url"], kUrl);
}

TEST(ConfigStorage, OlderFormsAreReadAndRewrittenSealed) {
  platform::MemoryCredentialStore store;
  const auto protection = StoredValueProtection::load(store, "legacy-build-key");
  // Built from the build key alone, with no store, just to produce the older scrambled form.
  const StoredValueProtection legacy("legacy-build-key");
  Json j = configToJson(sampleConfig());
  j["profiles"][0]["url"] = legacy.legacyScramble(kUrl);  // written by an earlier version
  j["dav"]["password"] = "dav-secret-pw";                 // plain
  const Config read = configFromJson(j, {.cipher = &protection});
  EXPECT_EQ(read.profiles[0].url, kUrl);
  EXPECT_EQ(read.dav->password, "dav-secret-pw");
  // Reading accepts the scrambled address and the plain password, and the next write seals both,
  // so saving once moves an old document to the current form.
  const Json again = configToJson(read, {.cipher = &protection});
  EXPECT_TRUE(again["profiles"][0]["url"].get<std::string>().starts_with("gcm1:"));
  EXPECT_TRUE(again["dav"]["password"].get<std::string>().starts_with("gcm1:"));
  // A plain address that is not Base64 reads back unchanged; a non-text url reads as "".
  j["profiles"][0]["url"] = "https://plain.example/sub";
  EXPECT_EQ(configFromJson(j, {.cipher = &protection}).profiles[0].url,
            "https://plain.example/sub");
  j["profiles"][0]["url"] = 5;
  EXPECT_EQ(configFromJson(j, {.cipher = &protection}).profiles[0].url, "");
}

TEST(ConfigStorage, WithoutACredentialKeyValuesStayReadable) {
  platform::MemoryCredentialStore store;
  // One failed read of the key entry is enough for load to come back without a key, and it does so
  // without throwing.
  store.failReads(std::string(StoredValueProtection::kKeyEntry), 1);
  const auto noKey = StoredValueProtection::load(store, "legacy-build-key");
  ASSERT_FALSE(noKey.hasKey());
  const Config c = sampleConfig();
  const Json j = configToJson(c, {.cipher = &noKey});
  const auto url = j["profiles"][0]["url"].get<std::string>();
  // Without a key, the address is still written in the older scrambled form, which depends on the
  // build key and not on the credential store.
  EXPECT_FALSE(url.starts_with("gcm1:"));
  EXPECT_NE(url, kUrl);  // the older scramble
  // A later start that does get the key still reads it.
  platform::MemoryCredentialStore later;
  // This store is a separate one, so nothing carries over from the first. Reading works because
  // both loads use the same build key; a different one could not undo the scramble.
  const auto withKey = StoredValueProtection::load(later, "legacy-build-key");
  EXPECT_EQ(configFromJson(j, {.cipher = &withKey}), c);
  EXPECT_EQ(configFromJson(j, {.cipher = &noKey}), c);
}

TEST(ConfigStorage, ProcessWideBoundary) {
  platform::MemoryCredentialStore store;
  // configToStoredJson and configFromStoredJson take no cipher, so the protection has to be
  // installed before either is called.
  installStoredValueProtection(
      std::make_shared<const StoredValueProtection>(StoredValueProtection::load(store)));
  const Config c = sampleConfig();
  const Json j = configToStoredJson(c);
  EXPECT_TRUE(j["profiles"][0]["url"].get<std::string>().starts_with("gcm1:"));
  EXPECT_EQ(configFromStoredJson(j), c);
  // Cleared at the end because the installed protection would otherwise stay in place for the
  // tests that follow in this process.
  installStoredValueProtection(nullptr);
}

}  // namespace
}  // namespace vusk
