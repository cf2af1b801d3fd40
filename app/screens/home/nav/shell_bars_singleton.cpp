/*
 * Stateless adapter between the bars' QML and the C++ functions that hold the rules. Calls pass
 * straight through, and results QML can't read directly, such as optionals, rectangles and shadow
 * structs, become numbers, maps or lists. A rule is therefore changed in the free functions, while
 * the map keys here are what QML reads by name.
 */
#include "screens/home/nav/shell_bars_singleton.h"

#include <QColor>

#include "screens/home/nav/nav_bar_metrics.h"
#include "screens/home/nav/shell_tabs.h"
#include "screens/home/nav/skin_bars.h"

namespace vusk::screens::home {

ShellBarsSingleton::ShellBarsSingleton(QObject* parent) : QObject(parent) {}

QVariantMap ShellBarsSingleton::barStyle(const QString& skinId, bool dark) const {
  // The look is computed as a typed value first, then flattened for QML in a separate step.
  return skinBarStyleForQml(skinBarStyle(skinId.toStdString(), dark));
}

QVariantList ShellBarsSingleton::tabs(bool logsEnabled) const {
  return tabsForQml(shellTabs(logsEnabled));
}

double ShellBarsSingleton::controlHeight(double textScale) const {
  return glassControlHeight(textScale);
}

double ShellBarsSingleton::bottomSpace(double safeAreaBottom) const {
  return glassBarBottomSpace(safeAreaBottom);
}

double ShellBarsSingleton::barHeight(double textScale, double safeAreaBottom) const {
  return glassBarHeight(textScale, safeAreaBottom);
}

double ShellBarsSingleton::reservedSpace(double keyboardInset, double textScale,
                                         double safeAreaBottom) const {
  return reservedBarSpace(keyboardInset, textScale, safeAreaBottom);
}

double ShellBarsSingleton::controlMaxWidth(int tabCount) const {
  // An optional can't reach QML as such, so no limit becomes 0. This can't clash with a real
  // limit, as the smallest one is 16.
  return glassControlMaxWidth(tabCount).value_or(0);
}

QVariantMap ShellBarsSingleton::highlight(double left, double width, double intensity,
                                          double height, double containerWidth,
                                          bool rightToLeft) const {
  const auto look = glassHighlightLook(left, width, intensity, height, containerWidth, rightToLeft);
  // Without a highlight the map has no geometry keys, so QML must check "visible" before it reads
  // "x" or "width".
  if (!look) return {{QStringLiteral("visible"), false}, {QStringLiteral("alpha"), 0.0}};
  return {{QStringLiteral("visible"), true},
          {QStringLiteral("alpha"), look->alpha},
          {QStringLiteral("x"), look->rect.x()},
          {QStringLiteral("y"), look->rect.y()},
          {QStringLiteral("width"), look->rect.width()},
          {QStringLiteral("height"), look->rect.height()}};
}

QVariantList ShellBarsSingleton::glassOffShadows(bool dark) const {
  QVariantList list;
  // The home:: qualifier is needed: inside the class the bare name finds this member, which hides
  // the free function. Its colour argument is left at the default, opaque black.
  for (const ui::BoxShadow& b : home::glassOffShadows(dark))
    list << QVariantMap{{QStringLiteral("color"), QColor::fromRgba(b.color)},
                        {QStringLiteral("dx"), b.dx},
                        {QStringLiteral("dy"), b.dy},
                        {QStringLiteral("blur"), b.blur},
                        {QStringLiteral("spread"), b.spread}};
  return list;
}

}  // namespace vusk::screens::home
