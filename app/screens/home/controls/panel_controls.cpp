/*
 * Mirrors container holders into cached fields that QML can bind to, and sends user choices back
 * to the source. Both models follow one loop: a listener compares the new value with the cached
 * one, stores it and signals only on a difference. Writes do not touch the cached fields; those
 * change when the holder reports back.
 */
#include "screens/home/controls/panel_controls.h"

#include <QVariantMap>

#include "foundation/user_messages.h"
#include "state/tun_switch.h"
#include "ui_kit/theme/styling.h"

namespace vusk::screens::home {

// ---- TUN tile ----

TunTileModel::TunTileModel(state::Container& container, SettingsControl& control, QObject* parent)
    : QObject(parent),
      control_(control),
      holder_(container.holder(holders::tunSwitchOnProvider)),
      workingHolder_(container.holder(holders::tunSwitchWorkingProvider)) {
  // The listener is set with no first call and the value is then read directly, so construction
  // emits nothing and on_ still starts with the holder's current value.
  watch_ = holder_.listen(
      [this](bool, bool next) {
        if (next == on_) return;
        on_ = next;
        emit onChanged();
      },
      /*fireNow=*/false);
  on_ = holder_.get();
  workingWatch_ = workingHolder_.listen(
      [this](bool, bool next) {
        if (next == working_) return;
        working_ = next;
        emit workingChanged();
      },
      /*fireNow=*/false);
  working_ = workingHolder_.get();
}

// Both listeners capture `this`, so they are dropped before the members they write to go.
TunTileModel::~TunTileModel() {
  watch_.reset();
  workingWatch_.reset();
}

QString TunTileModel::label() const { return userMessage("tun", "TUN"); }

// on_ stays as it is until the holder moves. With on_ false, two quick taps before that both ask
// for true, so the second does not undo the first.
void TunTileModel::toggle() { control_.setTunEnabled(!on_); }

// Colours travel as 32-bit values with alpha. QColor::fromRgba keeps that alpha, whereas the
// QColor constructor taking a QRgb ignores it, which would make translucent shadows and borders
// opaque.
QVariantMap TunTileModel::cardLook(bool dark, const QColor& accent) const {
  const ui::CardLook look = ui::sharedCardLook(dark, accent.rgba());
  QVariantList shadows;
  for (const ui::BoxShadow& s : look.shadows)
    shadows.append(QVariantMap{{QStringLiteral("color"), QColor::fromRgba(s.color)},
                               {QStringLiteral("dx"), s.dx},
                               {QStringLiteral("dy"), s.dy},
                               {QStringLiteral("blur"), s.blur},
                               {QStringLiteral("spread"), s.spread}});
  return {{QStringLiteral("diagonal"), look.background.diagonal},
          {QStringLiteral("from"), QColor::fromRgba(look.background.from)},
          {QStringLiteral("to"), QColor::fromRgba(look.background.to)},
          {QStringLiteral("radius"), look.radius},
          {QStringLiteral("border"), QColor::fromRgba(look.border)},
          {QStringLiteral("shadows"), shadows}};
}

// ---- node list options ----

NodeListOptionsModel::NodeListOptionsModel(state::Container& container, QObject* parent)
    : QObject(parent), container_(container) {
  watch_ = container_.holder(holders::appSettingProvider)
               .listen([this](const AppSettingProps&, const AppSettingProps&) { take(); });
  // Loads the starting values, since the listener is there for later changes.
  take();
}

NodeListOptionsModel::~NodeListOptionsModel() { watch_.reset(); }

// Runs on a change of any app setting, so both flags are compared first; an unrelated setting then
// does not make the menu rebuild.
void NodeListOptionsModel::take() {
  const AppSettingProps& s = container_.read(holders::appSettingProvider);
  if (s.nodeSortByDelay == sortByDelay_ && s.nodeHideTimeout == hideTimeout_) return;
  sortByDelay_ = s.nodeSortByDelay;
  hideTimeout_ = s.nodeHideTimeout;
  emit changed();
}

QString NodeListOptionsModel::tooltip() const {
  return userMessage("nodeListOptions", "Sort & filter");
}

// Built anew at each read from the cached flags. `value` is the number the menu hands back to
// choose().
QVariantList NodeListOptionsModel::entries() const {
  return {
      QVariantMap{{QStringLiteral("value"), kSortByDelay},
                  {QStringLiteral("label"), userMessage("nodeSortByDelay", "Sort by latency")},
                  {QStringLiteral("checked"), sortByDelay_}},
      QVariantMap{{QStringLiteral("value"), kHideTimeout},
                  {QStringLiteral("label"), userMessage("nodeHideTimeout", "Hide timed-out nodes")},
                  {QStringLiteral("checked"), hideTimeout_}}};
}

// The flip works on the stored setting passed to the lambda, not on the cached copy. The new value
// comes back through the settings listener and take(), which then updates the check marks.
void NodeListOptionsModel::choose(int value) {
  if (value == kSortByDelay)
    updateAppSettings(container_,
                      [](AppSettingProps& s) { s.nodeSortByDelay = !s.nodeSortByDelay; });
  else
    updateAppSettings(container_,
                      [](AppSettingProps& s) { s.nodeHideTimeout = !s.nodeHideTimeout; });
}

}  // namespace vusk::screens::home
