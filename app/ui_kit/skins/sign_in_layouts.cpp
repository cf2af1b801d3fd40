/*
 * Works out the colours and metrics of the sign-in page for a skin and a brightness. The skin's id
 * picks a layout, and one case per layout fills the look, either from a palette through
 * takePalette() or from the brand and theme colours. The steps after the switch depend on what the
 * cases left: the link is adjusted against the page and surface colours, and the app-bar and
 * status-bar values follow from the text colour and the page's darkness. A new case therefore has
 * to set those fields before it breaks.
 */
#include "ui_kit/skins/sign_in_layouts.h"

#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_math.h"
#include "ui_kit/theme/palettes.h"

namespace vusk::ui {

namespace {

constexpr QRgb kWhiteColour = 0xFFFFFFFF;

// Replaces the alpha of `c` instead of scaling it; `a` runs from 0 to 1, so 0.05 gives 12.75,
// rounded to 13.
QRgb withAlpha(QRgb c, double a) { return qRgba(qRed(c), qGreen(c), qBlue(c), qRound(a * 255)); }

// Fills the palette tokens a palette layout reads.
void takePalette(SignInPageLook& look, const SkinPalette& p) {
  look.textPrimary = p.textPrimary.value_or(0xFF111827);
  look.textSecondary = p.textSecondary.value_or(0xFF6B7280);
  look.surface = p.surface.value_or(kWhiteColour);
  // Colours are ARGB, so this fallback is black with alpha 0x1F, 31 of 255 or about 12%.
  look.border = p.border.value_or(0x1F000000);
  look.accent = p.accent.value_or(defaultBrandColor());
  look.onAccent = p.onAccent.value_or(kWhiteColour);
  look.buttonRadius = p.radiusMedium.value_or(12);
  // Reads the accent back from `look`, so it must come after the lines that set it. Two equal
  // stops make a flat button.
  look.buttonColours = {look.accent, look.accent};
  look.buttonText = look.onAccent;
}

}  // namespace

// Ids are matched exactly, case included; an unknown or empty one gets the classic page.
SignInLayout signInLayoutFor(std::string_view id) {
  if (id == "aurora") return SignInLayout::aurora;
  if (id == "brand") return SignInLayout::brand;
  if (id == "ios") return SignInLayout::ios;
  if (id == "orb") return SignInLayout::orb;
  if (id == "plain") return SignInLayout::plain;
  if (id == "shield") return SignInLayout::shield;
  return SignInLayout::classic;
}

QString toString(SignInLayout layout) {
  switch (layout) {
    case SignInLayout::aurora:
      return QStringLiteral("aurora");
    case SignInLayout::brand:
      return QStringLiteral("brand");
    case SignInLayout::classic:
      return QStringLiteral("classic");
    case SignInLayout::ios:
      return QStringLiteral("ios");
    case SignInLayout::orb:
      return QStringLiteral("orb");
    case SignInLayout::plain:
      return QStringLiteral("plain");
    case SignInLayout::shield:
      return QStringLiteral("shield");
  }
  // Reached only by a value outside the enumerators. The switch has no default, which lets a
  // compiler warn about a layout without a case.
  return QStringLiteral("classic");
}

QRgb brandButtonTextColor() { return foregroundForAccent(defaultBrandColor()); }

SignInPageLook signInPageLook(const Skin& skin, bool dark) {
  SignInPageLook look;
  look.layout = signInLayoutFor(skin.id);
  const QRgb brand = defaultBrandColor();
  switch (look.layout) {
    case SignInLayout::aurora: {
      const SkinPalette& p = auroraPalette(dark);
      takePalette(look, p);
      look.pageColor = p.background.value_or(0xFF0B1120);
      look.darkPage = dark;
      look.supportTint = look.textSecondary;
      look.cardFill = look.surface;
      look.cardBorder = look.border;
      break;
    }
    case SignInLayout::brand: {
      look.pageColor = dark ? 0xFF141A2E : kWhiteColour;
      look.darkPage = dark;
      look.textPrimary = skinTextPrimaryColor();
      look.textSecondary = skinTextSecondaryColor();
      look.surface = look.pageColor;
      look.accent = brand;
      look.onAccent = brandButtonTextColor();
      look.buttonColours = {brand, accentColor()};
      look.buttonText = brandButtonTextColor();
      look.bodyGradient = brandGradientColors(dark);
      look.appBarForeground = onBrandGradientColor(dark);
      look.supportTint = look.appBarForeground;
      look.cardFill = look.pageColor;
      break;
    }
    case SignInLayout::classic: {
      look.pageColor = pageBackgroundColor();
      look.darkPage = dark;
      // These getters take no arguments, so unlike the palette cases this one also depends on
      // state outside `skin` and `dark`, which has to agree with them.
      look.textPrimary = skinTextPrimaryColor();
      look.textSecondary = skinTextSecondaryColor();
      look.surface = skinCardColor();
      look.border = skinBorderColor();
      look.accent = skinAccentColor();
      look.onAccent = skinOnAccentColor();
      look.buttonColours = {look.accent, look.accent};
      look.buttonText = look.onAccent;
      look.supportTint = look.textSecondary;
      look.horizontalPadding = 28;
      break;
    }
    case SignInLayout::ios: {
      const SkinPalette& p = iosPalette(dark);
      takePalette(look, p);
      // The light page has the surface's own colour, so the form does not stand out from it; the
      // dark page uses the palette's background instead.
      look.pageColor = dark ? p.background.value_or(0xFF000000) : look.surface;
      look.darkPage = dark;
      // Left empty on this page, so code that reads the tint has to handle the missing value.
      look.supportTint.reset();
      break;
    }
    case SignInLayout::orb: {
      const QRgb text = dark ? kWhiteColour : 0xFF1B2140;
      look.textPrimary = text;
      look.textSecondary = withAlpha(text, 0.7);
      // Both arms name the array type because a conditional cannot choose between bare brace
      // lists.
      look.bodyGradient = dark ? std::array<QRgb, 2>{0xFF1C2347, 0xFF0B1024}
                               : std::array<QRgb, 2>{0xFFEAF1FF, kWhiteColour};
      // The link step below knows only pageColor, so the gradient is represented there by its
      // second stop.
      look.pageColor = look.bodyGradient[1];
      look.darkPage = dark;
      look.accent = brand;
      look.onAccent = foregroundForAccent(brand);
      look.buttonColours = {brand, accentColor()};
      look.buttonText = foregroundForAccent(brand);
      look.cardFill = withAlpha(kWhiteColour, dark ? 0.05 : 0.85);
      look.cardBorder = withAlpha(text, dark ? 0.08 : 0.06);
      look.supportTint = skinTextSecondaryColor();
      break;
    }
    case SignInLayout::plain: {
      const SkinPalette& p = plainPalette(dark);
      takePalette(look, p);
      look.pageColor = look.surface;
      look.darkPage = dark;
      look.supportTint = look.textSecondary;
      break;
    }
    case SignInLayout::shield: {
      // One form, dark, whatever the theme.
      const SkinPalette& p = shieldPalette(true);
      takePalette(look, p);
      look.pageColor = p.background.value_or(0xFF0B1120);
      look.darkPage = true;
      look.supportTint = look.textSecondary;
      break;
    }
  }
  // The shield page is dark even when `dark` is false, so its link colour is asked for in the dark
  // form.
  look.link = skinLinkColor(skin, look.layout == SignInLayout::shield ? true : dark);
  // On a dark page the links (the options row's and the register row's) are lightened until
  // they read 5.5:1 on the lighter of the page and the form's surface laid over it: 4.5:1 still
  // where the login control's glow lies under the register row.
  if (look.darkPage) {
    // The page is flattened first because the surface is then laid over it. Light text has the
    // least contrast on the lighter ground, so a link that passes there passes on the darker one
    // too. On the dark brand page both are 0xFF141A2E, and the tie picks the page.
    const QRgb page = opaqueOver(look.pageColor, 0xFF000000);
    const QRgb surface = opaqueOver(look.surface, page);
    const QRgb ground = relativeLuminance(surface) > relativeLuminance(page) ? surface : page;
    look.link = lightenForContrast(look.link, 5.5, ground);
  }
  // A value of 0 counts as not set and takes the page's text colour, so this has to follow the
  // switch.
  if (look.appBarForeground == 0) look.appBarForeground = look.textPrimary;
  // The brand page takes the brand skin's app-bar style; every other page the style of its
  // own brightness.
  if (look.layout == SignInLayout::brand)
    look.statusBar = skinAppBarStyle(skin, dark).value_or(statusBarStyleFor(dark));
  else
    look.statusBar = statusBarStyleFor(look.darkPage);
  return look;
}

}  // namespace vusk::ui
