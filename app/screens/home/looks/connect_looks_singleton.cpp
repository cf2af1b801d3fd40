#include "screens/home/looks/connect_looks_singleton.h"

#include "screens/home/looks/connect_looks.h"
#include "ui_kit/theme/brand_colour.h"
#include "ui_kit/theme/colour_blend.h"

namespace vusk::screens::home {

namespace {

LookState stateOf(bool started, bool transitioning, bool disabled) {
  return {started, transitioning, disabled};
}
QColor colour(QRgb c) { return QColor::fromRgba(c); }
QRgb rgba(const QVariant& v) { return v.value<QColor>().rgba(); }

}  // namespace

ConnectLooksSingleton::ConnectLooksSingleton(QObject* parent) : QObject(parent) {}

QString ConnectLooksSingleton::label(bool isStarted, bool isTransitioning) const {
  return connectLabel(stateOf(isStarted, isTransitioning, false));
}

bool ConnectLooksSingleton::lockRingBreathes(bool s, bool t, bool d) const {
  return home::lockRingBreathes(stateOf(s, t, d));
}
bool ConnectLooksSingleton::gradientPowerBreathes(bool s, bool t, bool d) const {
  return home::gradientPowerBreathes(stateOf(s, t, d));
}
bool ConnectLooksSingleton::orbRipples(bool s, bool t, bool d) const {
  return home::orbRipples(stateOf(s, t, d));
}
bool ConnectLooksSingleton::orbBusy(bool s, bool t, bool d) const {
  return home::orbBusy(stateOf(s, t, d));
}
bool ConnectLooksSingleton::glowingPulses(bool s, bool t, bool d) const {
  return home::glowingPulses(stateOf(s, t, d));
}

QVariantMap ConnectLooksSingleton::lockRing(bool isStarted, bool dark,
                                            const QVariantMap& palette) const {
  const SkinColours p{rgba(palette.value("background")), rgba(palette.value("surface")),
                      rgba(palette.value("surfaceVariant")), rgba(palette.value("accent")),
                      rgba(palette.value("textPrimary"))};
  const LockRingColours c = lockRingColours(isStarted, dark, p);
  return {{"ringStart", colour(c.ringStart)},   {"ringEnd", colour(c.ringEnd)},
          {"ringShadow", colour(c.ringShadow)}, {"faceStart", colour(c.faceStart)},
          {"faceEnd", colour(c.faceEnd)},       {"faceBorder", colour(c.faceBorder)},
          {"content", colour(c.content)}};
}

QVariantMap ConnectLooksSingleton::gradientPower(bool isStarted, bool isTransitioning,
                                                 bool dark) const {
  const GradientPowerColours c = gradientPowerColours(
      stateOf(isStarted, isTransitioning, false), dark, ui::defaultBrandColor(), ui::accentColor());
  return {{"teal", c.teal},
          {"c1", colour(c.c1)},
          {"c2", colour(c.c2)},
          {"content", colour(c.content)},
          {"coreBorder", c.coreBorder ? colour(c.coreBorderColour) : QColor(Qt::transparent)}};
}

QVariantMap ConnectLooksSingleton::orb(bool isStarted, const QColor& accent) const {
  const OrbColours c = orbColours(isStarted, accent.rgba());
  return {{"tint", colour(c.tint)}, {"light", colour(c.light)}, {"deep", colour(c.deep)}};
}

QColor ConnectLooksSingleton::mix(const QColor& a, const QColor& b, double t) const {
  return colour(ui::lerpColor(a.rgba(), b.rgba(), t));
}

QColor ConnectLooksSingleton::at(const QColor& c, double opacity) const {
  return colour(ui::withOpacity(c.rgba(), opacity));
}

}  // namespace vusk::screens::home
