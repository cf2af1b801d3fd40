// The small tiles' rules without a scene (the swatch's foreground, spoken label and outline),
// the sign-in page's start in order and its rebuilds only while shown, the ticket page's one
// 700 ms animation controller on the virtual clock, and the close-with-false action.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/clock.h"
#include "foundation/gate.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "panel_api/account/account_store.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/controls/small_tiles.h"

namespace vusk::ui {
namespace {

using namespace std::chrono_literals;

TEST(SmallTiles, SwatchLook) {
  const QColor outline("#202020");
  struct Case {
    const char* what;
    QColor colour;
    bool selected;
    std::optional<QString> label;
    std::optional<QColor> foreground;
    QColor wantForeground;
    QString wantSpoken;
    double wantWidth;
    bool wantLabel;
    bool wantCheck;
  };
  const std::vector<Case> cases = {
      {"selected without label: check", QColor("#2563eb"), true, std::nullopt, std::nullopt,
       QColor("#FFFFFF"), "#2563EB", 3, false, true},
      {"a label wins over the check", QColor("#fde047"), true, QString("Aa"), std::nullopt,
       QColor("#1B2140"), "Aa", 3, true, false},
      {"not selected: nothing inside", QColor("#0a0b0c"), false, std::nullopt, std::nullopt,
       QColor("#FFFFFF"), "#0A0B0C", 1, false, false},
      {"a given foreground", QColor("#2563eb"), true, std::nullopt, QColor("#FF0000"),
       QColor("#FF0000"), "#2563EB", 3, false, true},
  };
  for (const Case& c : cases) {
    const SwatchLook look = swatchLook(c.colour, c.selected, c.label, c.foreground, outline);
    EXPECT_EQ(look.foreground.rgb(), c.wantForeground.rgb()) << c.what;
    EXPECT_EQ(look.spokenLabel, c.wantSpoken) << c.what;
    EXPECT_EQ(look.borderWidth, c.wantWidth) << c.what;
    EXPECT_EQ(look.showLabel, c.wantLabel) << c.what;
    EXPECT_EQ(look.showCheck, c.wantCheck) << c.what;
    EXPECT_NEAR(look.border.alphaF(), c.selected ? 1.0 : 0.12, 0.01) << c.what;
    EXPECT_EQ(look.border.rgb(), outline.rgb()) << c.what;
  }
  SmallTilesSingleton tiles;
  EXPECT_EQ(tiles.swatchLook(QColor("#2563eb"), false, QString(), QVariant(), outline)
                .value("spokenLabel"),
            "#2563EB");
  EXPECT_EQ(
      tiles.swatchLook(QColor("#2563eb"), false, QString(), QVariant(QColor("#00ff00")), outline)
          .value("foreground")
          .value<QColor>(),
      QColor("#00ff00"));
}

class SignInStart : public test::TempDirFixture {
 protected:
  void SetUp() override {
    SharedPreferences::forgetInstances();
    container.overrideValue<std::shared_ptr<panel_api::AccountStorage>>(
        panel_api::storageProvider, std::make_shared<panel_api::SharedPrefsStorage>(
                                        SharedPreferences::load(tempPath("prefs.json"))));
  }
  // The remote configuration's failure flag as a listener list.
  state::Subscription watch(std::function<void()> onChange) {
    listener = std::move(onChange);
    return state::Subscription([this] { listener = nullptr; });
  }
  void flagChanges() {
    if (listener) listener();
  }
  SignInPageStart::Steps steps() {
    SignInPageStart::Steps s;
    s.watchRemoteConfigFailed = [this](std::function<void()> f) {
      order.push_back("watch");
      return watch(std::move(f));
    };
    // The load outlives the callable (the start lets go of its steps when it returns): what it
    // uses after the wait comes in as its own arguments.
    s.loadRememberedCredentials = [this] { return loadCredentials(credentialsGate, order); };
    s.scheduleInitializationAfterFrame = [this] { order.push_back("schedule"); };
    s.isShown = [this] { return shown; };
    s.rebuild = [this] { ++rebuilds; };
    return s;
  }

  static QCoro::Task<void> loadCredentials(std::shared_ptr<Gate> gate,
                                           std::vector<std::string>& order) {
    order.push_back("load");
    co_await Gate::wait(gate);
    order.push_back("loaded");
  }

  state::Container container;
  std::function<void()> listener;
  std::vector<std::string> order;
  std::shared_ptr<Gate> credentialsGate = std::make_shared<Gate>();
  bool shown = true;
  int rebuilds = 0;
};

TEST_F(SignInStart, StepsRunInOrderWithoutWaitingAndRebuildOnlyWhileShown) {
  SignInPageStart start;
  start.start(container, steps());
  // The credentials are still loading: the start-up was scheduled without waiting for them.
  EXPECT_EQ(order, (std::vector<std::string>{"watch", "load", "schedule"}));
  ASSERT_TRUE(start.userStore());
  EXPECT_EQ(start.userStore(), container.read(panel_api::userStoreProvider)) << "kept";
  flagChanges();
  EXPECT_EQ(rebuilds, 1);
  shown = false;
  flagChanges();
  EXPECT_EQ(rebuilds, 1) << "not shown";
  shown = true;
  start.stop();
  flagChanges();
  EXPECT_EQ(rebuilds, 1) << "closed";
  EXPECT_FALSE(listener) << "the watch is released";
  credentialsGate->open();
  EXPECT_EQ(order.back(), "loaded");
}

TEST(TicketStart, OneControllerOf700MsOnThePagesTicker) {
  VirtualClock clock;
  FrameTicker frames(clock);
  TicketPageAnimation animation;
  animation.forward();
  EXPECT_FALSE(animation.created());
  animation.start(frames);
  ASSERT_TRUE(animation.created());
  EXPECT_EQ(animation.durationMs(), 700);
  animation.forward();
  EXPECT_TRUE(frames.wantsFrames());
  clock.advance(Millis(350));
  frames.frame();
  EXPECT_NEAR(animation.value(), 0.5, 1e-9);
  // A second start keeps the running controller.
  animation.start(frames);
  EXPECT_TRUE(animation.isAnimating());
  clock.advance(Millis(400));
  frames.frame();
  EXPECT_DOUBLE_EQ(animation.value(), 1.0);
  EXPECT_FALSE(animation.isAnimating());
  EXPECT_FALSE(frames.wantsFrames()) << "a finished animation asks for no frames";
}

TEST(CloseWithFalse, TheOpenerReadsFalse) {
  RootNavigatorState navigator;
  GlobalNavigator::instance().mount(&navigator);
  auto asking =
      showConfirmDialog(DialogText{QStringLiteral("Cancel the order?")}, QStringLiteral("Tip"));
  ASSERT_TRUE(navigator.open());
  SmallTilesSingleton().closeWithFalse(&navigator);
  EXPECT_FALSE(navigator.open());
  EXPECT_EQ(test::awaitTask(std::move(asking)), std::optional<bool>(false));
  // Nothing open: nothing happens.
  closeDialogWithFalse(navigator);
  GlobalNavigator::instance().unmount(&navigator);
}

}  // namespace
}  // namespace vusk::ui
