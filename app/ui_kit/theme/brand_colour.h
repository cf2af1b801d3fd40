#pragma once

// The brand colour that tints the whole client: the build-time text ("2563EB"), replaced by the
// user's choice under every skin but "classic". The user's colour lives in settings_actions
// (the app-wide value, its state holder, its preference key and the picker's store of a new
// choice); this file reads it and loads it at start-up.

#include <QRgb>
#include <array>
#include <optional>
#include <string_view>

namespace vusk {
struct SettingsActionHooks;
class SharedPreferences;
}  // namespace vusk

namespace vusk::ui {

// The build-time brand colour text; tests and the gallery may replace it (an unparsable text
// stands for a build without a brand colour).
std::string_view buildTimeBrandColorText();
void setBuildTimeBrandColorText(std::string_view text);

std::optional<QRgb> buildTimeBrandColor();  // the text parsed
// The build-time text parses.
bool isDefaultBrandColorValid();
std::optional<QRgb> userBrandColor();  // the user's choice
// A user colour is set, or the build-time text parses.
bool hasBrandColor();
// The user's choice, else the build-time colour, else the active skin's accent.
QRgb defaultBrandColor();
// The second brand tone (secondaryTone of the brand colour); without any brand colour the
// active palette's accentSecondary, or #7C5CFF without a palette.
QRgb accentColor();
// Light: [brand colour, accentColor]; dark: both mixed 35 % toward opaque black.
std::array<QRgb, 2> brandGradientColors(bool dark);
// The brand colour adjusted to stand at 4.5:1 on `background` (see
// adjustBrandColorForBackground), in the dark or light look.
QRgb brandColorOn(bool dark, QRgb background, double tint = 0);
// Every channel (alpha included) moved linearly toward opaque black by t.
QRgb mixTowardBlack(QRgb colour, double t);

// Start-up: under a skin other than "classic" the stored "brand_color_user_v1" becomes the
// user colour (none when absent, malformed or unreadable). Never fails.
void loadUserBrandColor(const SharedPreferences& prefs);

// Called after the brand colour changed: every Theme singleton reads its tokens afresh.
void notifyBrandColourChanged();
// The brand-colour hooks of the settings actions: the skin test and the accent change.
void bindBrandColourHooks(SettingsActionHooks& hooks);

}  // namespace vusk::ui
