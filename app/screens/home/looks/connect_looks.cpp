#include "screens/home/looks/connect_looks.h"

#include <algorithm>

#include "ui_kit/theme/colour_blend.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::screens::home {

using ui::lerpColor;

namespace {
constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kWhite = 0xFFFFFFFF;
}  // namespace

Msg connectLabelMessage(bool isTransitioning, bool isStarted) {
  if (!isTransitioning)
    return isStarted ? Msg{"uiDisconnect", "Disconnect"} : Msg{"uiConnect", "Connect"};
  return isStarted ? Msg{"connectingState", "Connecting…"}
                   : Msg{"disconnectingState", "Disconnecting…"};
}

QString connectLabel(const LookState& s) {
  return connectLabelMessage(s.isTransitioning, s.isStarted).text();
}

bool lockRingBreathes(const LookState& s) { return s.isStarted; }
bool gradientPowerBreathes(const LookState& s) { return startedAndSettled(s); }
bool orbRipples(const LookState& s) { return startedAndSettled(s) && !s.isDisabled; }
bool orbBusy(const LookState& s) { return s.isDisabled || s.isTransitioning; }
bool glowingPulses(const LookState& s) { return s.isStarted; }

LockRingColours lockRingColours(bool started, bool dark, const SkinColours& p) {
  LockRingColours c;
  if (started) {
    c.ringStart = lerpColor(p.accent, kWhite, 0.1);
    c.ringEnd = lerpColor(p.accent, kBlack, 0.35);
  } else if (!dark) {
    c.ringStart = lerpColor(p.surfaceVariant, kBlack, 0.06);
    c.ringEnd = lerpColor(p.surfaceVariant, kBlack, 0.16);
  } else {
    c.ringStart = lerpColor(p.surfaceVariant, kWhite, 0.12);
    c.ringEnd = p.surface;
  }
  c.ringShadow = ui::withOpacity(kBlack, dark ? 0.55 : 0.14);
  c.faceStart = lerpColor(p.background, p.surface, 0.6);
  c.faceEnd = dark ? lerpColor(p.background, kBlack, 0.25) : p.surface;
  c.faceBorder = ui::withOpacity(kBlack, dark ? 0.6 : 0.06);
  c.content = started ? p.accent : p.textPrimary;
  return c;
}

GradientPowerColours gradientPowerColours(const LookState& s, bool dark, QRgb brand,
                                          QRgb brandAccent) {
  GradientPowerColours c;
  c.teal = startedAndSettled(s);
  c.c1 = c.teal ? kConnectedTeal : brand;
  c.c2 = c.teal ? kConnectedCyan : brandAccent;
  c.content = ui::foregroundForAccent(c.c1);
  const QRgb page = dark ? 0xFF1C2347 : 0xFFEAF1FF;
  c.coreBorder = ui::contrastRatio(c.c1, page) < 1.5;
  c.coreBorderColour = dark ? ui::withOpacity(kWhite, 0.45) : ui::withOpacity(0xFF1B2140, 0.45);
  return c;
}

OrbColours orbColours(bool started, QRgb accent) {
  OrbColours c;
  c.tint = started ? accent : lerpColor(kWhite, accent, 0.45);
  ui::Hsl hsl = ui::toHsl(c.tint);
  hsl.saturation = std::max(hsl.saturation, 0.55);
  hsl.alpha = 1;
  hsl.lightness = 0.6;
  c.light = ui::fromHsl(hsl);
  hsl.lightness = 0.36;
  c.deep = ui::fromHsl(hsl);
  return c;
}

}  // namespace vusk::screens::home
