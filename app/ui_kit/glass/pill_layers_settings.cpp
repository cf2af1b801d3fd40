#include "ui_kit/glass/pill_layers_settings.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui_kit/theme/colour_blend.h"

namespace vusk::ui {

namespace {

double clamp01(double t) { return std::clamp(t, 0.0, 1.0); }

// sRGB ↔ CIE L*a*b* under D65.
constexpr double kXn = 0.95047, kYn = 1.0, kZn = 1.08883;

double toLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double fromLinear(double c) {
  return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055;
}
double labF(double t) {
  constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}
double labFInverse(double f) {
  constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
  const double cube = f * f * f;
  return cube > e ? cube : (116 * f - 16) / k;
}

struct Lab {
  double l, a, b;
};

Lab toLab(QRgb c) {
  const double r = toLinear(qRed(c) / 255.0), g = toLinear(qGreen(c) / 255.0),
               b = toLinear(qBlue(c) / 255.0);
  const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
  const double fx = labF(x / kXn), fy = labF(y / kYn), fz = labF(z / kZn);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Linear sRGB of a Lab colour; unclamped, so the caller can tell whether it fits.
std::array<double, 3> linearOf(const Lab& lab) {
  const double fy = (lab.l + 16) / 116;
  const double fx = fy + lab.a / 500, fz = fy - lab.b / 200;
  const double x = labFInverse(fx) * kXn, y = labFInverse(fy) * kYn, z = labFInverse(fz) * kZn;
  return {3.2404542 * x - 1.5371385 * y - 0.4985314 * z,
          -0.9692660 * x + 1.8760108 * y + 0.0415560 * z,
          0.0556434 * x - 0.2040259 * y + 1.0572252 * z};
}

bool fits(const std::array<double, 3>& rgb) {
  constexpr double tolerance = 1e-9;
  return std::all_of(rgb.begin(), rgb.end(),
                     [](double c) { return c >= -tolerance && c <= 1 + tolerance; });
}

int channel(double linear) {
  return std::clamp(static_cast<int>(std::lround(fromLinear(clamp01(linear)) * 255)), 0, 255);
}

BoxShadow shadowOf(std::optional<QRgb> colour, double opacity, double offsetY, double blur) {
  BoxShadow shadow;
  shadow.color = withOpacity(colour.value_or(0xFF000000), opacity);
  shadow.dy = offsetY;
  shadow.blur = blur;
  return shadow;
}

}  // namespace

GlassSettings pillGlassSettings(bool dark) {
  GlassSettings s;
  s.tint = 0x00000000;
  s.thickness = -4.3;
  s.edgeWidth = 5.5;
  s.saturation = 1;
  s.brightness = dark ? 1.33 : 1.0;
  s.rimOpacity = dark ? 0.3 : 0.6;
  s.rimWidth = 1.1;
  s.sheen = 0.045;
  s.displacement = 6.5;
  s.extraSpread = 1.5;
  s.edgeShade = 0.42;
  return s;
}

GlassSettings scaleGlassSettings(const GlassSettings& settings, double t) {
  const double k = clamp01(t);
  const auto towardsOne = [k](double v) { return 1 + (v - 1) * k; };
  GlassSettings s = settings;
  s.tint = withOpacity(settings.tint, qAlpha(settings.tint) / 255.0 * k);
  s.lightBias *= k;
  s.blur *= k;
  s.frostMix *= k;
  s.thickness *= k;
  s.saturation = towardsOne(settings.saturation);
  s.brightness = towardsOne(settings.brightness);
  s.rimOpacity *= k;
  s.reserved1 = s.reserved2 = s.reserved3 = 0;
  s.sheen *= k;
  s.displacement *= k;
  s.extraSpread *= k;
  s.edgeShade *= k;
  return s;
}

std::vector<BoxShadow> pillShadows(std::optional<QRgb> shadowColour, bool dark, double t) {
  const double k = clamp01(t);
  if (k <= 0) return {};
  return {shadowOf(shadowColour, (dark ? 3 : 1) * 0.055 * k, 8, 5)};
}

double colourTone(QRgb colour) { return toLab(colour).l; }

QRgb retoneColor(QRgb colour, double tone) {
  const Lab lab = toLab(colour);
  const double l = std::clamp(tone, 0.0, 100.0);
  const double chroma = std::hypot(lab.a, lab.b);
  const double hue = std::atan2(lab.b, lab.a);
  const auto at = [&](double c) { return linearOf(Lab{l, c * std::cos(hue), c * std::sin(hue)}); };
  std::array<double, 3> rgb = at(chroma);
  if (!fits(rgb)) {
    // The widest chroma that fits, by halving the interval between grey (always in gamut) and
    // the colour's own chroma.
    double lo = 0, hi = chroma;
    for (int i = 0; i < 40; ++i) {
      const double mid = (lo + hi) / 2;
      (fits(at(mid)) ? lo : hi) = mid;
    }
    rgb = at(lo);
  }
  return qRgba(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]), qAlpha(colour));
}

QRgb pillTintBase(const std::optional<GlassThemeExtension>& glass, QRgb primary, bool dark) {
  if (glass) return glass->accentFill;
  return withOpacity(retoneColor(primary, dark ? 4 : 90), 0.85);
}

QRgb pillTintFill(QRgb base, bool onGlass, QRgb deeperSurface, QRgb highlight, double t) {
  const double k = clamp01(t);
  if (onGlass) return withOpacity(base, qAlpha(base) / 255.0 * (1 - k));
  // The highlight at t × 8 % composited over the opaque surface.
  const double a = k * 0.08;
  const auto mix = [a](int over, int under) {
    return std::clamp(static_cast<int>(std::lround(over * a + under * (1 - a))), 0, 255);
  };
  return qRgba(mix(qRed(highlight), qRed(deeperSurface)),
               mix(qGreen(highlight), qGreen(deeperSurface)),
               mix(qBlue(highlight), qBlue(deeperSurface)), qAlpha(deeperSurface));
}

// How much of the dark surface the glass extension's track lays over what lies behind it.
constexpr double kExtensionTrackTint = 0.44;

GlassSettings segmentedTrackGlassSettings(bool hasGlassExtension, bool dark, QRgb darkSurface) {
  GlassSettings s = GlassSettings::themeDefault();  // the extension's look
  if (hasGlassExtension) {
    // The extension's glass under the theme's dark surface instead of its white frost: the
    // track's own glow already lifts it off the page, and the white labels stay readable where
    // it passes over a light backdrop or over the skin's light accent fills (marks, filled
    // buttons) scrolling under the bar. Over the dark page the tint is close to the page itself.
    s.tint = withOpacity(darkSurface, kExtensionTrackTint);
    return s;
  }
  s = GlassSettings{};
  s.lightBias = dark ? -0.4 : 0.4;
  s.blur = 0;
  s.frostMix = 0.72;
  s.frostBlur = 15.6;
  s.thickness = 60;
  s.edgeWidth = 20;
  s.saturation = dark ? 1.925 : 2.1;
  s.brightness = 1;
  s.rimOpacity = dark ? 0.35 : 0.6;
  s.rimWidth = 1.3;
  if (dark) {
    s.tint = withOpacity(darkSurface, 0.48);
  } else {
    s.tint = withOpacity(0xFFF4F4F4, 0.576);
    s.edgeShade = 0.35;
  }
  return s;
}

std::vector<BoxShadow> segmentedTrackShadows(std::optional<QRgb> shadowColour,
                                             LiquidGlassQuality quality) {
  if (quality != LiquidGlassQuality::ultra) return {};
  return {shadowOf(shadowColour, 0.013, 6.5, 3.8)};
}

}  // namespace vusk::ui
