// The plain skin's connect bar look: fill and foreground by state, the label, the spinner and
// whether a tap does anything.

#include <gtest/gtest.h>

#include "screens/home/nav/plain_looks.h"
#include "support/test_language.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::screens::home {
namespace {

constexpr QRgb kAccent = 0xFF2563EB, kOnAccent = 0xFFFFFFFF, kDanger = 0xFFE5484D;

TEST(PlainControlsTest, TheConnectBarFollowsTheConnectState) {
  // The expected labels are English, so the language is fixed first and put back at the end for
  // later tests.
  test::useTestLanguage("en");
  struct Case {
    bool started, transitioning, disabled;
    bool connected;
    QRgb fill, foreground;
    const char* label;
    bool spinner, tappable;
  };
  const QRgb dangerFill = ui::withOpacity(kDanger, 0.1);
  // The connected look needs started without transitioning. During a transition the label follows
  // started, which already holds the target: true gives "Connecting…", false "Disconnecting…".
  // Spinner and tappable depend on disabled alone, so a bar in transition still takes taps.
  const std::vector<Case> cases = {
      {false, false, false, false, kAccent, kOnAccent, "Connect", false, true},
      {true, false, false, true, dangerFill, kDanger, "Disconnect", false, true},
      {true, true, false, false, kAccent, kOnAccent, "Connecting…", false, true},
      {false, true, false, false, kAccent, kOnAccent, "Disconnecting…", false, true},
      {true, true, true, false, kAccent, kOnAccent, "Connecting…", true, false},
      {false, false, true, false, kAccent, kOnAccent, "Connect", true, false},
  };
  for (const Case& c : cases) {
    const PlainConnectBarLook look =
        plainConnectBarLook(c.started, c.transitioning, c.disabled, kAccent, kOnAccent, kDanger);
    EXPECT_EQ(look.connected, c.connected) << c.label;
    EXPECT_EQ(look.fill, c.fill) << c.label;
    EXPECT_EQ(look.foreground, c.foreground) << c.label;
    // The ellipsis in two of the labels is not ASCII, so the bytes are decoded as UTF-8 before the
    // comparison.
    EXPECT_EQ(look.label, QString::fromUtf8(c.label));
    EXPECT_EQ(look.spinner, c.spinner) << c.label;
    EXPECT_EQ(look.tappable, c.tappable) << c.label;
  }
  test::resetTestLanguage();
}

}  // namespace
}  // namespace vusk::screens::home
