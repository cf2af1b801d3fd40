/*
 * Converts glass settings, lights and shadow lists between QVariant values and their C++ records.
 * A reader turns its input into a map, looks up the names it knows and passes what it finds
 * through numberOf or colourOf; the first value of the wrong kind ends the read with an error
 * naming the field and no partly read result. Unknown keys are ignored. The writers use the same
 * keys and value kinds, so their output can be read back.
 */
#include "ui_kit/glass/surface_values.h"

#include <QColor>
#include <QJSValue>
#include <array>
#include <utility>

namespace vusk::ui {

namespace {

// Ties a key to the member it sets, so one table drives both reading and writing and a new row
// reaches both.
struct NumberField {
  const char* name;
  double GlassSettings::*field;
};

// The numbers QML may set, in field order (the reserved ones are never read).
constexpr std::array<NumberField, 14> kNumbers = {{
    {"lightBias", &GlassSettings::lightBias},
    {"blur", &GlassSettings::blur},
    {"frostMix", &GlassSettings::frostMix},
    {"frostBlur", &GlassSettings::frostBlur},
    {"thickness", &GlassSettings::thickness},
    {"edgeWidth", &GlassSettings::edgeWidth},
    {"saturation", &GlassSettings::saturation},
    {"brightness", &GlassSettings::brightness},
    {"rimOpacity", &GlassSettings::rimOpacity},
    {"rimWidth", &GlassSettings::rimWidth},
    {"sheen", &GlassSettings::sheen},
    {"displacement", &GlassSettings::displacement},
    {"extraSpread", &GlassSettings::extraSpread},
    {"edgeShade", &GlassSettings::edgeShade},
}};

// A script object arrives wrapped in a QJSValue and is unwrapped first. Something that is no map
// comes out empty, which the readers see as every field missing.
QVariantMap asMap(const QVariant& value) {
  if (value.canConvert<QJSValue>() && value.metaType() == QMetaType::fromType<QJSValue>())
    return value.value<QJSValue>().toVariant().toMap();
  return value.toMap();
}

std::optional<double> numberOf(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      return v.toDouble();
    default:
      return std::nullopt;
  }
}

// Takes a QColor or a string Qt can parse, alpha included: "#80ff0000" is red at alpha 0x80. A
// bare number is refused.
std::optional<QRgb> colourOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QColor) return v.value<QColor>().rgba();
  if (v.typeId() == QMetaType::QString) {
    const QColor c = QColor::fromString(v.toString());
    if (c.isValid()) return c.rgba();
  }
  return std::nullopt;
}

bool absent(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

QString GlassValueError::message() const {
  return QStringLiteral("the glass value \"%1\" is not of its kind").arg(field);
}

GlassRead<GlassSettings> glassSettingsFromVariant(const QVariant& value,
                                                  const GlassSettings& base) {
  GlassRead<GlassSettings> out{base, std::nullopt};
  if (absent(value)) return out;
  const QVariantMap map = asMap(value);
  // Fields are written to a copy, so a late failure leaves no trace: with {blur: 4, sheen: "x"}
  // blur is already stored in s when sheen fails, and the caller still gets base.
  GlassSettings s = base;
  for (const NumberField& f : kNumbers) {
    // An array row without an initialiser would have a null name, which must not reach
    // QLatin1String.
    if (!f.name) continue;
    const auto it = map.constFind(QLatin1String(f.name));
    if (it == map.constEnd()) continue;
    const auto n = numberOf(*it);
    if (!n) return {base, GlassValueError{QLatin1String(f.name)}};
    s.*(f.field) = *n;
  }
  const auto tint = map.constFind(QStringLiteral("tint"));
  if (tint != map.constEnd()) {
    const auto c = colourOf(*tint);
    if (!c) return {base, GlassValueError{QStringLiteral("tint")}};
    s.tint = *c;
  }
  out.value = s;
  return out;
}

QVariantMap glassSettingsToVariant(const GlassSettings& s) {
  QVariantMap map;
  // Written as a QColor because colourOf would refuse the raw QRgb, an unsigned integer.
  map.insert(QStringLiteral("tint"), QColor::fromRgba(s.tint));
  for (const NumberField& f : kNumbers)
    if (f.name) map.insert(QLatin1String(f.name), s.*(f.field));
  return map;
}

GlassRead<std::optional<GlassLight>> glassLightFromVariant(const QVariant& value) {
  // No light and no error. An empty object differs: it gives a light at the origin with the
  // record's default radius and intensity.
  if (absent(value)) return {};
  const QVariantMap map = asMap(value);
  GlassLight light;
  // Returns false only for a field that is present but not a number; a missing one leaves its
  // target untouched and counts as success.
  const auto read = [&map](const char* name, double& into) {
    const auto it = map.constFind(QLatin1String(name));
    if (it == map.constEnd()) return true;
    const auto n = numberOf(*it);
    if (!n) return false;
    into = *n;
    return true;
  };
  double x = 0;
  double y = 0;
  for (auto [name, into] : {std::pair<const char*, double*>{"x", &x},
                            {"y", &y},
                            {"radius", &light.radius},
                            {"intensity", &light.intensity}}) {
    if (!read(name, *into)) return {std::nullopt, GlassValueError{QLatin1String(name)}};
  }
  light.position = QPointF(x, y);
  return {light, std::nullopt};
}

QVariant glassLightToVariant(const std::optional<GlassLight>& light) {
  // The invalid QVariant returned here reads back as no light.
  if (!light) return {};
  return QVariantMap{{QStringLiteral("x"), light->position.x()},
                     {QStringLiteral("y"), light->position.y()},
                     {QStringLiteral("radius"), light->radius},
                     {QStringLiteral("intensity"), light->intensity}};
}

GlassRead<std::vector<BoxShadow>> boxShadowsFromVariant(const QVariantList& list) {
  std::vector<BoxShadow> shadows;
  shadows.reserve(list.size());
  for (int i = 0; i < list.size(); ++i) {
    const QVariantMap map = asMap(list[i]);
    // A fresh record for each entry, so missing fields fall back to the defaults and nothing
    // carries over from the shadow before.
    BoxShadow b;
    const auto colour = map.constFind(QStringLiteral("color"));
    if (colour != map.constEnd()) {
      const auto c = colourOf(*colour);
      if (!c) return {{}, GlassValueError{QStringLiteral("shadows[%1].color").arg(i)}};
      b.color = *c;
    }
    for (auto [name, into] : {std::pair<const char*, double*>{"dx", &b.dx},
                              {"dy", &b.dy},
                              {"blur", &b.blur},
                              {"spread", &b.spread}}) {
      const auto it = map.constFind(QLatin1String(name));
      if (it == map.constEnd()) continue;
      const auto n = numberOf(*it);
      // The index counts from 0, so a bad blur in the third entry is reported as shadows[2].blur.
      // The shadows already read are dropped with it.
      if (!n) return {{}, GlassValueError{QStringLiteral("shadows[%1].%2").arg(i).arg(name)}};
      *into = *n;
    }
    shadows.push_back(b);
  }
  return {shadows, std::nullopt};
}

QVariantList boxShadowsToVariant(const std::vector<BoxShadow>& shadows) {
  QVariantList list;
  for (const BoxShadow& b : shadows)
    list.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(b.color)},
                            {QStringLiteral("dx"), b.dx},
                            {QStringLiteral("dy"), b.dy},
                            {QStringLiteral("blur"), b.blur},
                            {QStringLiteral("spread"), b.spread}});
  return list;
}

}  // namespace vusk::ui
