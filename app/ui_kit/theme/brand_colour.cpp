/*
 * Resolves the brand colour on each call from two sources, the app-wide user value and a
 * build-time text held here with its parse. The gradient, the second tone and the
 * background-adjusted colour all start from that result. Changing a source does not by itself
 * refresh the theme singletons; notifyBrandColourChanged does that.
 */
#include "ui_kit/theme/brand_colour.h"

#include <QString>
#include <cmath>
#include <string>

#include "foundation/colour_text.h"
#include "foundation/shared_preferences.h"
#include "settings_actions/settings_actions.h"
#include "settings_actions/settings_holders.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/skin.h"
#include "ui_kit/theme/theme_singleton.h"

namespace vusk::ui {

namespace {
std::string& brandTextVariable() {
  static std::string text(kBuiltInBrandColorText);
  return text;
}
std::optional<QRgb> parsed(std::string_view text) {
  const auto argb = parseHexColor(QString::fromUtf8(text.data(), qsizetype(text.size())));
  return argb ? std::optional<QRgb>(static_cast<QRgb>(*argb)) : std::nullopt;
}
// The parse of the current text, made when the text is set.
std::optional<QRgb>& parsedVariable() {
  static std::optional<QRgb> colour = parsed(kBuiltInBrandColorText);
  return colour;
}
}  // namespace

// The view points into the stored string, so it must not be kept across a call of the setter.
std::string_view buildTimeBrandColorText() { return brandTextVariable(); }

void setBuildTimeBrandColorText(std::string_view text) {
  // Text and parse are separate variables and must change together, as the colour getters read
  // only the parse.
  brandTextVariable() = std::string(text);
  parsedVariable() = parsed(text);
}

std::optional<QRgb> buildTimeBrandColor() { return parsedVariable(); }
bool isDefaultBrandColorValid() { return parsedVariable().has_value(); }

std::optional<QRgb> userBrandColor() {
  const auto argb = appUserBrandColor();
  if (!argb) return std::nullopt;
  return static_cast<QRgb>(*argb);
}

// Tests presence, not value, so a stored black still counts as a brand colour.
bool hasBrandColor() { return userBrandColor() || buildTimeBrandColor(); }

QRgb defaultBrandColor() {
  if (const auto user = userBrandColor()) return *user;
  if (const auto builtIn = buildTimeBrandColor()) return *builtIn;
  return skinAccentColor();
}

QRgb accentColor() {
  // Checked first because defaultBrandColor would otherwise fall back to the skin's accent, and
  // that would be toned as if it were a brand colour.
  if (!hasBrandColor()) {
    const SkinPalette* palette = activePalette();
    return palette && palette->accentSecondary ? *palette->accentSecondary : 0xFF7C5CFF;
  }
  return secondaryTone(defaultBrandColor());
}

QRgb brandColorOn(bool dark, QRgb background, double tint) {
  return adjustBrandColorForBackground(defaultBrandColor(), background, dark, tint);
}

// With t = 0.35 a channel of 200 becomes 130 and an alpha of 128 becomes 172. Keep t within 0 to
// 1: nothing clamps the result, and qRgba keeps just the low eight bits.
QRgb mixTowardBlack(QRgb colour, double t) {
  const auto lerp = [t](int from, int to) {
    return static_cast<int>(std::lround(from + (to - from) * t));
  };
  return qRgba(lerp(qRed(colour), 0), lerp(qGreen(colour), 0), lerp(qBlue(colour), 0),
               lerp(qAlpha(colour), 255));
}

std::array<QRgb, 2> brandGradientColors(bool dark) {
  const QRgb first = defaultBrandColor(), second = accentColor();
  if (!dark) return {first, second};
  return {mixTowardBlack(first, 0.35), mixTowardBlack(second, 0.35)};
}

void loadUserBrandColor(const SharedPreferences& prefs) {
  // The active skin must be settled before this call; under "classic" the user value is left
  // untouched.
  if (isClassicSkinActive()) return;
  try {
    const std::optional<QString> text = prefs.getString(QString::fromLatin1(kBrandColorKey));
    const auto parsed = parseHexColor(text.value_or(QString()));
    setAppUserBrandColor(parsed);
  } catch (...) {
    // An unreadable value leaves no user colour.
  }
}

void notifyBrandColourChanged() { ThemeSingleton::refreshAll(); }

void bindBrandColourHooks(SettingsActionHooks& hooks) {
  hooks.isNonClassicSkin = [] { return isNonClassicSkin(); };
  // The settings action stores the colour and its holder itself; the look re-reads it.
  hooks.setGlobalAccentColor = [](std::optional<std::int64_t> argb) {
    // Store first, then refresh, since the singletons re-read their tokens during the refresh. An
    // empty optional clears the user's choice.
    setAppUserBrandColor(argb);
    notifyBrandColourChanged();
  };
}

}  // namespace vusk::ui
