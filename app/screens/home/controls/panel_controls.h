#pragma once

// The small controls around the node views: the TUN tile, the "Sort & filter" menu of the node
// lists and the app-language menu of the sign-in pages' title bars. None keeps state of its own:
// each shows holders of the state container and changes them only through the controller's TUN
// action or the app settings' write path.

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <vector>

#include "core/controller_seams.h"
#include "foundation/state/state_container.h"

namespace vusk::screens::home {

// The TUN card: shows tunSwitchOnProvider; a flip or a tap on its row asks the controller for
// the opposite and leaves the shown value to the holder.
class TunTileModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool on READ on NOTIFY onChanged)
  // TUN asked for while connected and not yet in force (tunSwitchWorkingProvider).
  Q_PROPERTY(bool working READ working NOTIFY workingChanged)
  Q_PROPERTY(QString label READ label CONSTANT)
 public:
  // `control` outlives the model (the app controller).
  TunTileModel(state::Container& container, SettingsControl& control, QObject* parent = nullptr);
  ~TunTileModel() override;

  bool on() const { return on_; }
  bool working() const { return working_; }
  QString label() const;
  // The switch flipped or the row tapped.
  Q_INVOKABLE void toggle();
  // The card's look for the brightness and the accent above the tile: {"diagonal", "from",
  // "to", "radius", "border", "shadows": [{color, dx, dy, blur, spread}]}.
  Q_INVOKABLE QVariantMap cardLook(bool dark, const QColor& accent) const;

 signals:
  void onChanged();
  void workingChanged();

 private:
  SettingsControl& control_;
  state::Holder<bool>& holder_;
  state::Holder<bool>& workingHolder_;
  state::Subscription watch_;
  state::Subscription workingWatch_;
  bool on_ = false;
  bool working_ = false;
};

// The node lists' "Sort & filter" menu: two check items over the app settings.
class NodeListOptionsModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool sortByDelay READ sortByDelay NOTIFY changed)
  Q_PROPERTY(bool hideTimeout READ hideTimeout NOTIFY changed)
  Q_PROPERTY(QString tooltip READ tooltip CONSTANT)
  // [{value, label, checked}] in menu order: 0 sort by latency, 1 hide timed-out nodes.
  Q_PROPERTY(QVariantList entries READ entries NOTIFY changed)
 public:
  static constexpr int kSortByDelay = 0;
  static constexpr int kHideTimeout = 1;

  explicit NodeListOptionsModel(state::Container& container, QObject* parent = nullptr);
  ~NodeListOptionsModel() override;

  bool sortByDelay() const { return sortByDelay_; }
  bool hideTimeout() const { return hideTimeout_; }
  QString tooltip() const;
  QVariantList entries() const;
  // Value 0 flips sorting by latency; any other value flips hiding timed-out nodes.
  Q_INVOKABLE void choose(int value);

 signals:
  void changed();

 private:
  void take();

  state::Container& container_;
  state::Subscription watch_;
  bool sortByDelay_ = false;
  bool hideTimeout_ = false;
};

}  // namespace vusk::screens::home
