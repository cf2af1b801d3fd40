#pragma once

// The home screen's status line and exit-country line as view-models. HomeStatusBinding keeps
// a HomeStatusSnapshot (the state word or the node's country with the chosen route, the time
// connected, the two rates) up to date from the state holders; ExitCountryLineModel tells
// which country the traffic leaves from, from the check-IP service. Neither keeps state of its
// own: each recomputes from its sources and announces only real changes.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "models/node_line.h"
#include "screens/home/status/exit_country.h"
#include "state/app_holders.h"

namespace vusk {
class CheckIpService;
class NodeLineNotifier;
}  // namespace vusk

namespace vusk::screens::home {

struct HomeStatusSnapshot {
  bool isConnected = false;
  bool isDirect = false;
  // Not connected while the connect control is busy: the status says "Connecting…".
  bool isConnecting = false;
  QString statusText;
  QString sessionTime;
  QString uploadSpeed;
  QString downloadSpeed;
  bool operator==(const HomeStatusSnapshot&) const = default;
};

// The node the status line names: the group of the mode (global: "GLOBAL", else the first
// group neither hidden nor "GLOBAL"; the first group when there is no such one), its shown
// selection, or for URLTest and Smart groups the node the core picked. "" without groups.
QString displayedNodeName(const std::vector<Group>& groups, const TextMap<std::string>& selectedMap,
                          Mode mode);
// The same from the app state's holders.
QString displayedNodeName(state::Container& container);

struct HomeStatusSources {
  std::optional<std::int64_t> runTime;  // ms connected; none while disconnected
  std::vector<TrafficSample> traffics;
  std::optional<NodeLine> nodeLine;
  Mode mode = Mode::rule;
  QString nodeName;  // displayedNodeName
  bool connectBusy = false;
};
HomeStatusSnapshot homeStatusSnapshot(const HomeStatusSources& sources);

// The chosen node line as a screen reads it: none for the default route. Wraps the settings'
// holder (whose stored choice starts loading when it is created) and follows its changes.
class NodeLineChoiceProvider : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool hasLine READ hasLine NOTIFY changed)
  Q_PROPERTY(QString lineName READ lineName NOTIFY changed)
 public:
  explicit NodeLineChoiceProvider(std::shared_ptr<NodeLineNotifier> holder,
                                  QObject* parent = nullptr);
  ~NodeLineChoiceProvider() override;

  const std::optional<NodeLine>& line() const;
  bool hasLine() const { return line().has_value(); }
  QString lineName() const;

 signals:
  void changed();

 private:
  std::shared_ptr<NodeLineNotifier> holder_;
  int listenId_ = -1;
};

class HomeStatusBinding : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isConnected READ isConnected NOTIFY changed)
  Q_PROPERTY(bool isDirect READ isDirect NOTIFY changed)
  Q_PROPERTY(bool isConnecting READ isConnecting NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  Q_PROPERTY(QString sessionTime READ sessionTime NOTIFY changed)
  Q_PROPERTY(QString uploadSpeed READ uploadSpeed NOTIFY changed)
  Q_PROPERTY(QString downloadSpeed READ downloadSpeed NOTIFY changed)
  // The connect control's busy flag (set by whoever owns it; false until then).
  Q_PROPERTY(bool connectBusy READ connectBusy WRITE setConnectBusy NOTIFY connectBusyChanged)
  // The page that shows the status is on screen (true until told otherwise). Out of sight, the
  // snapshot holds still (the session clock and the speeds tick on without being drawn); back
  // on screen it is brought up to date at once.
  Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)
 public:
  // `container` and `nodeLine` outlive the binding.
  HomeStatusBinding(state::Container& container, NodeLineChoiceProvider& nodeLine,
                    QObject* parent = nullptr);
  ~HomeStatusBinding() override;

  const HomeStatusSnapshot& snapshot() const { return snapshot_; }
  bool isConnected() const { return snapshot_.isConnected; }
  bool isDirect() const { return snapshot_.isDirect; }
  bool isConnecting() const { return snapshot_.isConnecting; }
  QString statusText() const { return snapshot_.statusText; }
  QString sessionTime() const { return snapshot_.sessionTime; }
  QString uploadSpeed() const { return snapshot_.uploadSpeed; }
  QString downloadSpeed() const { return snapshot_.downloadSpeed; }
  bool connectBusy() const { return connectBusy_; }
  void setConnectBusy(bool busy);
  bool onScreen() const { return onScreen_; }
  void setOnScreen(bool onScreen);

  // Recomputes from the sources; announces a changed snapshot.
  void refresh();

 signals:
  void changed();
  void connectBusyChanged();
  void onScreenChanged();

 private:
  state::Container& container_;
  NodeLineChoiceProvider& nodeLine_;
  bool connectBusy_ = false;
  bool onScreen_ = true;
  HomeStatusSnapshot snapshot_;
  std::vector<state::Subscription> watches_;
};

// The exit-country line. `probe` is the process's check-IP service (null: none yet, which
// reads as its start values); the check state itself is read from the container.
class ExitCountryLineModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
  Q_PROPERTY(QString text READ text NOTIFY changed)
  Q_PROPERTY(bool dimmed READ dimmed NOTIFY changed)
 public:
  ExitCountryLineModel(state::Container& container, const CheckIpService* probe,
                       QObject* parent = nullptr);
  ~ExitCountryLineModel() override;

  const ExitCountryView& view() const { return view_; }
  ExitCountryPhase phase() const { return view_.phase; }
  QString phaseName() const { return exitPhaseName(view_.phase); }
  QString text() const { return view_.text; }
  // Probing draws in the given colour at 60 %.
  bool dimmed() const { return view_.phase == ExitCountryPhase::probing; }

  void refresh();

 signals:
  void changed();

 private:
  state::Container& container_;
  const CheckIpService* probe_;
  ExitCountryView view_;
  std::vector<state::Subscription> watches_;
};

}  // namespace vusk::screens::home
