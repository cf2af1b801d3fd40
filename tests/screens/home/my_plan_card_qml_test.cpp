// The My Plan card as QML: every card loads offscreen without a warning under the stock look
// and the two skins that draw their own card, light and dark, and follows its model as the
// account changes; the traffic bar's fill is the share left, red from 90 % used; the load
// failure's retry waits with a spinner; a suspended account has no button; the load failure's
// title and retry read on the card as each skin lays it on its home in the dark.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "screens/home/page/home_qml_types.h"
#include "screens/home/plan/my_plan_card.h"
#include "subscription/subscription_guard_service.h"
#include "support/qml_load.h"
#include "support/qml_scene.h"
#include "support/qml_warnings.h"
#include "support/test_language.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

#include "support/kit_plugin_import.h"

namespace vusk::screens::home {
namespace {

using panel_api::AccountState;

constexpr std::int64_t kMiB = 1024 * 1024;
// The clock and the plans' end dates both start from this fixed instant, so the days left do not
// depend on when the test runs.
const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1767225600000, Qt::UTC);

// The guard service needs an importer to be built. This one imports nothing and reports failure.
struct NoImports final : SubscriptionImporter {
  QCoro::Task<bool> importSubscription(QString, bool) override { co_return false; }
};

// `days` counts from `kNow`: negative is already past, and 0 leaves the end date unset. A `limit`
// of 0 means no quota, and all usage goes in as downloaded bytes.
DomainSubscription plan(std::int64_t used, std::int64_t limit, int days, std::int64_t id = 1) {
  DomainSubscription s;
  s.planId = id;
  s.planName = "Pro";
  s.transferLimit = limit;
  s.downloadedBytes = used;
  if (days != 0) s.expiredAt = kNow.addDays(days);
  return s;
}

// One account state per card the gallery shows too.
struct Named {
  const char* name;
  AccountState state;
};
// The tests pick states by position, so the order is part of the contract: 1 failed, 2 loading, 3
// normal, 4 low, 5 expiring, 6 unlimited, 8 expired, 10 banned. Add new states at the end, or the
// numbers in the tests below shift.
std::vector<Named> accounts() {
  AccountState none;
  AccountState failed;
  failed.isAuthenticated = true;
  failed.errorMessage = panel_api::kPartialLogin;
  // Copied after the error is set, so this state is a retry in progress: signed in, the old error
  // still there, and loading.
  AccountState loading = failed;
  loading.isLoading = true;
  auto with = [](DomainSubscription s, bool banned = false) {
    AccountState a;
    a.isAuthenticated = true;
    a.subscription = std::move(s);
    DomainUser u;
    u.banned = banned;
    a.user = u;
    return a;
  };
  return {{"none", none},
          {"failed", failed},
          {"loading", loading},
          {"normal", with(plan(200 * kMiB, 500 * kMiB, 20))},
          {"low", with(plan(460 * kMiB, 500 * kMiB, 20))},
          {"expiring", with(plan(10 * kMiB, 500 * kMiB, 2))},
          {"unlimited", with(plan(10 * kMiB, 0, 20))},
          {"exhausted", with(plan(500 * kMiB, 500 * kMiB, 20))},
          {"expired", with(plan(10 * kMiB, 500 * kMiB, -3))},
          {"noSubscription", with(plan(0, 0, 0, 0))},
          {"banned", with(plan(0, 500 * kMiB, 20), true)}};
}

// Member order matters here. The guard is built from the clock and the importer, so those come
// first, and `loaded` comes last so that the card goes before the window, engine and container.
class MyPlanCardQml : public ::testing::Test {
 protected:
  void SetUp() override {
    test::useTestLanguage("en");
    useHomeQmlTypes();
    // Plain values stand in for the account sources. Only the first of the three changes later,
    // through `publish`.
    container.overrideValue(panel_api::accountProvider, panel_api::AccountHandle{});
    container.overrideValue(board::domainUserProvider, std::optional<DomainUser>());
    container.overrideValue(board::domainSubscriptionProvider, std::optional<DomainSubscription>());
    ui::clearSkinComponents();
    registerSkinPlanCards();
    // Watching starts before a card is loaded, so warnings raised during the load are collected
    // too.
    warnings.watch(engine);
  }
  void TearDown() override {
    // The card goes first, with its deferred deletions, so that putting back the skin and theme
    // below does not restyle a live card.
    loaded.object.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ui::setBuildTimeSkinId(ui::kBuildTimeSkinId);
    ui::setDarkActive(true);
    ui::ThemeSingleton::refreshAll();
    ui::clearSkinComponents();
    test::resetTestLanguage();
  }
  // The skin id and brightness are both set before the one refresh, so the card never sees a new
  // skin with the old brightness. The settle gives the card time to follow.
  void skin(const char* id, bool dark) {
    ui::setBuildTimeSkinId(id);
    ui::setDarkActive(dark);
    ui::ThemeSingleton::refreshAll();
    test::settle(10);
  }
  // Sets the state with a null in the handle's first place, then lets the card catch up. A change
  // of state can swap the card's content, so look items up again afterwards unless the same layout
  // stays.
  void publish(const AccountState& s) {
    container.holder(panel_api::accountProvider).set(panel_api::AccountHandle{nullptr, s});
    test::settle(10);
  }
  // The card gets a bare pointer, so the caller's model must stay alive while the card is in use.
  // The fixture keeps one card, and a second call replaces it. Only the width is set, which leaves
  // the height to the content.
  QQuickItem* show(MyPlanCardModel& model) {
    loaded =
        test::loadQml(engine, QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/MyPlanCard.qml")),
                      {{"model", QVariant::fromValue<QObject*>(&model)}});
    EXPECT_TRUE(loaded.problems.isEmpty()) << loaded.problems.join('\n').toStdString();
    auto* item = qobject_cast<QQuickItem*>(loaded.object.get());
    if (!item) return nullptr;
    item->setParentItem(window.contentItem());
    item->setWidth(340);
    window.resize(360, 320);
    window.show();
    test::settle(30);
    return item;
  }
  // Gives null when no item has the name, which some tests use to show that a card is absent.
  // Assert the result first wherever the item may be missing.
  QQuickItem* find(QQuickItem* root, const char* name) {
    return test::visualChild(root, QString::fromLatin1(name));
  }

  test::QmlWarningCollector warnings;
  VirtualClock clock{kNow};
  NoImports imports;
  SubscriptionGuardService guard{clock, imports};
  state::Container container;
  QQmlEngine engine;
  QQuickWindow window;
  test::QmlLoadResult loaded;
};

// One live card goes through 4 skins, 2 brightnesses and 11 states, 88 combinations, so the
// switches between them are tested as well as the states. The height check catches a card that
// came up empty without a warning.
TEST_F(MyPlanCardQml, EveryCardLoadsCleanUnderEachLookLightAndDark) {
  MyPlanCardModel model(container, clock, guard);
  QQuickItem* card = show(model);
  ASSERT_TRUE(card);
  for (const char* id : {"classic", "aurora", "shield", "ios"}) {
    for (bool dark : {false, true}) {
      skin(id, dark);
      for (const Named& a : accounts()) {
        publish(a.state);
        EXPECT_GT(card->implicitHeight(), 40) << id << " " << dark << " " << a.name;
      }
    }
  }
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(MyPlanCardQml, TheStockBarIsTheShareLeftAndTurnsRedFromNinetyPercent) {
  skin("classic", false);
  MyPlanCardModel model(container, clock, guard);
  QQuickItem* card = show(model);
  ASSERT_TRUE(card);
  publish(accounts()[3].state);  // 200 of 500 MiB used
  QQuickItem* bar = find(card, "myPlanQuotaBar");
  ASSERT_TRUE(bar);
  QQuickItem* fill = find(bar, "quotaBarFill");
  ASSERT_TRUE(fill);
  // 300 of 500 MiB are left, so the fill is 0.6 of the bar, within half a pixel.
  EXPECT_NEAR(fill->width(), bar->width() * 0.6, 0.5);
  const QColor normal = fill->property("color").value<QColor>();
  EXPECT_FALSE(find(card, "planWarningBanner")->isVisible());
  EXPECT_EQ(find(card, "myPlanRemaining")->property("text").toString(), QStringLiteral("300 MB"));

  publish(accounts()[4].state);  // 92 % used
  // 460 of 500 MiB used leaves 40, a share of 0.08. The 40.0 keeps the division from being done in
  // integers, which would give 0. `fill` is still the item found above, so this also shows the bar
  // changing in place.
  EXPECT_NEAR(fill->width(), bar->width() * (40.0 / 500), 0.5);
  EXPECT_EQ(fill->property("color").value<QColor>(), QColor("#E53935"));
  EXPECT_NE(normal, QColor("#E53935"));
  QQuickItem* banner = find(card, "planWarningBanner");
  ASSERT_TRUE(banner);
  EXPECT_TRUE(banner->isVisible());
  EXPECT_EQ(find(card, "planWarningText")->property("text").toString(),
            QStringLiteral("Traffic is almost used up, please renew soon"));

  publish(accounts()[6].state);  // no quota
  EXPECT_NEAR(fill->width(), bar->width(), 0.5) << "full without a quota";
  EXPECT_EQ(find(card, "myPlanRemaining")->property("text").toString(),
            QStringLiteral("Unlimited"));

  // Past its end with no status judged (signed out): the plan itself, its date marked expired in
  // red, no strip and a red renew button.
  AccountState ended;
  // The same plan as the "expired" account, but with no user and not signed in. That difference is
  // why the plan's own layout shows here and not the status card with its button.
  ended.subscription = plan(10 * kMiB, 500 * kMiB, -3);
  publish(ended);
  QQuickItem* expiry = find(card, "myPlanExpiry");
  ASSERT_TRUE(expiry);
  EXPECT_TRUE(expiry->property("text").toString().startsWith(QStringLiteral("Expired · ")));
  EXPECT_EQ(expiry->property("color").value<QColor>(), QColor("#E53935"));
  EXPECT_EQ(find(card, "myPlanRenew")->property("color").value<QColor>(), QColor("#E53935"));
  EXPECT_FALSE(find(card, "planWarningBanner")->isVisible());
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(MyPlanCardQml, TheRetryWaitsWithASpinnerAndASuspendedAccountHasNoButton) {
  skin("classic", false);
  MyPlanCardModel model(container, clock, guard);
  QQuickItem* card = show(model);
  ASSERT_TRUE(card);
  publish(accounts()[2].state);  // loading after a partial sign-in
  QQuickItem* retry = find(card, "accountDataRetry");
  ASSERT_TRUE(retry);
  EXPECT_TRUE(retry->isVisible());
  EXPECT_FALSE(retry->isEnabled());
  EXPECT_TRUE(find(card, "accountDataRetrySpinner")->isVisible());
  publish(accounts()[1].state);
  // Looked up again because the card may have rebuilt its content for the new state.
  retry = find(card, "accountDataRetry");
  EXPECT_TRUE(retry->isEnabled());
  EXPECT_FALSE(find(card, "accountDataRetrySpinner")->isVisible());

  // This plan is unused and has 20 days left, so only the ban can bring up the status card.
  publish(accounts()[10].state);  // banned
  ASSERT_TRUE(find(card, "myPlanStatusTitle"));
  EXPECT_EQ(find(card, "myPlanStatusTitle")->property("text").toString(),
            QStringLiteral("Account suspended"));
  EXPECT_FALSE(find(card, "myPlanStatusAction")->isVisible());
  publish(accounts()[8].state);  // expired: the button and the expiry row
  EXPECT_TRUE(find(card, "myPlanStatusAction")->isVisible());
  EXPECT_TRUE(find(card, "myPlanStatusExpiry")->isVisible());
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(MyPlanCardQml, TheLoadFailureReadsOnEachSkinsDarkHome) {
  MyPlanCardModel model(container, clock, guard);
  QQuickItem* card = show(model);
  ASSERT_TRUE(card);
  publish(accounts()[1].state);  // the account data failed to load
  // Plain's dark home is its light accent: a faint white card there left the white title at
  // 2.8:1 and the accent retry at 1.1:1.
  for (const ui::Skin* s : ui::builtInSkins()) {
    // A copy of the id, since `skin` takes a C string.
    const std::string id(s->id);
    skin(id.c_str(), true);
    // Found anew for each skin, because a skin change can replace the card.
    QQuickItem* surface = find(card, "myPlanInfoSurface");
    QQuickItem* title = find(card, "myPlanInfoTitle");
    QQuickItem* retry = find(card, "accountDataRetry");
    ASSERT_TRUE(surface && title && retry) << id;
    // Colours are flattened from the bottom up: the card's fill over the home's background, then
    // the text over that result. Comparing the raw colours would ignore their transparency and
    // give a wrong ratio. The background is that of the skin just set.
    const QRgb ground = ui::skinHomeBackground(true);
    const QRgb fill = ui::opaqueOver(surface->property("color").value<QColor>().rgba(), ground);
    // The retry's text is looked for by type exactly two levels below the button. If the button's
    // layout gets deeper, the assertion below fails and this walk has to follow.
    QQuickItem* retryText = nullptr;
    for (QQuickItem* row : retry->childItems())
      for (QQuickItem* child : row->childItems())
        if (child->inherits("QQuickText")) retryText = child;
    ASSERT_TRUE(retryText) << id;
    // 4.5:1 is the usual minimum contrast for normal-sized text.
    for (QQuickItem* text : {title, retryText}) {
      const QRgb ink = ui::opaqueOver(text->property("color").value<QColor>().rgba(), fill);
      EXPECT_GE(ui::contrastRatio(ink, fill), 4.5)
          << id << " " << text->property("text").toString().toStdString();
    }
  }
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

TEST_F(MyPlanCardQml, TheShieldAndAuroraSkinsDrawTheirOwnCard) {
  MyPlanCardModel model(container, clock, guard);
  skin("shield", true);
  QQuickItem* card = show(model);
  ASSERT_TRUE(card);
  publish(accounts()[5].state);  // expiring in 2 days
  ASSERT_TRUE(find(card, "shieldPlanCard"));
  EXPECT_FALSE(find(card, "myPlanStockSurface"));
  // 10 of 500 MiB are used, so the summary opens with the 490 left. Only the start is compared;
  // what follows the separator is not pinned.
  const QString summary = find(card, "shieldPlanSummary")->property("text").toString();
  EXPECT_TRUE(summary.startsWith(QStringLiteral("490 MB / 500 MB   ·   ")))
      << summary.toStdString();
  EXPECT_TRUE(find(card, "planWarningBanner")->isVisible());
  EXPECT_TRUE(find(card, "shieldPlanBar")->isVisible());
  publish(accounts()[6].state);
  // The bar still exists in the tree without a quota and is merely hidden, so this asks for
  // visibility and not for null.
  EXPECT_FALSE(find(card, "shieldPlanBar")->isVisible()) << "no bar without a quota";

  skin("aurora", false);
  publish(accounts()[3].state);
  ASSERT_TRUE(find(card, "auroraPlanCard"));
  EXPECT_EQ(find(card, "auroraPlanTitle")->property("text").toString(), QStringLiteral("Pro"));
  // Nothing is published after this switch: the skin change alone must bring the stock card back
  // for the account already shown.
  skin("plain", false);
  EXPECT_TRUE(find(card, "myPlanStockSurface")) << "the other skins use the stock card";
  EXPECT_TRUE(warnings.seen().isEmpty()) << warnings.seen().join('\n').toStdString();
}

}  // namespace
}  // namespace vusk::screens::home
