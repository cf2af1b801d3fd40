#pragma once

// What the navigation bars' QML reads: `ShellBars.barStyle(skinId, dark)`, the classic bar's
// tabs, the floating glass bar's numbers and the glass-off surface shadows, all answered by
// nav_bar_metrics.h, shell_tabs.h and skin_bars.h.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>

namespace vusk::screens::home {

class ShellBarsSingleton : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ShellBars)
  QML_SINGLETON

 public:
  explicit ShellBarsSingleton(QObject* parent = nullptr);

  Q_INVOKABLE QVariantMap barStyle(const QString& skinId, bool dark) const;
  // shellTabs(logsEnabled) in the form MainShellModel.tabs has.
  Q_INVOKABLE QVariantList tabs(bool logsEnabled) const;
  Q_INVOKABLE double controlHeight(double textScale) const;
  Q_INVOKABLE double bottomSpace(double safeAreaBottom) const;
  Q_INVOKABLE double barHeight(double textScale, double safeAreaBottom) const;
  Q_INVOKABLE double reservedSpace(double keyboardInset, double textScale,
                                   double safeAreaBottom) const;
  // 0 when the control may take the whole width.
  Q_INVOKABLE double controlMaxWidth(int tabCount) const;
  // {"visible", "alpha", "x", "y", "width", "height"}.
  Q_INVOKABLE QVariantMap highlight(double left, double width, double intensity, double height,
                                    double containerWidth, bool rightToLeft) const;
  Q_INVOKABLE QVariantList glassOffShadows(bool dark) const;
};

}  // namespace vusk::screens::home
