// The user centre's devices page, traffic details page and sheets on the gallery's own client,
// signed in on the stand-in panel: the devices list with other sign-ins (and, with this
// device's own session signed in again without its tag, the warning that it cannot be
// identified; the v2board flavour marks it anyway and shows its delay note instead), the
// traffic log as the panel groups it, and the gift card, reminders and password sheets open.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include <qcoro/qcorotimer.h>
#include <nlohmann/json.hpp>

#include "foundation/shared_preferences.h"
#include "gallery_client.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "pages/until.h"
#include "panel/board_sdk.h"
#include "panel/token_manager.h"
#include "panel_api/account/account_store.h"
#include "panel_api/account/credentials.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/user_centre/panel_holders.h"
#include "panel_api/user_centre/user_centre_deps.h"
#include "platform/credential_store.h"
#include "screens/account/account_qml_types.h"
#include "screens/account/devices/devices_page.h"
#include "screens/account/sheets/gift_card_sheet.h"
#include "screens/account/sheets/password_sheet.h"
#include "screens/account/sheets/reminders_sheet.h"
#include "screens/account/sheets/traffic_details_page.h"
#include "screens/account/sheets/user_centre_pages.h"
#include "testbed/panel/panel_server.h"

namespace vusk::gallery {

namespace {

using nlohmann::json;
using namespace screens::account;

// The client's container once signed in, else one of the page's own (nothing loads there).
struct ClientOrOwn : OwnContainer {
  explicit ClientOrOwn(ShotContext& ctx) {
    useAccountQmlTypes();
    CompositionClient* client = ctx.fixture.ownClient();
    store = client ? &client->container() : &ownContainer;
    // The pages' refresh turns run on the gallery's clock even with nothing to load.
    if (!client) {
      ownContainer.overrideValue(panel_api::userCentreDepsProvider,
                                 panel_api::UserCentreDeps{.clock = &ctx.clock});
      // An empty account of the page's own: nobody is signed in there.
      ownContainer.overrideValue(
          panel_api::storageProvider,
          std::shared_ptr<panel_api::AccountStorage>(std::make_shared<panel_api::SharedPrefsStorage>(
              SharedPreferences::load(ownFolder.filePath(QStringLiteral("account.json")).toStdString()))));
    }
  }
  QTemporaryDir ownFolder;
  state::Container* store;
};

void addOtherDevices(testbed::PanelServer& panel) {
  panel.issueAuth(kDemoEmail,
                  "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                  "Gecko) Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0");
  panel.issueAuth(kDemoEmail, "TolviClient/v1.4.0 (Ubuntu 24.04 LTS; id=5e1f00d2)");
  panel.issueAuth(kDemoEmail,
                  "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4 like Mac OS X) "
                  "AppleWebKit/605.1.15 Version/17.4 Mobile/15E148 Safari/604.1");
}

class GalleryDevices : private ClientOrOwn, public DevicesScreenModel {
 public:
  explicit GalleryDevices(ShotContext& ctx)
      : ClientOrOwn(ctx), DevicesScreenModel(*store, ctx.clock) {}
  // Other sign-ins on the panel; `untagged`: this device's session signed in again with a user
  // agent that carries no install id.
  QCoro::Task<void> load(testbed::PanelServer* panel, bool untagged) {
    if (panel && store != &ownContainer) {
      if (untagged) {
        panel->revokeSessions(kDemoEmail);
        const std::string auth = panel->issueAuth(
            kDemoEmail, "Mozilla/5.0 (X11; Linux x86_64; rv:125.0) Gecko/20100101 Firefox/125.0");
        auto reading = panel_api::readPanelSdk(*store);
        panel_api::PanelServices* services = co_await std::move(reading);
        auto saving = services->sdk().tokenManager()->saveToken(QString::fromStdString(auth));
        co_await std::move(saving);
      }
      addOtherDevices(*panel);
    }
    QCoro::Task<void> loading = flows().fetchDeviceSessions(false);
    co_await std::move(loading);
  }
};

GalleryDevices& devicesOf(ShotContext& c) { return *static_cast<GalleryDevices*>(c.model); }

class GalleryTraffic : private ClientOrOwn, public TrafficDetailsPageModel {
 public:
  explicit GalleryTraffic(ShotContext& ctx) : ClientOrOwn(ctx), TrafficDetailsPageModel(*store) {}
};

// A month of records grouped by month as some panels send them, numbers as texts.
json demoTrafficLog() {
  const std::int64_t day = 86400;
  const std::int64_t last = QDateTime(QDate(2026, 4, 18), QTime(0, 0)).toSecsSinceEpoch();
  json march = json::array();
  json april = json::array();
  for (int i = 0; i < 8; ++i) {
    const std::int64_t at = last - i * day;
    json record = {{"record_at", std::to_string(at)},
                   {"u", std::to_string((i + 1) * 37'000'000LL)},
                   {"d", std::to_string((i + 2) * 912'000'000LL)},
                   {"server_rate", i % 3 == 0   ? "1"
                                   : i % 3 == 1 ? "1.5"
                                                : "0.8"}};
    (i < 5 ? april : march).push_back(record);
  }
  march.push_back({{"record_at", last - 20 * day}, {"u", 1536}, {"d", 0}});
  return {{"2026-03", march}, {"2026-04", april}};
}

class GalleryGiftCard : private ClientOrOwn, public GiftCardSheetModel {
 public:
  explicit GalleryGiftCard(ShotContext& ctx) : ClientOrOwn(ctx), GiftCardSheetModel(*store) {
    setCode(QStringLiteral("VUSK-2026-GIFT"));
  }
};

class GalleryReminders : private ClientOrOwn, public RemindersSheetModel {
 public:
  explicit GalleryReminders(ShotContext& ctx) : ClientOrOwn(ctx), RemindersSheetModel(*store) {}
};

// The sheet only: no change is made in the gallery.
struct NoReSignIn final : panel_api::PasswordReSignIn {
  QCoro::Task<bool> signInWithPassword(QString, QString) override { co_return false; }
};

struct PasswordParts : ClientOrOwn {
  explicit PasswordParts(ShotContext& ctx)
      : ClientOrOwn(ctx), credentials(store->read(panel_api::userStoreProvider), secure) {}
  platform::MemoryCredentialStore secure;
  panel_api::SavedCredentials credentials;
  NoReSignIn reSignIn;
};

class GalleryPassword : private PasswordParts, public PasswordSheetModel {
 public:
  explicit GalleryPassword(ShotContext& ctx)
      : PasswordParts(ctx), PasswordSheetModel(*store, reSignIn, credentials) {
    setCurrent(QStringLiteral("old-password"));
    setNext(QStringLiteral("n3w-password"));
  }
};

QCoro::Task<void> settle(int ms = 300) {
  auto settled = until([] { return false; }, ms);
  co_await std::move(settled);
}

}  // namespace

void registerAccountUserCentrePages(GalleryRegistry& registry) {
  auto devicesState = [](const char* name, bool untagged) {
    return GalleryState{.name = QString::fromLatin1(name),
                        .needs = Needs::signedIn,
                        .prepare = [untagged](ShotContext& c) -> QCoro::Task<void> {
                          QCoro::Task<void> loading =
                              devicesOf(c).load(c.fixture.panel(), untagged);
                          co_await std::move(loading);
                          QCoro::Task<void> settled = settle();
                          co_await std::move(settled);
                        }};
  };
  registry.add({
      .id = QStringLiteral("devices"),
      .url = devicesPageView(),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryDevices>(ctx);
      },
      .states = {devicesState("sessions", false), devicesState("untagged-warning", true)},
  });

  GalleryState days{.name = QStringLiteral("days"),
                    .needs = Needs::signedIn,
                    .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                      if (c.fixture.panel())
                        c.fixture.panel()->setTrafficLog(kDemoEmail, demoTrafficLog());
                      // Without the gallery's client the page's own container has no panel:
                      // it shows what it holds.
                      if (!c.fixture.ownClient()) co_return;
                      auto* page = static_cast<GalleryTraffic*>(c.model);
                      page->refresh();
                      auto shown = until([page] { return !page->loading(); });
                      co_await std::move(shown);
                      QCoro::Task<void> settled = settle(900);
                      co_await std::move(settled);
                    }};
  registry.add({
      .id = QStringLiteral("traffic-details"),
      .url = trafficDetailsPageView(),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryTraffic>(ctx);
      },
      .states = {days},
  });

  GalleryState open{.name = QStringLiteral("open"), .needs = Needs::signedIn};
  registry.add({
      .id = QStringLiteral("gift-card-sheet"),
      .url = giftCardSheetView(),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryGiftCard>(ctx);
      },
      .states = {open},
  });
  registry.add({
      .id = QStringLiteral("reminder-card"),
      .url = reminderCardView(),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryReminders>(ctx);
      },
      .states = {open},
  });
  registry.add({
      .id = QStringLiteral("password-sheet"),
      .url = passwordSheetView(),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<GalleryPassword>(ctx);
      },
      .states = {open},
  });
}

}  // namespace vusk::gallery
