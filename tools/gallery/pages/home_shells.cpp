// The home page through the active skin's home shell (run with --skin and --theme for each of
// the seven skins in both brightnesses): disconnected, connected on the demo subscription's
// Japanese node, in direct mode, and the My Plan card's states inside the shell: the account
// data still loading or failed after a partial sign-in, traffic running low, the plan ending
// soon and no plan. The states run on the gallery's own client; each puts back what it changed
// (the account record, the core-configuration patch, the shells' registration).

#include <QDateTime>
#include <memory>
#include <optional>
#include <string>

#include "pages/all.h"
#include "pages/home_fixture.h"
#include "panel/account_holders.h"
#include "panel_api/account/account_notifier.h"
#include "screens/home/shells/skin_home_shells.h"
#include "state/app_holders.h"
#include "ui_kit/skins/skin_components.h"
#include "ui_kit/theme/skin.h"

namespace vusk::gallery {

namespace {

constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;
const char* const kSkinIds[] = {"shield", "aurora", "brand", "classic", "ios", "orb", "plain"};

// The demo account's plan: "Vusk Pro" over `limitGiB` (0: no quota), `usedGiB` of it used,
// ending `days` from now (none for 0); planId 0 is no plan at all.
DomainSubscription demoPlan(Clock& clock, std::int64_t usedGiB, std::int64_t limitGiB, int days,
                            std::int64_t planId = 1) {
  DomainSubscription s;
  s.email = "demo@vusk.test";
  s.planId = planId;
  if (planId > 0) s.planName = "Vusk Pro";
  s.transferLimit = limitGiB * kGiB;
  s.uploadedBytes = usedGiB * kGiB / 4;
  s.downloadedBytes = usedGiB * kGiB - s.uploadedBytes;
  if (days != 0) s.expiredAt = clock.now().addDays(days);
  return s;
}

// The account the plan card reads for a plan state, on top of the signed-in session's.
panel_api::AccountState planAccount(const QString& state, Clock& clock, panel_api::AccountState a) {
  if (state == QLatin1String("plan-loading") || state == QLatin1String("plan-failed")) {
    // The sign-in stood but the user and subscription reads failed.
    a.user.reset();
    a.subscription.reset();
    a.errorMessage = panel_api::kPartialLogin;
    a.isLoading = state == QLatin1String("plan-loading");
    return a;
  }
  DomainUser user;
  user.email = "demo@vusk.test";
  user.transferLimit = 100 * kGiB;
  a.user = user;
  a.errorMessage.reset();
  a.isLoading = false;
  if (state == QLatin1String("plan-low-traffic"))
    a.subscription = demoPlan(clock, 93, 100, 24);
  else if (state == QLatin1String("plan-expiring"))
    a.subscription = demoPlan(clock, 38, 100, 2);
  else
    a.subscription = demoPlan(clock, 0, 0, 0, 0);
  return a;
}

// The shell's states all start disconnected with the hint dealt with, except the connected ones.
QCoro::Task<void> prepare(GalleryHome& h, const QString& state, Clock& clock) {
  if (state == QLatin1String("tun-working")) {
    co_await tunOnItsWay(h);
    co_return;
  }
  if (state == QLatin1String("connected") || state == QLatin1String("direct")) {
    co_await connected(h);
    if (state == QLatin1String("direct")) patch(h, [](ClashConfig& c) { c.mode = Mode::direct; });
    co_return;
  }
  co_await disconnected(h);
  hintDone(h);
  if (!state.startsWith(QLatin1String("plan-")) && state != QLatin1String("no-subscription"))
    co_return;
  state::Container& c = h.container();
  const panel_api::AccountHandle before = c.read(panel_api::accountProvider);
  const auto userBefore = c.read(board::domainUserProvider);
  const auto subscriptionBefore = c.read(board::domainSubscriptionProvider);
  h.undo([&c, before, userBefore, subscriptionBefore] {
    c.holder(panel_api::accountProvider).set(before);
    c.holder(board::domainUserProvider).set(userBefore);
    c.holder(board::domainSubscriptionProvider).set(subscriptionBefore);
  });
  if (state == QLatin1String("plan-loading") || state == QLatin1String("plan-failed") ||
      state == QLatin1String("no-subscription")) {
    // Nothing else tells of the plan: no records, and the profile without its usage line.
    c.holder(board::domainUserProvider).set(std::nullopt);
    c.holder(board::domainSubscriptionProvider).set(std::nullopt);
    const std::vector<Profile> profilesBefore = c.read(holders::configHolder).profiles;
    h.undo([&c, profilesBefore] {
      updateAppConfig(c, [&](const Config& now) {
        Config next = now;
        next.profiles = profilesBefore;
        return next;
      });
    });
    updateAppConfig(c, [](const Config& now) {
      Config next = now;
      for (Profile& p : next.profiles) p.subscriptionInfo.reset();
      return next;
    });
  }
  c.holder(panel_api::accountProvider)
      .set(panel_api::AccountHandle{before.notifier, planAccount(state, clock, before.state)});
}

// The shells are registered for the shot and taken out again when no one had them before.
class ShellHome : public QObject {
  Q_OBJECT
  Q_PROPERTY(QObject* page READ page CONSTANT)

 public:
  ShellHome(ShotContext& ctx, CompositionClient* client) {
    for (const char* id : kSkinIds)
      if (!ui::skinComponent(id, ui::SkinScreenPart::homeShell)) unregister_.emplace_back(id);
    screens::home::registerSkinHomeShells();
    home_ = client ? std::make_unique<GalleryHome>(ctx, *client, false)
                   : std::make_unique<GalleryHome>(ctx);
  }
  ~ShellHome() override {
    home_.reset();
    for (const std::string& id : unregister_)
      ui::registerSkinComponent(id, ui::SkinScreenPart::homeShell, QUrl());
  }
  QObject* page() const { return home_->page(); }
  GalleryHome& home() { return *home_; }

 private:
  std::vector<std::string> unregister_;
  std::unique_ptr<GalleryHome> home_;
};

}  // namespace

void registerHomeShellPages(GalleryRegistry& registry) {
  std::vector<GalleryState> states;
  for (const char* name : {"disconnected", "connected", "direct", "tun-working", "plan-loading",
                           "plan-failed", "plan-low-traffic", "plan-expiring", "no-subscription"}) {
    const QString state = QString::fromLatin1(name);
    const bool online = state == QLatin1String("connected") || state == QLatin1String("direct") ||
                        state == QLatin1String("tun-working");
    states.push_back({.name = state,
                      .needs = online ? Needs::connected : Needs::signedIn,
                      .prepare = [state](ShotContext& c) -> QCoro::Task<void> {
                        QCoro::Task<void> preparing =
                            prepare(static_cast<ShellHome*>(c.model)->home(), state, c.clock);
                        co_await std::move(preparing);
                      }});
  }
  registry.add({
      .id = QStringLiteral("home-shell"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/HomeScene.qml")),
      .factory = [](ShotContext& ctx) -> std::unique_ptr<QObject> {
        return std::make_unique<ShellHome>(ctx, ctx.fixture.ownClient());
      },
      .states = std::move(states),
      .modelProperty = QStringLiteral("screen"),
  });
}

}  // namespace vusk::gallery

#include "home_shells.moc"
