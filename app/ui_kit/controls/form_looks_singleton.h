#pragma once

// The form controls' and traffic record parts' rules as QML reads them (`FormLooks.fieldOutline`
// and the rest), answered by form_controls.h. Bindings that follow a skin or brightness change
// read `Theme.revision` as well.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace vusk::ui {

class FormLooksSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(FormLooks)
  QML_SINGLETON
  Q_PROPERTY(double buttonHeight READ buttonHeight CONSTANT)
  Q_PROPERTY(double ringSize READ ringSize CONSTANT)
  Q_PROPERTY(double ringStroke READ ringStroke CONSTANT)
  Q_PROPERTY(double logoIconShare READ logoIconShare CONSTANT)

 public:
  explicit FormLooksSingleton(QObject* parent = nullptr) : QObject(parent) {}
  double buttonHeight() const;
  double ringSize() const;
  double ringStroke() const;
  double logoIconShare() const;

  Q_INVOKABLE QString formatTrafficBytes(double bytes) const;
  Q_INVOKABLE QString trafficRateLabel(const QString& rate) const;
  Q_INVOKABLE QString totalText() const;
  Q_INVOKABLE QColor mutedTextColor() const;
  Q_INVOKABLE double cardRadius() const;
  // {"width", "color"} of the account field's outline.
  Q_INVOKABLE QVariantMap authFieldOutline(bool focused, bool error) const;
  // {"width", "color"} of the theme-coloured field's outline, from the theme's colour roles
  // (a map with "outline", "primary", "error" and "surfaceContainer").
  Q_INVOKABLE QVariantMap formFieldOutline(bool focused, bool error, bool dark,
                                           const QVariantMap& roles) const;
  Q_INVOKABLE QColor formFieldFill(bool dark, const QVariantMap& roles) const;
  // {"enabled", "showsProgress", "flat", "fillFrom", "fillTo", "label", "radius", "labelSize",
  // "labelWeight", "showsTrailingIcon", "shadows": [{color, dx, dy, blur, spread}]}.
  Q_INVOKABLE QVariantMap primaryButton(bool hasAction, bool loading, bool hasTrailingIcon) const;
  // {"top", "left", "right", "bottom"}.
  Q_INVOKABLE QVariantMap pageInsets(double top, double left, double right, double bottom,
                                     double windowHeight) const;
  Q_INVOKABLE QColor pageBackground(bool dark, const QColor& surface) const;
};

}  // namespace vusk::ui
