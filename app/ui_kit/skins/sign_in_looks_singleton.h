#pragma once

// The sign-in layouts' look as QML reads it (`SignInLooks.look(dark)`), answered by
// sign_in_layouts.h under the active skin; bindings read `Theme.revision` as well, so that a
// skin or brightness change rebuilds them.

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace vusk::ui {

class SignInLooksSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SignInLooks)
  QML_SINGLETON
 public:
  explicit SignInLooksSingleton(QObject* parent = nullptr) : QObject(parent) {}

  // {"layout", "pageColor", "darkPage", "statusBar" ("lightContent" or "darkContent"),
  // "textPrimary", "textSecondary", "surface", "border", "accent", "onAccent", "link",
  // "buttonRadius", "buttonColours" (two), "buttonText", "supportTint" (absent: untinted),
  // "appBarForeground", "bodyGradient" (two), "cardFill", "cardBorder", "horizontalPadding"}.
  Q_INVOKABLE QVariantMap look(bool themeDark) const;
  // The app bar's system style over a dark (true) or light page.
  Q_INVOKABLE QString statusBarStyleFor(bool darkPage) const;
  Q_INVOKABLE QColor brandButtonTextColor() const;
};

}  // namespace vusk::ui
