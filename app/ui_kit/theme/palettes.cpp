#include "ui_kit/theme/palettes.h"

#include <algorithm>
#include <optional>

#include "ui_kit/theme/colour_math.h"

namespace vusk::ui {

namespace {

long& buildCounter() {
  static long count = 0;
  return count;
}

QRgb baseOr(QRgb fallback) {
  return userBrandColor().value_or(buildTimeBrandColor().value_or(fallback));
}

// The cache key of "aurora" and "shield": the base colour and whether a brand colour exists.
struct BaseKey {
  QRgb base = 0;
  bool hasBrand = false;
  bool operator==(const BaseKey&) const = default;
};

// What the accent reads at on the palette's contrast surface: it is a text colour too (links,
// text buttons, tab labels), so a text's 4.5:1 with a small reserve for the glyphs' blended
// edges; that also leaves the on-accent ink (white on a darkened accent, the dark ink on a
// lightened one) 4.5:1 on the accent's fill.
constexpr double kAccentReads = 4.6;

// The accent of a palette that follows the brand colour: made readable against the palette's
// contrast surface, lightened in dark and darkened in light.
QRgb followedAccent(bool dark, QRgb against, double ratio = kAccentReads) {
  return dark ? lightenForContrast(defaultBrandColor(), ratio, against)
              : darkenForContrast(defaultBrandColor(), ratio, against);
}

// What a muted tone reads at on its surface: 4.5:1 and a reserve, as the glyphs' blended edge
// pixels of a small text read less than the colour itself.
constexpr double kMutedReads = 5.2;

// `ink` at the least alpha from `from` up to `to` that reads kMutedReads on `surface`.
QRgb toneReadingOn(QRgb ink, QRgb surface, int from, int to) {
  int alpha = from;
  while (alpha < to && contrastRatio(tintOver(ink, surface, alpha / 255.0), surface) < kMutedReads)
    ++alpha;
  return (ink & 0x00FFFFFFu) | QRgb(alpha) << 24;
}

QRgb whiteReadingOn(QRgb surface, int from, int to) {
  return toneReadingOn(kWhite, surface, from, to);
}

void fillCommon(SkinPalette& p, QRgb accent) {
  p.accent = accent;
  p.accentSecondary = accent;
  p.link = accent;
  p.focus = accent;
}

SkinPalette buildAurora(bool dark, QRgb base, bool hasBrand) {
  ++buildCounter();
  SkinPalette p;
  p.background = dark ? hslTint(base, 0.42, 0.075) : hslTint(base, 0.45, 0.955);
  p.backgroundAlt = p.background;
  p.surface = dark ? hslTint(base, 0.26, 0.125) : 0xFFFFFFFF;
  p.surfaceVariant = dark ? hslTint(base, 0.24, 0.17) : hslTint(base, 0.40, 0.93);
  p.border = dark ? 0x17FFFFFF : 0x14000000;
  p.borderStrong = dark ? 0x2EFFFFFF : 0x24000000;
  if (hasBrand) {
    fillCommon(p, followedAccent(dark, *p.surfaceVariant));
    p.onAccent = foregroundForAccent(*p.accent);
  } else {
    fillCommon(p, dark ? 0xFF34D3B5 : 0xFF07745F);
    p.onAccent = dark ? 0xFF04211C : 0xFFFFFFFF;
  }
  // In light the tones are text on the page and on their own 14 % tints (the plan card's
  // chips): deep enough for 4.5:1 there.
  p.success = dark ? 0xFF34D3B5 : 0xFF07745F;
  p.warning = dark ? 0xFFF0B45A : 0xFF805410;
  p.danger = dark ? 0xFFF2707A : 0xFFB42631;
  p.textPrimary = dark ? 0xF2FFFFFF : 0xE6111418;
  // The muted tones read 4.5:1 on the raised fields and tiles (surfaceVariant).
  p.textSecondary = dark ? whiteReadingOn(*p.surfaceVariant, 0x99, 0xE0)
                         : toneReadingOn(0xFF111418, *p.surfaceVariant, 0xAD, 0xE0);
  p.textTertiary = dark ? whiteReadingOn(*p.surfaceVariant, 0x61, 0xD8)
                        : toneReadingOn(0xFF111418, *p.surfaceVariant, 0x9E, 0xD8);
  p.radiusLarge = 24;
  p.radiusCard = 16;
  p.radiusSmall = 10;
  p.radiusMedium = 18;
  return p;
}

QRgb iosAccent(bool dark) {
  if (!hasBrandColor()) return dark ? 0xFF0A84FF : 0xFF007AFF;
  return followedAccent(dark, dark ? 0xFF2C2C2E : 0xFFF2F2F7);
}

SkinPalette buildIos(bool dark, QRgb accent) {
  ++buildCounter();
  SkinPalette p;
  p.background = dark ? 0xFF000000 : 0xFFF2F2F7;
  p.backgroundAlt = p.background;
  p.surface = dark ? 0xFF1C1C1E : 0xFFFFFFFF;
  p.surfaceVariant = dark ? 0xFF2C2C2E : 0xFFEEEEF0;
  p.border = dark ? 0xFF38383A : 0xFFC6C6C8;
  p.borderStrong = dark ? 0xFF48484A : 0xFFD1D1D6;
  fillCommon(p, accent);
  p.onAccent = hasBrandColor() ? foregroundForAccent(accent) : 0xFFFFFFFF;
  p.success = dark ? 0xFF30D158 : 0xFF248A3D;
  p.warning = dark ? 0xFFFF9F0A : 0xFFC93400;
  p.danger = dark ? 0xFFFF453A : 0xFFCE0B00;
  p.textPrimary = dark ? 0xFFFFFFFF : 0xFF000000;
  // The muted tones read 4.5:1 on the grouped rows and fields (surfaceVariant).
  p.textSecondary = dark ? whiteReadingOn(*p.surfaceVariant, 0x99, 0xE0) : 0xD93C3C43;
  p.textTertiary = dark ? whiteReadingOn(*p.surfaceVariant, 0x4D, 0xD8) : 0xC43C3C43;
  p.radiusLarge = 10;
  p.radiusCard = 10;
  p.radiusSmall = 6;
  p.radiusMedium = 12;
  p.divider = 0x00000000;
  return p;
}

QRgb plainAccent(bool dark) {
  if (!hasBrandColor()) return dark ? 0xFF4582E6 : 0xFF0052D9;
  // Plain draws its icons as font glyphs in the accent, on light grey and accent-tinted tiles:
  // in light the accent reads as text does there.
  return dark ? followedAccent(true, 0xFF2C2C2C) : followedAccent(false, 0xFFF3F3F3, 5);
}

SkinPalette buildPlain(bool dark, QRgb accent) {
  ++buildCounter();
  SkinPalette p;
  p.background = dark ? 0xFF181818 : 0xFFF3F3F3;
  p.backgroundAlt = p.background;
  p.surface = dark ? 0xFF242424 : 0xFFFFFFFF;
  p.surfaceVariant = dark ? 0xFF2C2C2C : 0xFFF3F3F3;
  p.border = dark ? 0xFF393939 : 0xFFE7E7E7;
  p.borderStrong = dark ? 0xFF4B4B4B : 0xFFDCDCDC;
  fillCommon(p, accent);
  p.onAccent = hasBrandColor() ? foregroundForAccent(accent) : 0xFFFFFFFF;
  p.success = dark ? 0xFF43AF8A : 0xFF2BA471;
  p.warning = dark ? 0xFFCF6E2D : 0xFFE37318;
  // The danger tone is text too (field errors, failed checks) on the grey fields and page, and
  // an icon on its own faint tint: it reads as the accent does.
  p.danger = dark ? lightenForContrast(0xFFC64751, kAccentReads, *p.surfaceVariant)
                  : darkenForContrast(0xFFC2332B, kAccentReads, *p.surfaceVariant);
  p.textPrimary = dark ? 0xE6FFFFFF : 0xE6000000;
  // The muted tones read 4.5:1 on the grey fields and page (surfaceVariant).
  p.textSecondary = dark ? whiteReadingOn(*p.surfaceVariant, 0x8C, 0xE0)
                         : toneReadingOn(0xFF000000, *p.surfaceVariant, 0xA3, 0xE0);
  p.textTertiary = dark ? whiteReadingOn(*p.surfaceVariant, 0x59, 0xD8)
                        : toneReadingOn(0xFF000000, *p.surfaceVariant, 0x92, 0xD8);
  p.radiusLarge = 12;
  p.radiusCard = 6;
  p.radiusSmall = 3;
  p.radiusMedium = 6;
  return p;
}

// How light the shield accent goes at most: still a tint of the brand hue.
constexpr double kLightestAccent = 0.90;

SkinPalette buildShield(QRgb base) {
  ++buildCounter();
  SkinPalette p;
  p.background = hslTint(base, 0.30, 0.14);
  p.backgroundAlt = hslTint(base, 0.42, 0.36);
  p.surface = hslTint(base, 0.32, 0.22);
  p.surfaceVariant = hslTint(base, 0.32, 0.28);
  p.border = 0x1AFFFFFF;
  p.borderStrong = 0x33FFFFFF;
  // The raised fields and tiles, and the backdrop's light end (backgroundAlt) under the
  // translucent tiles: whichever is lighter is where a text reads least (a light hue's tints
  // are brighter).
  const QRgb lightEnd = std::max({*p.surfaceVariant, *p.backgroundAlt}, [](QRgb a, QRgb b) {
    return relativeLuminance(a) < relativeLuminance(b);
  });
  Hsl light = toHsl(base);
  light.saturation = std::min(light.saturation, 0.55);
  light.lightness = 0.81;
  // The accent is a text colour too (links, text buttons, discounts, delays): a small text's
  // 4.5:1 and its reserve on the light end, the tiles' faint white included. A light hue's
  // light end cannot give that: there it stops short of white, to keep its hue.
  Hsl accent =
      toHsl(lightenForContrast(fromHsl(light), kAccentReads, tintOver(kWhite, lightEnd, 0.06)));
  if (accent.lightness > kLightestAccent) {
    accent = light;
    accent.lightness = kLightestAccent;
  }
  fillCommon(p, fromHsl(accent));
  p.onAccent = foregroundForAccent(*p.accent);
  p.success = p.accent;
  p.warning = 0xFFF0B45A;
  // Light enough to read as text (field errors, failed rules) on the backdrop's light end.
  p.danger = 0xFFFFA3AA;
  p.textPrimary = 0xF2FFFFFF;
  // Both stay fainter than the primary text (a very light hue's tints cannot reach the ratio).
  p.textSecondary = whiteReadingOn(tintOver(kWhite, lightEnd, 0.10), 0xB8, 0xE0);
  p.textTertiary = whiteReadingOn(tintOver(kWhite, lightEnd, 0.06), 0x6B, 0xD8);
  p.radiusLarge = 20;
  p.radiusCard = 14;
  p.radiusSmall = 10;
  p.radiusMedium = 16;
  return p;
}

// The last palette of "ios" or "plain" with the accent and brightness it was built for.
struct LastBuilt {
  std::optional<SkinPalette> palette;
  QRgb accent = 0;
  bool dark = false;
};

const SkinPalette& lastOrBuild(LastBuilt& entry, bool dark, QRgb accent,
                               SkinPalette (*build)(bool, QRgb)) {
  if (!entry.palette || entry.accent != accent || entry.dark != dark) {
    entry.palette = build(dark, accent);
    entry.accent = accent;
    entry.dark = dark;
  }
  return *entry.palette;
}

}  // namespace

QRgb auroraBaseColor() { return baseOr(0xFF34D3B5); }
QRgb shieldBaseColor() { return baseOr(0xFF3FA37C); }

const SkinPalette& auroraPalette(bool dark) {
  static std::optional<BaseKey> key;
  static std::optional<SkinPalette> light, darkForm;
  const BaseKey now{auroraBaseColor(), hasBrandColor()};
  if (key != now) {
    key = now;
    light.reset();
    darkForm.reset();
  }
  std::optional<SkinPalette>& slot = dark ? darkForm : light;
  if (!slot) slot = buildAurora(dark, now.base, now.hasBrand);
  return *slot;
}

const SkinPalette& iosPalette(bool dark) {
  static LastBuilt entry;
  return lastOrBuild(entry, dark, iosAccent(dark), buildIos);
}

const SkinPalette& plainPalette(bool dark) {
  static LastBuilt entry;
  return lastOrBuild(entry, dark, plainAccent(dark), buildPlain);
}

const SkinPalette& shieldPalette(bool) {
  static std::optional<BaseKey> key;
  static std::optional<SkinPalette> palette;
  const BaseKey now{shieldBaseColor(), hasBrandColor()};
  if (!palette || key != now) {
    palette = buildShield(now.base);
    key = now;
  }
  return *palette;
}

long paletteBuildCount() { return buildCounter(); }

}  // namespace vusk::ui
