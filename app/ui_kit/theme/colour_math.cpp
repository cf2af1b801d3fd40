/*
 * Measures how well one colour reads on another and shifts colours until they do. The searches
 * convert a colour to HSL once, then step its lightness and turn it back into bytes for each
 * measurement, so the ratio tested is that of the colour returned. Luminance and contrast ignore
 * alpha, so translucent colours have to be composited with tintOver or opaqueOver before they are
 * measured. No state is kept between calls.
 */
#include "ui_kit/theme/colour_math.h"

#include <algorithm>
#include <cmath>

namespace vusk::ui {

namespace {

double channel(int value) { return value / 255.0; }

int toByte(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

double linear(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

// `p` is the lowest and `q` the highest channel value. Over one turn the result climbs from p to q
// in the first sixth, stays at q until one half and is back at p by two thirds. One wrap either
// way is enough, as fromHsl passes a hue below 1 shifted by a third at most.
double hueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 1.0 / 2) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

Hsl toHsl(QRgb colour) {
  const double r = channel(qRed(colour)), g = channel(qGreen(colour)), b = channel(qBlue(colour));
  const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
  const double delta = maxC - minC;
  Hsl out;
  out.alpha = channel(qAlpha(colour));
  out.lightness = (maxC + minC) / 2;
  if (delta == 0) return out;  // achromatic: hue and saturation 0
  // The divisor is 0 only at lightness 0 or 1, where delta is 0 too and the function has already
  // returned.
  out.saturation = delta / (1 - std::abs(2 * out.lightness - 1));
  double hue;
  if (maxC == r)
    hue = 60 * std::fmod((g - b) / delta, 6.0);
  else if (maxC == g)
    hue = 60 * ((b - r) / delta + 2);
  else
    hue = 60 * ((r - g) / delta + 4);
  // Only the red branch can go negative: r = 1, g = 0, b = 0.5 gives -30, stored as 330.
  if (hue < 0) hue += 360;
  out.hue = hue;
  out.saturation = std::clamp(out.saturation, 0.0, 1.0);
  return out;
}

QRgb fromHsl(const Hsl& hsl) {
  const double l = std::clamp(hsl.lightness, 0.0, 1.0);
  const double s = std::clamp(hsl.saturation, 0.0, 1.0);
  // fmod keeps the sign of its input, hence the second pass: -30 becomes 330, and 360 becomes 0.
  const double h = std::fmod(std::fmod(hsl.hue, 360.0) + 360.0, 360.0) / 360.0;
  double r = l, g = l, b = l;
  if (s > 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = hueToChannel(p, q, h + 1.0 / 3);
    g = hueToChannel(p, q, h);
    b = hueToChannel(p, q, h - 1.0 / 3);
  }
  return qRgba(toByte(r), toByte(g), toByte(b), toByte(hsl.alpha));
}

double relativeLuminance(QRgb colour) {
  return 0.2126 * linear(channel(qRed(colour))) + 0.7152 * linear(channel(qGreen(colour))) +
         0.0722 * linear(channel(qBlue(colour)));
}

double contrastRatio(QRgb a, QRgb b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb darkenForContrast(QRgb colour, double ratio, std::optional<QRgb> background) {
  Hsl hsl = toHsl(colour);
  // Each search ends at its lightness limit; the counters only guard against a rounding loop.
  for (int i = 0; i < 200; ++i) {
    const QRgb current = fromHsl(hsl);
    if (background) {
      // Lightness 0 is black, the darkest this search can offer, so it is returned even when it
      // misses the ratio.
      if (contrastRatio(current, *background) >= ratio || hsl.lightness <= 0) return current;
      hsl.lightness = std::clamp(hsl.lightness - 0.02, 0.0, 1.0);
    } else {
      // `ratio` plays no part without a background; the luminance limit decides alone.
      if (relativeLuminance(current) <= 0.3 || hsl.lightness <= 0.05) return current;
      hsl.lightness -= 0.03;
    }
  }
  return fromHsl(hsl);
}

QRgb lightenForContrast(QRgb colour, double ratio, std::optional<QRgb> background) {
  const QRgb reference = background.value_or(kDarkContrastSurface);
  const double target = background ? ratio : 3.0;
  const double cap = background ? 1.0 : 0.95;
  const double step = background ? 0.02 : 0.03;
  Hsl hsl = toHsl(colour);
  for (int i = 0; i < 200; ++i) {
    const QRgb current = fromHsl(hsl);
    if (contrastRatio(current, reference) >= target || hsl.lightness >= cap) return current;
    // The clamp lets the last step land exactly on 1, where the next pass returns: 0.99 goes to 1,
    // not 1.01.
    hsl.lightness = std::clamp(hsl.lightness + step, 0.0, 1.0);
  }
  return fromHsl(hsl);
}

QRgb foregroundForAccent(QRgb accent) {
  return contrastRatio(kWhite, accent) >= contrastRatio(kDarkAccentText, accent) ? kWhite
                                                                                 : kDarkAccentText;
}

QRgb secondaryTone(QRgb colour) {
  Hsl hsl = toHsl(colour);
  // Adding 360 first keeps the fmod input positive: hue 10 becomes 350.
  hsl.hue = std::fmod(hsl.hue - 20 + 360, 360.0);
  hsl.lightness = std::clamp(hsl.lightness * 0.78, 0.18, 0.6);
  return fromHsl(hsl);
}

QRgb hslTint(QRgb colour, double saturationLimit, double lightness) {
  const Hsl source = toHsl(colour);
  return fromHsl(Hsl{source.hue, std::min(source.saturation, saturationLimit), lightness, 1.0});
}

QRgb tintOver(QRgb colour, QRgb background, double opacity) {
  const double a = std::clamp(opacity, 0.0, 1.0);
  const double ba = channel(qAlpha(background));
  // The alpha byte of `colour` is ignored and `opacity` stands in for it. Half opacity over a
  // half-opaque background covers 0.5 + 0.5 * 0.5 = 0.75; dividing by that in `mix` gives back
  // channels that are not premultiplied.
  const double outA = a + ba * (1 - a);
  // Nothing covers the pixel, and `mix` would divide by 0.
  if (outA <= 0) return qRgba(0, 0, 0, 0);
  const auto mix = [&](int c, int bc) {
    return (channel(c) * a + channel(bc) * ba * (1 - a)) / outA;
  };
  return qRgba(toByte(mix(qRed(colour), qRed(background))),
               toByte(mix(qGreen(colour), qGreen(background))),
               toByte(mix(qBlue(colour), qBlue(background))), toByte(outA));
}

double opacityReadingOn(QRgb colour, QRgb background, double from, double ratio) {
  const QRgb under = background | 0xFF000000u;
  // tintOver ignores the colour's own alpha, so it is multiplied into each step. A start of 0.123
  // rounds up to step 13; the 1e-6 keeps a product just above a whole number, such as 0.07 * 100,
  // from skipping a step.
  const double own = channel(qAlpha(colour));
  // Whole hundredths, so the answer does not carry the float steps' drift.
  for (int step = std::clamp(int(std::ceil(from * 100 - 1e-6)), 0, 100); step < 100; ++step)
    if (contrastRatio(tintOver(colour, under, own * step / 100.0), under) >= ratio)
      return step / 100.0;
  return 1;
}

QRgb opaqueOver(QRgb colour, QRgb background) {
  return tintOver(colour | 0xFF000000u, background, channel(qAlpha(colour)));
}

QRgb readableInk(QRgb preferred, QRgb surface, double ratio, QRgb darkInk, QRgb lightInk) {
  // Each ink is flattened onto the surface only for measuring; the ink returned keeps its alpha.
  const auto contrast = [&](QRgb ink) { return contrastRatio(opaqueOver(ink, surface), surface); };
  if (contrast(preferred) >= ratio) return preferred;
  return contrast(darkInk) >= contrast(lightInk) ? darkInk : lightInk;
}

QRgb inkReadingOn(QRgb colour, QRgb background, double ratio) {
  return readableInk(colour, background | 0xFF000000u, ratio, kDarkAccentText, kWhite);
}

QRgb adjustBrandColorForBackground(QRgb colour, QRgb background, bool dark, double tint,
                                   int* searches) {
  constexpr double kReadable = 4.5;
  // The searches measure opaque colours only, so the background has to be flattened before the
  // first one.
  if (qAlpha(background) < 255)
    background = tintOver(background, dark ? 0xFF000000 : kWhite, qAlpha(background) / 255.0);
  const auto search = [&](QRgb against) {
    if (searches) ++*searches;
    return dark ? lightenForContrast(colour, kReadable, against)
                : darkenForContrast(colour, kReadable, against);
  };
  QRgb result = search(background);
  if (tint <= 0) return result;
  // The tinted surface follows the result: a lighter colour also lightens its own tint and loses
  // some contrast, so one search may not settle it. After the last round the latest result is
  // returned whether or not it reads.
  for (int round = 0; round < 20; ++round) {
    const QRgb surface = tintOver(result, background, tint);
    if (contrastRatio(result, surface) >= kReadable) break;
    result = search(surface);
  }
  return result;
}

}  // namespace vusk::ui
