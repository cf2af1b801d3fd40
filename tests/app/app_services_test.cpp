// The client module's start-up services as a real run installs them: stored secrets sealed with
// the installation key from the credential store, and the texts of every module in the language
// the stored settings name.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "app_entry.h"
#include "core/controller_actions.h"
#include "core/delay_tests.h"
#include "core/fake_ip_conflict.h"
#include "core/override_editor.h"
#include "foundation/config_persistence.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/state/state_container.h"
#include "foundation/stored_value_protection.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/message_lookup.h"
#include "models/config_document.h"
#include "net/download_backoff.h"
#include "panel/clock_skew.h"
#include "platform/credential_store.h"
#include "state/app_holders.h"
#include "state/global_app_state.h"
#include "subscription/profile_files.h"
#include "subscription/profile_import_service.h"
#include "subscription/subscribe_url_pool.h"
#include "subscription/subscription_downloader.h"
#include "subscription/subscription_guard_service.h"
#include "subscription/subscription_origins.h"
#include "subscription/subscription_settings.h"
#include "subscription/run_fast.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "testbed/panel/panel_server.h"

namespace vusk {
namespace {

// The core as far as an import needs it: it takes every configuration.
class AcceptingCore : public CoreApplyHook {
 public:
  QCoro::Task<void> applyProfileNow(bool) override { co_return; }
  int groupCount() override { return 1; }
  void deleteProfileData(const std::string&) override {}
  QCoro::Task<void> clearSubscriptionOnLogout(const std::string&) override { co_return; }
  QCoro::Task<void> clearCoreAfterCancelledImport() override { co_return; }
};


// Gives each test its own preferences file and a process state as if nothing had been installed
// yet. A test can stage a restart by calling forgetProcessState and then start again on the same
// file.
class AppServices : public test::TempDirFixture {
 protected:
  void SetUp() override {
    TempDirFixture::SetUp();
    // The installed services are process-wide and outlive a test, so they are dropped before the
    // test as well as after it.
    forgetProcessState();
    prefsFile = tempPath("support/shared_preferences.json");
  }
  void TearDown() override {
    setToastHost(nullptr);
    forgetProcessState();
  }
  // What a new process starts with.
  static void forgetProcessState() {
    // Resets what is held in memory. The tests rely on the preferences file staying on disk, since
    // the next start has to read it.
    installStoredValueProtection(nullptr);
    setUserMessageSource(nullptr);
    SharedPreferences::forgetInstances();
    detail::resetCurrentAppMessagesForTesting();
    detail::resetMessageLookupForTesting();
  }
  vusk::AppServices start() {
    return installAppServices({.preferences = SharedPreferences::instanceFor(prefsFile)});
  }
  QString storedText() const {
    QFile file(prefsFile);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
  }
  // Writes a settings document that holds just the locale, in the place where the start-up looks
  // for it. Call it before start(), which picks the language from the stored settings.
  void storeLocale(const char* locale) {
    const QJsonObject document{{"appSetting", QJsonObject{{"locale", locale}}}};
    auto prefs = SharedPreferences::instanceFor(prefsFile);
    ASSERT_TRUE(prefs->setString(QString::fromLatin1(prefkey::kConfig),
                                 QString::fromUtf8(QJsonDocument(document).toJson())));
    // Makes the next start() take a new instance for the file, as a new process would, and not the
    // one that did the writing.
    SharedPreferences::forgetInstances();
  }

  std::filesystem::path prefsFile;
};

// Runs one import against a panel on loopback, stores the result as the app does, looks at the raw
// file and then reads it back after a staged restart. Reading back alone would also succeed with
// plain text, so the checks on the raw file are what prove the sealing.
TEST_F(AppServices, ARealRunSealsTheSubscriptionSecretsItStoresAndReadsThemBack) {
  const auto services = start();
  ASSERT_TRUE(services.protection);
  EXPECT_TRUE(services.protection->hasKey());

  testbed::PanelServer panel;
  panel.addHttp();
  testbed::UserSeed seed;
  seed.email = "a@example.com";
  seed.password = "pw";
  panel.addUser(seed);
  const QString url = QString::fromStdString(
      panel.subscribeUrl("a@example.com", panel.listener("http").baseUrl()));
  const QString token = QUrlQuery(QUrl(url)).queryItemValue(QStringLiteral("token"));
  // With an empty token the later check that the file does not contain it could not tell anything,
  // since every string contains the empty one.
  ASSERT_FALSE(token.isEmpty()) << url.toStdString();

  // The global state is shared by the tests of this process; a profile left in it could upset the
  // count of one profile checked after the import.
  globalAppState() = GlobalAppState{};
  installSubscriptionSettings({});
  resetSubscriptionOriginHooks();
  VirtualClock clock;
  DownloadBackoff backoff{clock};
  SubscriptionDownloader downloader{clock, backoff};
  ProfileFileStore files{tempPath("support"), platform::credentialStore(), clock};
  state::Container container;
  AcceptingCore core;
  ImportEnvironment env;
  // env holds plain pointers, and the download callback captures locals by reference, so the
  // container, the files, the core and the downloader are declared before the service and outlive
  // it.
  env.container = &container;
  env.files = &files;
  env.core = &core;
  // Takes the URL by value because the coroutine can suspend, and a reference to the caller's
  // string could be gone when it resumes. The downloaded text is written to the profile's file
  // before the profile is returned.
  env.downloadSubscription = [&](QString u) -> QCoro::Task<Profile> {
    DownloadResponse r = co_await downloader.downloadWithFallbackRoutes(u, std::nullopt, 0);
    Profile p = newProfileForUrl(u.toStdString(), clock);
    co_await files.writeProfileFileText(files.profileFileFor(p), r.text);
    co_return p;
  };
  ProfileImportService service(clock, env);
  ProfileImportNotifier notifier(clock, service, container);
  ASSERT_TRUE(test::runFast(notifier.importSubscription(url), clock));
  const Config imported = container.read(holders::configHolder);
  ASSERT_EQ(imported.profiles.size(), 1u);
  ASSERT_EQ(imported.profiles[0].url, url.toStdString());

  // Stored as the app stores them: the settings document with its profile list, and the pool.
  {
    PreferencesStore prefs(SharedPreferences::instanceFor(prefsFile));
    ASSERT_TRUE(test::awaitTask(saveConfigJson(prefs, configToDocument(imported))));
    SubscribeUrlPool pool(clock, prefs, [url]() -> QCoro::Task<QString> { co_return url; });
    pool.seedSubscribePool(url);
    ASSERT_TRUE(test::awaitTask(pool.persistUrlPool()));
  }
  const QString stored = storedText();
  EXPECT_TRUE(stored.contains(QLatin1String(kSubscribeUrlPoolKey)));
  // Two sealed values are the least to expect: the profile's URL in the settings document and the
  // URL in the pool. With one marker, one of the two places would have kept its secret in plain
  // text.
  EXPECT_GE(stored.count(QLatin1String(StoredValueProtection::kMarker.data())), 2) << stored.toStdString();
  // The parameter name catches a whole URL left readable, and the next check catches the bare
  // token stored without it.
  EXPECT_FALSE(stored.contains(QLatin1String("token="))) << stored.toStdString();
  EXPECT_FALSE(stored.contains(token)) << stored.toStdString();
  resetSubscriptionOriginHooks();
  // The profile read back below cannot be a new download, as the panel is gone by then.
  panel.stop();

  // A second start: a new process reads both back with the same installation key.
  forgetProcessState();
  // The result is not kept; the reads below go through what start() installs for the process.
  start();
  PreferencesStore again(SharedPreferences::instanceFor(prefsFile));
  const auto text = test::awaitTask(again.loadConfigText());
  ASSERT_TRUE(text);
  const Config reread = configFromDocument(QJsonDocument::fromJson(text->toUtf8()).object());
  ASSERT_EQ(reread.profiles.size(), 1u);
  EXPECT_EQ(reread.profiles[0].url, url.toStdString());
  SubscribeUrlPool pool(clock, again, [url]() -> QCoro::Task<QString> { co_return url; });
  test::awaitTask(pool.loadUrlPool());
  EXPECT_EQ(pool.urls(), QStringList{url});
}

// Without a settings document the Chinese texts are shown, the same as for a stored zh_CN.
TEST_F(AppServices, TheStoredLanguageIsTheOneShown) {
  const struct {
    const char* stored;  // nullptr: no settings document
    const char* expected;
    bool chinese;
  } cases[] = {
      {nullptr, "连通性测试：失败", true},
      {"zh_CN", "连通性测试：失败", true},
      {"en_US", "Connectivity Test: failed", false},
      {"ru", "Проверка соединения: ошибка", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "none");
    forgetProcessState();
    // Each case starts without a file, so no locale carries over from the case before. Removing a
    // file that does not exist is no error, which covers the first pass.
    std::filesystem::remove(prefsFile);
    if (c.stored) storeLocale(c.stored);
    start();
    // The value -2 gives the failure text; the next test passes 42 and expects "42 ms".
    EXPECT_EQ(trayConnectivityText(-2), QString::fromUtf8(c.expected));
    EXPECT_EQ(isChineseUi(), c.chinese);
  }
}

// Every parameterised text shows its values in Chinese too, not only in the English defaults.
TEST_F(AppServices, ChineseTextsShowTheirArguments) {
  storeLocale("zh_CN");
  start();
  ASSERT_TRUE(isChineseUi());

  // A fixed time in UTC keeps the dates stable: two days before 1 June 2026, 12:00 is 30 May, the
  // date expected below.
  const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
  const auto statusIn = [&](std::int64_t seconds) {
    SubscriptionInfo info;
    info.total = 100;
    info.expire = now.toSecsSinceEpoch() + seconds;
    // A missing detail becomes an empty text, which then fails the check for the Chinese piece
    // under the case's own name.
    return evaluateSubscriptionStatus(std::nullopt, info, AccountSnapshot{true, false, {}}, now)
        .detail.value_or(QString());
  };
  const auto clockSkewToast = [] {
    VirtualClock clock;
    test::ToastCapture toasts;
    board::resetClockSkewStateForTest();
    board::installClockSkewHooks({&clock, {}});
    board::checkClockSkew(std::chrono::minutes(7));
    clock.advance(Millis(10'000));
    // The hooks hold the address of the local clock, so they are replaced before it goes out of
    // scope.
    board::installClockSkewHooks({});
    return toasts.toasts.empty() ? QString() : toasts.toasts.front().text;
  };

  // The texts are built while this table is initialised, so start() must have run before. The
  // extra 60 s in two of the plan cases keep the time left just above 2 and 10 whole days.
  const struct {
    const char* name;
    QString text;
    QStringList values;
    const char* chinese;  // a piece of the Chinese template
  } cases[] = {
      {"fake-ip conflict",
       fakeIpConflictWarningText(QStringLiteral("198.18.3.4"), QStringLiteral("198.18.0.0/15")),
       {QStringLiteral("198.18.3.4"), QStringLiteral("198.18.0.0/15")},
       "虚拟地址段"},
      {"package name copied", copiedPackageNameText(QStringLiteral("com.example.app")),
       {QStringLiteral("com.example.app")}, "已复制包名"},
      {"delete selected", deleteMultipTipText(QStringLiteral("规则")), {QStringLiteral("规则")},
       "确定删除"},
      {"tray delay", trayConnectivityText(42), {QStringLiteral("42 ms")}, "连通性测试"},
      {"plan expired", statusIn(-2 * 86'400), {QStringLiteral("2026-05-30")}, "过期"},
      {"plan expiring", statusIn(2 * 86'400 + 60), {QStringLiteral("2")}, "天后过期"},
      {"plan valid", statusIn(10 * 86'400 + 60), {QStringLiteral("10")}, "订阅将在"},
      {"clock skew", clockSkewToast(), {QStringLiteral("7")}, "系统时间"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The value alone would also appear in an English text; the Chinese piece shows which template
    // was used.
    EXPECT_TRUE(c.text.contains(QString::fromUtf8(c.chinese))) << c.text.toStdString();
    for (const QString& v : c.values) EXPECT_TRUE(c.text.contains(v)) << c.text.toStdString();
    // A brace left in the text means a placeholder that was not filled in.
    EXPECT_FALSE(c.text.contains(u'{')) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace vusk
