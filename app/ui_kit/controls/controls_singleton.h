#pragma once

// The kit's card, sheet and row rules as QML reads them (`Controls.cardLook(...)` and the
// rest), answered by kit_looks.h under the active skin. Bindings that should follow a skin or
// brightness change read `Theme.revision` as well.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QSizeF>
#include <QObject>
#include <QVariantMap>

namespace vusk::ui {

class ControlsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Controls)
  QML_SINGLETON
  Q_PROPERTY(double sideSheetMaxWidth READ sideSheetMaxWidth CONSTANT)
  Q_PROPERTY(int subPageTransitionMs READ subPageTransitionMs CONSTANT)
  // Rises with every language switch: bindings of looked-up texts read it to follow one.
  Q_PROPERTY(int textRevision READ textRevision NOTIFY textRevisionChanged)

 public:
  explicit ControlsSingleton(QObject* parent = nullptr);
  int textRevision() const { return textRevision_; }
  double sideSheetMaxWidth() const;
  int subPageTransitionMs() const;

  // {"fill", "border" (a colour; absent without a border)} for "plain" or "filled".
  Q_INVOKABLE QVariantMap cardLook(const QString& type, bool selected, bool interacting,
                                   bool dark) const;
  // {"showsClose", "centreTitle", "flatTop", "impliesLeading"} for "page", "bottomSheet" or
  // "sideSheet".
  Q_INVOKABLE QVariantMap sheetBar(const QString& type, bool hasActions) const;
  Q_INVOKABLE double sideSheetLeft(double windowWidth, double panelWidth, double t) const;
  // "fullScreen" or "sideSheet".
  Q_INVOKABLE QString subPageMode(double viewWidth) const;
  // The active skin's icon style: "none", "system" or "iconFont".
  Q_INVOKABLE QString iconStyle() const;
  // What assistive technology calls an icon-only button of a stock icon ("arrow_back" is Back,
  // "close" Close), in the app's language; empty for an icon without such a name. A binding
  // passes textRevision along so that it is read again after a language switch.
  Q_INVOKABLE QString iconLabel(const QString& icon, int textRevision = 0) const;
  // {"size", "color"} of the forward chevron a row of that kind shows, empty for none.
  Q_INVOKABLE QVariantMap rowChevron(const QString& kind, bool hasOwnTrailing, bool dark) const;
  // The tile's sizes and colours under the active icon style (the system style's without one).
  Q_INVOKABLE QVariantMap menuTile(bool hasSubtitle, bool dark) const;
  Q_INVOKABLE double titleMaxWidth(double availableWidth, bool hasValueText) const;
  // The section header of the active icon style (the system style's without one).
  Q_INVOKABLE QVariantMap sectionHeader(bool dark) const;
  Q_INVOKABLE double sectionGap() const;
  // {"color"}: the track tint of a switched-on setting switch under the system icon style;
  // empty for the standard style.
  Q_INVOKABLE QVariantMap switchTint(bool dark) const;
  Q_INVOKABLE double entranceOpacity(double t) const;
  Q_INVOKABLE double entranceScale(double t) const;
  Q_INVOKABLE QColor alpha(const QColor& colour, int alpha) const;
  // The app dialog frame's content area in a view of that size (appDialogContentExtent).
  Q_INVOKABLE QSizeF dialogContentExtent(double viewWidth, double viewHeight) const;
  // A link tapped in a shown text, handed to the system through the one door to it
  // (openExternalLink): only web links with a host, mail and Telegram links; false otherwise.
  Q_INVOKABLE bool openLink(const QString& link) const;

 signals:
  void textRevisionChanged();

 private:
  int textRevision_ = 0;
};

}  // namespace vusk::ui
