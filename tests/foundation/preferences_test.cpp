#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <filesystem>
#include <fstream>
#include <thread>

#include "foundation/config_persistence.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/single_key_settings.h"
#include "foundation/task_registry.h"
#include "qstring_printer.h"
#include "support/await.h"
#include "support/temp_root.h"

using namespace std::chrono_literals;

namespace vusk {
namespace {

namespace fs = std::filesystem;
using test::awaitTask;

void writeFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

std::string readPrefsFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrefsFixture : public test::TempDirFixture {
 protected:
  fs::path file() const { return tempPath("support/shared_preferences.json"); }
  std::shared_ptr<SharedPreferences> open() { return SharedPreferences::load(file()); }
};

// ---- the platform instance ----

TEST_F(PrefsFixture, TypedValuesSurviveARestart) {
  {
    auto p = open();
    EXPECT_TRUE(p->setString("s", "text"));
    EXPECT_TRUE(p->setBool("b", true));
    EXPECT_TRUE(p->setInt("i", 1234567890123));
    EXPECT_TRUE(p->setStringList("l", {"a", "b"}));
    EXPECT_TRUE(p->setString("gone", "x"));
    EXPECT_TRUE(p->remove("gone"));
  }
  auto p = open();
  EXPECT_EQ(p->getString("s"), QString("text"));
  EXPECT_EQ(p->getBool("b"), true);
  EXPECT_EQ(p->getInt("i"), 1234567890123);
  EXPECT_EQ(p->getStringList("l"), QStringList({"a", "b"}));
  EXPECT_FALSE(p->contains("gone"));
  EXPECT_EQ(p->getString("missing"), std::nullopt);
  EXPECT_THROW(p->getBool("s"), PreferenceTypeError);
  EXPECT_EQ(fs::status(file()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(PrefsFixture, BadFilesRaiseADataFormatErrorAndStayUntouched) {
  const std::vector<std::string> bad = {R"({"config":"{\"a\":1)", "[1,2]",        R"({"x":null})",
                                        R"({"x":1.5})",           R"({"x":[1]})", R"({"x":{}})"};
  for (const auto& text : bad) {
    writeFile(file(), text);
    EXPECT_THROW(open(), PreferencesFormatError) << text;
    EXPECT_EQ(readPrefsFile(file()), text);
  }
  writeFile(file(), "  ");
  EXPECT_TRUE(open()->keys().isEmpty());
}

TEST_F(PrefsFixture, EveryWriteLeavesACompleteFile) {
  auto p = open();
  for (int i = 0; i < 50; ++i) {
    p->setString(QStringLiteral("k%1").arg(i), QString(1000, u'x'));
    // The file on disk is always a whole, readable map holding every write so far.
    EXPECT_EQ(SharedPreferences::load(file())->keys().size(), i + 1);
  }
  // No stray temporary files stay behind.
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(file().parent_path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(PrefsFixture, WritesFromTwoThreadsAreSerialised) {
  auto p = open();
  auto writer = [&p](int base) {
    for (int i = 0; i < 100; ++i) p->setInt(QStringLiteral("k%1").arg(base + i), i);
  };
  std::thread a(writer, 0);
  std::thread b(writer, 1000);
  a.join();
  b.join();
  EXPECT_EQ(SharedPreferences::load(file())->keys().size(), 200);
}

TEST_F(PrefsFixture, AFailedLoadIsTriedAgainAndAGoodOneIsShared) {
  writeFile(file(), "{");
  SharedPreferences::forgetInstances();
  EXPECT_THROW(SharedPreferences::instanceFor(file()), PreferencesFormatError);
  writeFile(file(), "{}");
  auto a = SharedPreferences::instanceFor(file());
  EXPECT_EQ(a, SharedPreferences::instanceFor(file()));
  SharedPreferences::forgetInstances();
}

// The start-up loads the instance on a thread of its own while the UI thread may ask for it and
// a recovery may forget it: every caller of one round gets the same instance, whatever thread.
TEST_F(PrefsFixture, ThreadsAskingForTheInstanceAtOnceAllGetTheSameOne) {
  writeFile(file(), R"({"k": "v"})");
  for (int round = 0; round < 20; ++round) {
    SharedPreferences::forgetInstances();
    std::vector<std::shared_ptr<SharedPreferences>> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
      threads.emplace_back([&got, i, this] { got[i] = SharedPreferences::instanceFor(file()); });
    // Loads of another file change the map at the same time.
    std::thread other([this] {
      for (int i = 0; i < 20; ++i) (void)SharedPreferences::instanceFor(tempPath("other.json"));
    });
    for (std::thread& t : threads) t.join();
    other.join();
    const auto kept = SharedPreferences::instanceFor(file());
    for (const auto& p : got) {
      ASSERT_TRUE(p);
      EXPECT_EQ(p, kept) << "round " << round;
    }
    EXPECT_EQ(kept->getString(QStringLiteral("k")), QStringLiteral("v"));
  }
  SharedPreferences::forgetInstances();
}

// ---- the store ----

TEST_F(PrefsFixture, StoreWithoutInstanceGivesDefaultsAndSkipsWrites) {
  PreferencesStore store(
      []() -> std::shared_ptr<SharedPreferences> { throw PreferencesFormatError("broken"); });
  EXPECT_FALSE(awaitTask(store.prefsReady()));
  EXPECT_TRUE(awaitTask(store.prefsGetBool("vusk_lan_bypass", true)));
  awaitTask(store.prefsSetString("a", "b"));
  EXPECT_EQ(awaitTask(store.prefsGetString("a")), std::nullopt);
  EXPECT_EQ(awaitTask(store.getConfigSchemaVersion()), std::nullopt);
  EXPECT_FALSE(awaitTask(saveConfigJson(store, QJsonObject{{"a", 1}})));
}

TEST_F(PrefsFixture, SchemaVersionIsAnInteger) {
  PreferencesStore store(open());
  awaitTask(store.setConfigSchemaVersion(3));
  EXPECT_EQ(awaitTask(store.getConfigSchemaVersion()), 3);
  EXPECT_EQ(open()->getInt("config_schema_version"), 3);
}

// ---- single-key settings ----

TEST_F(PrefsFixture, StartUpLoaders) {
  auto p = open();
  PreferencesStore store(p);
  lanBypassSetting().set(true);
  awaitTask(loadLanBypass(store));
  EXPECT_TRUE(lanBypassSetting().value());  // missing -> true
  p->setBool("vusk_lan_bypass", false);
  awaitTask(loadLanBypass(store));
  EXPECT_FALSE(lanBypassSetting().value());
  p->setString("vusk_use_local_dns", "yes");  // wrong type: the holder keeps its value
  useLocalDnsSetting().set(false);
  awaitTask(loadUseLocalDns(store));
  EXPECT_FALSE(useLocalDnsSetting().value());
  lanBypassSetting().set(true);
}

TEST_F(PrefsFixture, NamedSettingsAndDnsUpstream) {
  enum class Quic { block, allow, followProfile };
  auto fromName = [](const std::optional<QString>& t) {
    if (t == QString("allow")) return Quic::allow;
    if (t == QString("followProfile")) return Quic::followProfile;
    return Quic::block;
  };
  auto p = open();
  PreferencesStore store(p);
  SettingHolder<Quic> quic(Quic::block);
  p->setString("vusk_quic_mode", "followProfile");
  awaitTask(loadNamedSetting<Quic>(store, "vusk_quic_mode", quic, fromName));
  EXPECT_EQ(quic.value(), Quic::followProfile);
  p->setString("vusk_quic_mode", "ALLOW");
  awaitTask(loadNamedSetting<Quic>(store, "vusk_quic_mode", quic, fromName));
  EXPECT_EQ(quic.value(), Quic::block);
  SettingHolder<Quic> dns(Quic::allow);
  dnsUpstreamCustomSetting().set("x");
  awaitTask(loadDnsUpstream<Quic>(store, dns, fromName));
  EXPECT_EQ(dns.value(), Quic::block);
  EXPECT_EQ(dnsUpstreamCustomSetting().value(), "");
}

TEST_F(PrefsFixture, ListSettings) {
  auto p = open();
  PreferencesStore store(p);
  auto parse = [](const QJsonValue& v) -> std::optional<RegionGroups> {
    const QJsonArray regions = v.toObject().value("regions").toArray();
    if (regions.isEmpty()) return std::nullopt;
    RegionGroups out;
    for (const auto& g : regions) out.append(g.toVariant().toStringList());
    return out;
  };
  p->setString("node_sort_regions_v1", "[]");
  awaitTask(loadNodeSortRegions(store, parse));
  EXPECT_EQ(nodeSortRegionsSetting().value(), std::nullopt);
  p->setString("node_sort_regions_v1", R"([["HK"]])");
  awaitTask(loadNodeSortRegions(store, parse));
  EXPECT_EQ(nodeSortRegionsSetting().value(), RegionGroups{QStringList{"HK"}});
  p->setString("node_sort_regions_v1", "[[");
  awaitTask(loadNodeSortRegions(store, parse));
  EXPECT_EQ(nodeSortRegionsSetting().value(), std::nullopt);

  auto clean = [](const QStringList& l) { return l.mid(0, 200); };
  QStringList many;
  for (int i = 0; i < 300; ++i) many << QStringLiteral("d%1.example.com").arg(i);
  p->setString("vusk_fake_ip_exclude",
               QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(many)).toJson()));
  awaitTask(loadFakeIpExclude(store, clean));
  EXPECT_EQ(fakeIpExcludeSetting().value().size(), 200);
  p->setString("vusk_fake_ip_exclude", R"({"a":1})");
  awaitTask(loadFakeIpExclude(store, clean));
  EXPECT_TRUE(fakeIpExcludeSetting().value().isEmpty());
}

// ---- the settings document ----

QJsonObject currentDns() {
  return QJsonObject{
      {"enable", true},
      {"listen", "0.0.0.0:1053"},
      {"prefer-h3", false},
      {"use-hosts", true},
      {"use-system-hosts", true},
      {"respect-rules", false},
      {"ipv6", false},
      {"default-nameserver", QJsonArray{"223.5.5.5", "119.29.29.29"}},
      {"enhanced-mode", "fake-ip"},
      {"fake-ip-range", "198.18.0.1/16"},
      {"fake-ip-filter",
       QJsonArray{"+.lan", "+.local", "localhost.ptlogin2.qq.com", "+.msftconnecttest.com",
                  "+.msftncsi.com", "captive.apple.com", "connectivitycheck.gstatic.com",
                  "+.push.apple.com", "time.*.com", "ntp.*.com", "stun.*.*", "stun.*.*.*",
                  "+.stun.*.*"}},
      {"nameserver-policy", QJsonObject{}},
      {"nameserver", QJsonArray{"https://dns.alidns.com/dns-query", "https://doh.pub/dns-query",
                                "tls://dns.alidns.com:853", "tls://dot.pub:853"}},
      {"fallback",
       QJsonArray{"https://cloudflare-dns.com/dns-query", "https://dns.google/dns-query",
                  "tls://1.1.1.1:853", "tls://8.8.8.8:853"}},
      {"proxy-server-nameserver", QJsonArray{"223.5.5.5", "119.29.29.29"}},
      {"fallback-filter", QJsonObject{{"geoip", true}, {"geoip-code", "CN"}}},
  };
}

QJsonObject defaultDocument() {
  return QJsonObject{
      {"profiles", QJsonArray{}},
      {"networkProps", QJsonObject{{"autoSetSystemDns", true}}},
      {"patchClashConfig",
       QJsonObject{{"log-level", "info"},
                   {"dns", currentDns()},
                   {"tun", QJsonObject{{"enable", false}}},
                   {"geox-url", QJsonObject{{"mmdb", "https://cdn.example/geo/geoip.metadb"}}}}},
  };
}

// Stands in for the data models' reader: fills missing sections from the defaults and
// rejects a document whose profiles are not a list.
ConfigDocumentCodec testCodec(const fs::path& backups) {
  ConfigDocumentCodec codec;
  codec.defaultDocument = defaultDocument();
  codec.canonical = [](const QJsonObject& o) {
    if (o.contains("profiles") && !o.value("profiles").isArray()) {
      throw std::runtime_error("profiles: expected a list");
    }
    QJsonObject out = defaultDocument();
    for (auto it = o.begin(); it != o.end(); ++it) out.insert(it.key(), it.value());
    return out;
  };
  codec.releaseGeoPrefix = "https://releases.example/geo/";
  codec.cdnGeoPrefix = "https://cdn.example/geo/";
  codec.backupDir = backups;
  return codec;
}

class ConfigFixture : public PrefsFixture {
 protected:
  void SetUp() override {
    prefs = open();
    store = std::make_unique<PreferencesStore>(prefs);
  }
  void storeDocument(const QJsonObject& doc) {
    prefs->setString("config", QString::fromUtf8(QJsonDocument(doc).toJson()));
  }
  QJsonObject storedDocument() {
    return QJsonDocument::fromJson(prefs->getString("config")->toUtf8()).object();
  }
  QJsonObject load() {
    return awaitTask(loadAppConfig(*store, codec, false, [this](const QString& l) { lines << l; }));
  }
  std::shared_ptr<SharedPreferences> prefs;
  std::unique_ptr<PreferencesStore> store;
  ConfigDocumentCodec codec = testCodec(tempPath("backups"));
  QStringList lines;
};

TEST_F(ConfigFixture, FreshInstallGivesDefaultsAndVersion3WithoutALine) {
  EXPECT_EQ(load(), defaultDocument());
  EXPECT_EQ(prefs->getInt("config_schema_version"), 3);
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ConfigFixture, Version0MigratesTo3WithOneLine) {
  QJsonObject doc = defaultDocument();
  QJsonObject patch = doc["patchClashConfig"].toObject();
  patch["log-level"] = "error";
  doc["patchClashConfig"] = patch;
  storeDocument(doc);
  const QJsonObject out = load();
  EXPECT_EQ(out["patchClashConfig"].toObject()["log-level"], "info");
  EXPECT_EQ(prefs->getBool("log_level_migrated_2026_11"), true);
  EXPECT_EQ(prefs->getInt("config_schema_version"), 3);
  EXPECT_EQ(lines,
            QStringList{"[config-migration] v0 → v3: log_level_error_to_info, dns_old_defaults, "
                        "auto_set_system_dns_off_to_tun_dns_disabled"});
  EXPECT_EQ(storedDocument(), out);
}

TEST_F(ConfigFixture, DoneMarkerSkipsStepOne) {
  storeDocument(defaultDocument());
  prefs->setBool("log_level_migrated_2026_11", true);
  load();
  EXPECT_EQ(lines, QStringList{"[config-migration] v0 → v3: dns_old_defaults, "
                               "auto_set_system_dns_off_to_tun_dns_disabled"});
}

TEST_F(ConfigFixture, CurrentVersionIsReturnedAsLoaded) {
  QJsonObject doc = defaultDocument();
  QJsonObject patch = doc["patchClashConfig"].toObject();
  patch["log-level"] = "error";
  doc["patchClashConfig"] = patch;
  storeDocument(doc);
  prefs->setInt("config_schema_version", 3);
  EXPECT_EQ(load(), doc);
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ConfigFixture, SaveFailureDuringMigrationKeepsTheStoredDocument) {
  QJsonObject doc = defaultDocument();
  QJsonObject patch = doc["patchClashConfig"].toObject();
  patch["log-level"] = "error";
  doc["patchClashConfig"] = patch;
  storeDocument(doc);
  // A folder in the file's place: every later write of the file fails.
  fs::remove(file());
  fs::create_directories(file());
  const QJsonObject out = load();
  EXPECT_EQ(out, doc);
  EXPECT_EQ(prefs->getInt("config_schema_version"), std::nullopt);
  EXPECT_EQ(prefs->getBool("log_level_migrated_2026_11"), std::nullopt);
  EXPECT_EQ(storedDocument(), doc);  // the failed write was taken back
  EXPECT_TRUE(lines.isEmpty());
}

TEST_F(ConfigFixture, UnreadableDocumentIsBackedUpBeforeAnythingOverwritesIt) {
  const std::vector<std::string> bad = {R"({"profiles":[{"id":1}], "x":)", "[1]",
                                        R"({"profiles":{"id":1}})"};
  for (const auto& text : bad) {
    lines.clear();
    prefs->setString("config", QString::fromStdString(text));
    EXPECT_THROW(load(), ConfigDocumentError) << text;
    // Nothing was written over the stored text, and a copy of it exists.
    EXPECT_EQ(prefs->getString("config"), QString::fromStdString(text));
    ASSERT_EQ(lines.size(), 1) << text;
    EXPECT_TRUE(lines[0].startsWith("[config-load] stored settings could not be read"));
    bool found = false;
    for (const auto& e : fs::directory_iterator(tempPath("backups"))) {
      if (readPrefsFile(e.path()) == text) {
        found = true;
        EXPECT_EQ(fs::status(e.path()).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
      }
    }
    EXPECT_TRUE(found) << text;
  }
  // A save of the defaults now cannot lose the user's data: the copy stays.
  EXPECT_TRUE(awaitTask(saveConfigJson(*store, defaultDocument())));
  int copies = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tempPath("backups"))) ++copies;
  EXPECT_EQ(copies, 3);
}

TEST_F(ConfigFixture, GeoUrlsMoveToTheCdn) {
  QJsonObject doc = defaultDocument();
  QJsonObject patch = doc["patchClashConfig"].toObject();
  patch["geox-url"] = QJsonObject{{"mmdb", "https://releases.example/geo/geoip.metadb"},
                                  {"geoip", "https://other.example/geoip.dat"}};
  doc["patchClashConfig"] = patch;
  storeDocument(doc);
  prefs->setInt("config_schema_version", 3);
  const auto geo = load()["patchClashConfig"].toObject()["geox-url"].toObject();
  EXPECT_EQ(geo["mmdb"], "https://cdn.example/geo/geoip.metadb");
  EXPECT_EQ(geo["geoip"], "https://other.example/geoip.dat");
  EXPECT_EQ(storedDocument()["patchClashConfig"].toObject()["geox-url"].toObject()["mmdb"],
            "https://cdn.example/geo/geoip.metadb");
}

QJsonObject withDns(const QJsonObject& dns) {
  QJsonObject doc = defaultDocument();
  QJsonObject patch = doc["patchClashConfig"].toObject();
  patch["dns"] = dns;
  doc["patchClashConfig"] = patch;
  return doc;
}

TEST(ConfigPersistence, SavePreferencesIsDebounced) {
  VirtualClock clock;
  Debouncer d(clock);
  int saves = 0;
  for (int i = 0; i < 5; ++i) {
    scheduleSavePreferences(d, [&] { ++saves; });
    clock.advance(100ms);
  }
  clock.advance(499ms);
  EXPECT_EQ(saves, 0);
  clock.advance(1ms);
  EXPECT_EQ(saves, 1);
}

TEST(ConfigMigration, DnsOldDefaults) {
  const QJsonObject cur = currentDns();
  const auto former = formerDefaultDnsSections(cur);
  const auto policies = formerDefaultPolicies(cur);
  ASSERT_EQ(former.size(), 4);
  EXPECT_EQ(policies[1].size(), 18);
  auto dnsOf = [](const QJsonObject& d) {
    return d["patchClashConfig"].toObject()["dns"].toObject();
  };

  QJsonObject f1 = former[0];
  f1["ipv6"] = true;
  QJsonObject expected = cur;
  expected["ipv6"] = true;
  EXPECT_EQ(dnsOf(migrateDnsOldDefaults(withDns(f1), cur)), expected);

  EXPECT_EQ(dnsOf(migrateDnsOldDefaults(withDns(former[3]), cur)), cur);

  QJsonObject custom = cur;
  custom["listen"] = "127.0.0.1:53";
  custom["nameserver-policy"] = policies[0];
  QJsonObject customExpected = custom;
  customExpected["nameserver-policy"] = QJsonObject{};
  EXPECT_EQ(dnsOf(migrateDnsOldDefaults(withDns(custom), cur)), customExpected);

  QJsonObject untouched = cur;
  untouched["listen"] = "127.0.0.1:53";
  EXPECT_EQ(migrateDnsOldDefaults(withDns(untouched), cur), withDns(untouched));
}

TEST(ConfigMigration, AutoSetSystemDnsAndLogLevel) {
  QJsonObject doc = defaultDocument();
  doc["networkProps"] = QJsonObject{{"autoSetSystemDns", false}};
  QJsonObject patch = doc["patchClashConfig"].toObject();
  patch["tun"] = QJsonObject{{"dns-mode", "hijack"}};
  doc["patchClashConfig"] = patch;
  QJsonObject out = migrateAutoSetSystemDnsOff(doc);
  EXPECT_EQ(out["networkProps"].toObject()["autoSetSystemDns"], true);
  EXPECT_EQ(out["patchClashConfig"].toObject()["tun"].toObject()["dns-mode"], "hijack");
  patch["tun"] = QJsonObject{};  // auto is written without the key
  doc["patchClashConfig"] = patch;
  out = migrateAutoSetSystemDnsOff(doc);
  EXPECT_EQ(out["patchClashConfig"].toObject()["tun"].toObject()["dns-mode"], "disabled");
  EXPECT_EQ(migrateAutoSetSystemDnsOff(defaultDocument()), defaultDocument());
  EXPECT_EQ(migrateLogLevelErrorToInfo(defaultDocument()), defaultDocument());
}

TEST(ConfigMigration, AFailingStepStopsBelowIt) {
  QStringList lines;
  QList<ConfigMigrationStep> steps = {
      {1, "one",
       [](const QJsonObject& c) {
         return QJsonObject{{"one", true}, {"base", c}};
       },
       std::nullopt},
      {2, "two", [](const QJsonObject&) -> QJsonObject { throw std::runtime_error("boom"); },
       std::nullopt},
      {3, "three", [](const QJsonObject& c) { return c; }, std::nullopt}};
  const auto out = applyMigrationSteps(
      QJsonObject{}, {}, 0, [&](const QString& l) { lines << l; }, steps);
  EXPECT_EQ(out.version, 1);
  EXPECT_EQ(out.applied.size(), 1);
  EXPECT_EQ(lines, QStringList{"[config-migration] v2 two 失败: boom"});
}

}  // namespace
}  // namespace vusk
