#pragma once

// Small styling reads that screens of many kinds share: they give a colour, radius or setting
// that is right both in the stock look and under a skin, with fixed stock defaults. Each is a
// pure read of the skin state, the accent scope above a view, or the glass mode; none keeps
// state.

#include <QRgb>
#include <optional>
#include <vector>

#include "models/enums.h"
#include "ui_kit/theme/accent_theme.h"
#include "ui_kit/theme/skin.h"

class QQuickItem;

namespace vusk::ui {

// The stock accent and the text on it, used where no accent scope lies above a view.
inline constexpr QRgb kStockAccent = 0xFF29C9F2;
inline constexpr QRgb kStockOnAccent = 0xFFFFFFFF;

// The accent scope of the nearest AccentScope item at or above `context` (its brightness and
// surface colour give the scope); none when there is none or when it wraps nothing (the
// "classic" skin). Bindings that read it depend on the scope's `scope` property and on
// Theme.revision, so they are re-evaluated when the scope changes.
std::optional<AccentScope> accentScopeOf(const QQuickItem* context);
// The scope's primary; kStockAccent without a scope.
QRgb accentColorOf(const QQuickItem* context);
// The scope's foreground; white without a scope.
QRgb onAccentColorOf(const QQuickItem* context);

// The ink of a text drawn on `fill`: `preferred` while it reads there (4.5:1, or 3:1 for large
// or bold text); else whichever of `darkInk` and `lightInk` contrasts more with the fill. A
// translucent fill is first laid over `behind`, a translucent ink over the fill.
QRgb inkOn(QRgb fill, QRgb preferred, bool large, QRgb darkInk, QRgb lightInk, QRgb behind);
// The same with the active skin's own texts: the light look's primary text as the dark ink and
// the dark look's as the light one (#1B2140 and white where the skin has no such text), over the
// skin's background.
QRgb inkOn(QRgb fill, QRgb preferred, bool large);

// The glass renderer quality of the user's glass mode: ultra for ultra, standard for every
// other mode (off builds no glass at all).
LiquidGlassQuality glassQualityOf(LiquidGlassMode mode);

// Text under a skin: the skin's primary text colour; else white in dark, #2A2550 in light.
QRgb skinAwareTextColor(bool dark);
// The accent as the colour of a text or an icon on a card: under a skin or in dark the accent
// itself; else, in the light stock look, its tone deepened until it reads 5.2:1 on the light
// card tint (#EAF6FD) (4.5:1 with a reserve for a small text's blended edges and for the
// bluer backdrops it also lies on), so a pale accent still reads on white.
QRgb accentInk(QRgb accent, bool dark);
// The skin's large radius under a skin; else 18.
double radiusLargeOr18();
// `fallback` for the stock accent; else the accent with its alpha replaced by `alpha`.
QRgb accentTint(QRgb accent, QRgb fallback, int alpha);
// 0 under a skin (elevations, blur radii), else the value.
double zeroWhenSkinned(double value);

// A card's background: a linear gradient from the left centre to the right centre (`diagonal`
// false) or from the top-left to the bottom-right corner, clamped at its ends.
struct CardGradient {
  bool diagonal = true;
  QRgb from = 0;
  QRgb to = 0;
  bool operator==(const CardGradient&) const = default;
};
// Under a skin flat in the skin's card colour; otherwise the accent's tint in dark mode (to
// white at alpha 20), or white to a tenth of the way towards the accent in light mode.
CardGradient cardGradient(bool dark, QRgb accent);

// The muted text (a card's hints and subtitles) on that gradient: under a skin the skin's
// secondary text; else that text, made opaque and moved as far as it must to read 5.2:1 on both
// of the gradient's ends laid over the raised surface (in dark with a tenth of white over it,
// for the backdrop's glows): lightened in dark, darkened in light.
QRgb cardMutedInk(bool dark, QRgb accent);
// The tone of that gradient a text on the card reads least on, for a fill or an ink to be made
// to read there: under a skin the skin's card colour; else the gradient's end laid over the
// raised surface (in dark with the backdrop's glow) that is the lighter in dark, the darker in
// light.
QRgb cardSurface(bool dark, QRgb accent);

// The card look the fastest-node panel and the TUN tile share.
struct CardLook {
  CardGradient background;
  double radius = 18;
  QRgb border = 0;  // 1 px
  std::vector<BoxShadow> shadows;
  bool operator==(const CardLook&) const = default;
};
CardLook sharedCardLook(bool dark, QRgb accent);

}  // namespace vusk::ui
