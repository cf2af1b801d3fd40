#pragma once

// The home shells' sizes, texts and colours as QML reads them (import Vusk.Screens.Home):
//   HomeShells.isWide(w, h), widePanelWidth(w), wideHeroSize(w, h), narrowHeroSize(...), ...
//   HomeShells.palette("shield" | "aurora" | "ios" | "plain", dark) and translucentPalette(...)
//   HomeShells.text("upload") for the few catalogue texts the shells draw themselves.
// Colours come back as colour values; a palette is a map of its tokens.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

#include "screens/home/shells/home_layouts.h"

namespace vusk::screens::home {

class HomeShellsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(HomeShells)
  QML_SINGLETON
  Q_PROPERTY(double textScaleCap READ textScaleCap CONSTANT)
  Q_PROPERTY(double iosTextScaleCap READ iosTextScaleCap CONSTANT)
  // The smallest size a label fitted to its box may take (px); a label that would need less is
  // not drawn.
  Q_PROPERTY(double smallestText READ smallestText CONSTANT)
 public:
  explicit HomeShellsSingleton(QObject* parent = nullptr) : QObject(parent) {}
  double textScaleCap() const;
  double iosTextScaleCap() const;
  double smallestText() const { return kSmallestHomeText; }

  Q_INVOKABLE bool isWide(double width, double height) const;
  Q_INVOKABLE double widePanelWidth(double width) const;
  Q_INVOKABLE double wideHeroSize(double areaWidth, double areaHeight) const;
  Q_INVOKABLE double narrowCaptionReserve(double textScale) const;
  Q_INVOKABLE double narrowHeroMinHeight(double textScale) const;
  Q_INVOKABLE double narrowHeroSize(double areaWidth, double areaHeight, double textScale,
                                    bool compact) const;
  Q_INVOKABLE double shrinkScale(double contentHeight, double roomHeight) const;
  Q_INVOKABLE double shieldMargin(double width) const;
  Q_INVOKABLE double shieldPanelWidth(double width) const;
  Q_INVOKABLE double shieldOrbDiameter(double areaWidth, double areaHeight) const;
  Q_INVOKABLE double classicGap(double windowHeight) const;

  // The catalogue text of one of the shells' own labels ("upload", "download", "status",
  // "nodeSelection", "connected", "disconnected", "directNotProxied"); empty for another key.
  Q_INVOKABLE QString text(const QString& key) const;
  Q_INVOKABLE QString stateWord(bool isConnected, bool isDirect) const;
  Q_INVOKABLE QString detailLine(bool isConnected, bool isDirect, const QString& statusText,
                                 const QString& sessionTime) const;

  // {background, backgroundAlt, surface, surfaceVariant, border, accent, accentSecondary,
  // onAccent, warning, danger, success, textPrimary, textSecondary, textTertiary, radiusLarge,
  // radiusMedium}; empty for a skin without a palette.
  Q_INVOKABLE QVariantMap palette(const QString& skin, bool dark) const;
  // The palette with its surfaces made translucent white.
  Q_INVOKABLE QVariantMap translucentPalette(const QString& skin, bool dark) const;

  // The brand look: the brand colour made to read on white, whether the brand disc needs its
  // border, the brand gradient's two colours, the text colour on it, the brand colour itself
  // and its second tone.
  Q_INVOKABLE QColor brandInk() const;
  Q_INVOKABLE bool brandDiscBorder() const;
  Q_INVOKABLE QVariantList brandGradient(bool dark) const;
  Q_INVOKABLE QColor gradientText(bool dark) const;
  Q_INVOKABLE QColor brandColour() const;
  Q_INVOKABLE QColor secondAccent() const;
  Q_INVOKABLE QColor foregroundFor(const QColor& accent) const;
  Q_INVOKABLE double brandLabelSize(double discDiameter) const;
  // The accent theme the brand and orb shells wrap themselves in: {"primary", "secondary",
  // "foreground"} (the brand colour's for that brightness).
  Q_INVOKABLE QVariantMap accentTheme(bool dark, const QColor& background) const;
};

}  // namespace vusk::screens::home
