/*
 * Bridges QML to the plain look: colours go in as QColor, are computed as QRgb and come back as
 * QColor in a map.
 */
#include "screens/home/nav/plain_looks_singleton.h"

#include "screens/home/nav/plain_looks.h"

namespace vusk::screens::home {

namespace {

// fromRgba keeps the alpha; the QColor constructor taking a QRgb would ignore it and paint the
// connected fill's 10 % danger opaque.
QColor col(QRgb c) { return QColor::fromRgba(c); }

}  // namespace

PlainLooks::PlainLooks(QObject* parent) : QObject(parent) {}

QVariantMap PlainLooks::connectBar(bool isStarted, bool isTransitioning, bool isDisabled,
                                   const QColor& accent, const QColor& onAccent,
                                   const QColor& danger) const {
  const PlainConnectBarLook look = plainConnectBarLook(
      isStarted, isTransitioning, isDisabled, accent.rgba(), onAccent.rgba(), danger.rgba());
  return {
      {"connected", look.connected}, {"fill", col(look.fill)}, {"foreground", col(look.foreground)},
      {"spinner", look.spinner},     {"label", look.label},    {"tappable", look.tappable}};
}

}  // namespace vusk::screens::home
