/*
 * Translates between QML and the form rules: colours and role maps become QRgb values and plain
 * structs on the way in, and results become colours, maps and lists on the way out. The decisions
 * stay in the free functions of this namespace, and no state is held here. The map keys are the
 * contract with QML: a renamed key reads as undefined there instead of failing to compile.
 */
#include "ui_kit/controls/form_looks_singleton.h"

#include <QVariantList>

#include "ui_kit/controls/form_controls.h"

namespace vusk::ui {
namespace {

// Keeps the alpha byte, which the faded button fills and the shadows depend on.
QColor colourOf(QRgb c) { return QColor::fromRgba(c); }

// A missing or unconvertible value becomes an invalid QColor, whose rgba() is opaque black, not
// transparent.
QRgb rgbOf(const QVariant& v) { return v.value<QColor>().rgba(); }

// The container field is filled from the surfaceContainer role; the other three share their role's
// name.
FormFieldColours coloursOf(const QVariantMap& roles) {
  return {.outline = rgbOf(roles.value(QStringLiteral("outline"))),
          .primary = rgbOf(roles.value(QStringLiteral("primary"))),
          .error = rgbOf(roles.value(QStringLiteral("error"))),
          .container = rgbOf(roles.value(QStringLiteral("surfaceContainer")))};
}

QVariantMap outlineMap(const FieldOutline& o) {
  return {{QStringLiteral("width"), o.width}, {QStringLiteral("color"), colourOf(o.colour)}};
}

}  // namespace

double FormLooksSingleton::buttonHeight() const { return kPrimaryButtonHeight; }
double FormLooksSingleton::ringSize() const { return kPrimaryButtonRingSize; }
double FormLooksSingleton::ringStroke() const { return kPrimaryButtonRingStroke; }
double FormLooksSingleton::logoIconShare() const { return kLogoFallbackIconShare; }

QString FormLooksSingleton::formatTrafficBytes(double bytes) const {
  // Without ui:: the name would resolve to this member and call itself. primaryButton can call its
  // rule unqualified because the two names differ.
  return ui::formatTrafficBytes(bytes);
}
QString FormLooksSingleton::trafficRateLabel(const QString& rate) const {
  return ui::trafficRateLabel(rate);
}
QString FormLooksSingleton::totalText() const { return ui::totalText(); }
QColor FormLooksSingleton::mutedTextColor() const { return colourOf(ui::mutedTextColor()); }
double FormLooksSingleton::cardRadius() const { return ui::cardRadius(); }

QVariantMap FormLooksSingleton::authFieldOutline(bool focused, bool error) const {
  return outlineMap(ui::authFieldOutline(focused, error));
}

QVariantMap FormLooksSingleton::formFieldOutline(bool focused, bool error, bool dark,
                                                 const QVariantMap& roles) const {
  // The whole role map is converted on each call, though in light mode the rule reads only primary
  // and error from it.
  return outlineMap(ui::formFieldOutline(focused, error, dark, coloursOf(roles)));
}

QColor FormLooksSingleton::formFieldFill(bool dark, const QVariantMap& roles) const {
  return colourOf(ui::formFieldFill(dark, coloursOf(roles)));
}

QVariantMap FormLooksSingleton::primaryButton(bool hasAction, bool loading,
                                              bool hasTrailingIcon) const {
  const PrimaryButtonLook look = primaryButtonLook(hasAction, loading, hasTrailingIcon);
  // Keeps the rule's shadow order. The list is empty for a skinned or faded button, and the key is
  // still present, so QML can loop over it without a check.
  QVariantList shadows;
  for (const BoxShadow& s : look.shadows)
    shadows.append(QVariantMap{{QStringLiteral("color"), colourOf(s.color)},
                               {QStringLiteral("dx"), s.dx},
                               {QStringLiteral("dy"), s.dy},
                               {QStringLiteral("blur"), s.blur},
                               {QStringLiteral("spread"), s.spread}});
  return {{QStringLiteral("enabled"), look.enabled},
          {QStringLiteral("showsProgress"), look.showsProgress},
          {QStringLiteral("flat"), look.flat},
          {QStringLiteral("fillFrom"), colourOf(look.fillFrom)},
          {QStringLiteral("fillTo"), colourOf(look.fillTo)},
          {QStringLiteral("label"), colourOf(look.label)},
          {QStringLiteral("radius"), look.radius},
          {QStringLiteral("labelSize"), look.labelSize},
          {QStringLiteral("labelWeight"), look.labelWeight},
          {QStringLiteral("showsTrailingIcon"), look.showsTrailingIcon},
          {QStringLiteral("shadows"), shadows}};
}

QVariantMap FormLooksSingleton::pageInsets(double top, double left, double right, double bottom,
                                           double windowHeight) const {
  // The braces fill PageInsets in its declared order: top, left, right, bottom. All four are
  // doubles, so a swapped pair would compile and pad the wrong sides.
  const PageInsets in = formPageInsets({top, left, right, bottom}, windowHeight);
  return {{QStringLiteral("top"), in.top},
          {QStringLiteral("left"), in.left},
          {QStringLiteral("right"), in.right},
          {QStringLiteral("bottom"), in.bottom}};
}

QColor FormLooksSingleton::pageBackground(bool dark, const QColor& surface) const {
  // The surface matters only in dark mode; in light the rule ignores it.
  return colourOf(formPageBackground(dark, surface.rgba()));
}

}  // namespace vusk::ui
