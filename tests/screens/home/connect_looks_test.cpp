// The connect looks' values without a scene: the label table in two languages, when each
// look's decorations move, and the colours the looks compute.

#include <gtest/gtest.h>

#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "l10n/catalogue_message_source.h"
#include "l10n/message_lookup.h"
#include "screens/home/looks/connect_looks.h"
#include "ui_kit/theme/colour_math.h"
#include "support/test_language.h"

namespace vusk::screens::home {
namespace {

// Calls the look functions directly with flag values and colours and compares their results with
// tables, so no QML engine or window is involved. The label test switches the process-wide test
// language to Japanese, which is why the fixture resets the language both before and after each
// test. LookState lists started, transitioning, disabled in that order, and the tables of states
// and the calls depend on it.
class ConnectLooks : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    test::resetTestLanguage();
  }
  static void use(const char* tag) {
    test::useTestLanguage(tag);
  }
};

TEST_F(ConnectLooks, TheLabelTable) {
  // Here `transitioning` comes first, as in the arguments of connectLabelMessage, while LookState
  // starts with `started`. The row {true, false} is therefore LookState {false, true, …}, and
  // swapping the two would exchange "Connect…" and "Disconnect…" wordings.
  struct Row {
    bool transitioning;
    bool started;
    const char* key;
    const char* en;
    const char* ja;
  };
  const Row rows[] = {
      {false, false, "uiConnect", "Connect", "接続"},
      {false, true, "uiDisconnect", "Disconnect", "切断"},
      {true, true, "connectingState", "Connecting…", "接続中…"},
      {true, false, "disconnectingState", "Disconnecting…", "切断中…"},
  };
  for (const Row& r : rows) {
    // The keys are C strings, so they are compared by their characters and not by their pointers.
    EXPECT_STREQ(connectLabelMessage(r.transitioning, r.started).key, r.key);
    // Disabled or not, the label follows the two flags alone.
    for (bool disabled : {false, true})
      EXPECT_EQ(connectLabel({r.started, r.transitioning, disabled}), QString::fromUtf8(r.en));
  }
  // The English pass has to come first, as it relies on the language that SetUp() put back.
  use("ja");
  for (const Row& r : rows)
    EXPECT_EQ(connectLabel({r.started, r.transitioning, false}), QString::fromUtf8(r.ja)) << r.key;
}

TEST_F(ConnectLooks, DecorationsMoveOnlyInTheirStates) {
  struct Row {
    LookState s;
    // lockRing and pulse follow `started` alone, and gradient also needs no transition. busy is
    // set by a transition or by disabled, and ripples need a started look that is not busy. So
    // {true, false, true} is busy and without ripples while the other three go on.
    bool lockRing, gradient, ripples, busy, pulse;
  };
  const Row rows[] = {
      // started, transitioning, disabled
      {{false, false, false}, false, false, false, false, false},
      {{true, false, false}, true, true, true, false, true},
      {{true, true, false}, true, false, false, true, true},
      {{false, true, false}, false, false, false, true, false},
      {{true, false, true}, true, true, false, true, true},
      {{false, false, true}, false, false, false, true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.s.isStarted << r.s.isTransitioning << r.s.isDisabled);
    EXPECT_EQ(lockRingBreathes(r.s), r.lockRing);
    EXPECT_EQ(gradientPowerBreathes(r.s), r.gradient);
    EXPECT_EQ(orbRipples(r.s), r.ripples);
    EXPECT_EQ(orbBusy(r.s), r.busy);
    EXPECT_EQ(glowingPulses(r.s), r.pulse);
  }
}

TEST_F(ConnectLooks, GradientPowerTurnsTealOnlyWhenStartedAndSettled) {
  const QRgb brand = 0xFF2563EB, second = 0xFF1E3A8A;
  struct Row {
    LookState s;
    bool teal;
  };
  const Row rows[] = {{{true, false, false}, true},
                      {{true, true, false}, false},  // "Connecting…" keeps the brand colours
                      {{false, false, false}, false},
                      {{false, true, false}, false},
                      {{true, false, true}, true}};
  for (const Row& r : rows) {
    const GradientPowerColours c = gradientPowerColours(r.s, false, brand, second);
    EXPECT_EQ(c.teal, r.teal);
    // Both gradient colours must switch together; a mix of teal and brand fails one of these two
    // checks.
    EXPECT_EQ(c.c1, r.teal ? kConnectedTeal : brand);
    EXPECT_EQ(c.c2, r.teal ? kConnectedCyan : second);
    // The content colour is worked out from the colour really used, so it changes along with teal.
    EXPECT_EQ(c.content, ui::foregroundForAccent(c.c1));
  }
  // A brand colour that all but vanishes on the page gets the thin border.
  const GradientPowerColours pale = gradientPowerColours({}, false, 0xFFE6EEFF, second);
  EXPECT_TRUE(pale.coreBorder);
  // The top byte is the alpha: 0x73 is 115 of 255, about 45 percent. The light page gets a dark
  // line and the dark page below a white one of the same strength.
  EXPECT_EQ(pale.coreBorderColour, 0x731B2140u);
  EXPECT_FALSE(gradientPowerColours({}, false, brand, second).coreBorder);
  const GradientPowerColours night = gradientPowerColours({}, true, 0xFF1A2150, second);
  EXPECT_TRUE(night.coreBorder);
  EXPECT_EQ(night.coreBorderColour, 0x73FFFFFFu);
}

TEST_F(ConnectLooks, TheOrbsShadesKeepTheHueWithEnoughSaturation) {
  const QRgb accent = 0xFF29C9F2;
  const OrbColours on = orbColours(true, accent);
  EXPECT_EQ(on.tint, accent);
  // The shades come back from 8-bit channels, so converting them to HSL again carries a small
  // rounding error; hence the tolerances here and on the hue.
  EXPECT_NEAR(ui::toHsl(on.light).lightness, 0.6, 0.01);
  EXPECT_NEAR(ui::toHsl(on.deep).lightness, 0.36, 0.01);
  EXPECT_NEAR(ui::toHsl(on.light).hue, ui::toHsl(accent).hue, 1.5);
  const OrbColours off = orbColours(false, accent);
  EXPECT_NE(off.tint, accent);  // the accent washed towards white
  // The accent's red is 0x29, or 41, its lowest channel, so any step towards white must raise it.
  EXPECT_GT(qRed(off.tint), qRed(accent));
  // A grey accent is given saturation 0.55.
  EXPECT_NEAR(ui::toHsl(orbColours(true, 0xFF808080).light).saturation, 0.55, 0.01);
}

TEST_F(ConnectLooks, TheLockRingTakesTheAccentWhenStartedAndTheSurfaceWhenNot) {
  // The five colours all differ, so a check against one role cannot pass because the function
  // picked another.
  const SkinColours p{0xFF0B1020, 0xFF182238, 0xFF223052, 0xFF29C9F2, 0xFFF3F6FC};
  const LockRingColours on = lockRingColours(true, true, p);
  EXPECT_EQ(on.content, p.accent);
  EXPECT_GT(qBlue(on.ringStart), qBlue(on.ringEnd));
  const LockRingColours offDark = lockRingColours(false, true, p);
  EXPECT_EQ(offDark.content, p.textPrimary);
  // The surface colour ends the ring in the dark theme but the face in the light one, as the
  // matching check on offLight shows.
  EXPECT_EQ(offDark.ringEnd, p.surface);
  // 140 of 255 is about 55 percent, against 36, about 14 percent, on the light page.
  EXPECT_EQ(qAlpha(offDark.ringShadow), 140);
  const LockRingColours offLight = lockRingColours(false, false, p);
  EXPECT_EQ(offLight.faceEnd, p.surface);
  EXPECT_EQ(qAlpha(offLight.ringShadow), 36);
  EXPECT_LT(qRed(offLight.ringEnd), qRed(offLight.ringStart));
}

}  // namespace
}  // namespace vusk::screens::home
