#pragma once

// The connect looks' values for QML (import Vusk.Screens.Home):
//   ConnectLooks.label(isStarted, isTransitioning)
//   ConnectLooks.gradientPowerBreathes(isStarted, isTransitioning, isDisabled) and the other rules
//   ConnectLooks.lockRing(isStarted, dark, palette) / gradientPower(...) / orb(isStarted, accent)
// Colours come back as maps of colour values.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantMap>

namespace vusk::screens::home {

class ConnectLooksSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ConnectLooks)
  QML_SINGLETON
 public:
  explicit ConnectLooksSingleton(QObject* parent = nullptr);

  Q_INVOKABLE QString label(bool isStarted, bool isTransitioning) const;
  Q_INVOKABLE bool lockRingBreathes(bool isStarted, bool isTransitioning, bool isDisabled) const;
  Q_INVOKABLE bool gradientPowerBreathes(bool isStarted, bool isTransitioning,
                                         bool isDisabled) const;
  Q_INVOKABLE bool orbRipples(bool isStarted, bool isTransitioning, bool isDisabled) const;
  Q_INVOKABLE bool orbBusy(bool isStarted, bool isTransitioning, bool isDisabled) const;
  Q_INVOKABLE bool glowingPulses(bool isStarted, bool isTransitioning, bool isDisabled) const;

  // palette: {background, surface, surfaceVariant, accent, textPrimary} →
  // {ringStart, ringEnd, ringShadow, faceStart, faceEnd, faceBorder, content}
  Q_INVOKABLE QVariantMap lockRing(bool isStarted, bool dark, const QVariantMap& palette) const;
  // {teal, c1, c2, content, coreBorder (a colour, transparent when none)} from the brand colours.
  Q_INVOKABLE QVariantMap gradientPower(bool isStarted, bool isTransitioning, bool dark) const;
  // {tint, light, deep}
  Q_INVOKABLE QVariantMap orb(bool isStarted, const QColor& accent) const;
  // Colour helpers of the looks: the blend a → b at t, and c at an opacity.
  Q_INVOKABLE QColor mix(const QColor& a, const QColor& b, double t) const;
  Q_INVOKABLE QColor at(const QColor& c, double opacity) const;
};

}  // namespace vusk::screens::home
