#pragma once

// The home card "Fastest node": it ranks the real nodes of the group in use for the outbound
// mode by their shown delays, tests them all with one press and switches the group to the
// fastest with another. It keeps nothing of its own: everything follows the groups, the mode,
// the saved choices and the delay map, so it follows tests started anywhere.

#include <QColor>
#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "screens/home/cards/home_card_rules.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::screens::home {

class HomeCardActions;

class FastestNodePanelModel : public ui::ScreenState {
  Q_OBJECT
  // False: the panel takes no room (no group, direct mode, no real nodes).
  Q_PROPERTY(bool hasRoom READ hasRoom NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // "testing", "none" (no node answered) or "best".
  Q_PROPERTY(QString bodyKind READ bodyKind NOTIFY changed)
  Q_PROPERTY(bool testing READ testing NOTIFY changed)
  Q_PROPERTY(bool anyTested READ anyTested NOTIFY changed)
  Q_PROPERTY(bool canSwitch READ canSwitch NOTIFY changed)
  Q_PROPERTY(int tested READ tested NOTIFY changed)
  Q_PROPERTY(int total READ total NOTIFY changed)
  Q_PROPERTY(QString testingText READ testingText NOTIFY changed)
  Q_PROPERTY(QString noneText READ noneText NOTIFY changed)
  Q_PROPERTY(QString bestName READ bestName NOTIFY changed)
  Q_PROPERTY(QString bestDelayText READ bestDelayText NOTIFY changed)
  Q_PROPERTY(QColor pillColor READ pillColor NOTIFY changed)
  Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
  // The status line is green for the fastest node in use and for auto-select groups.
  Q_PROPERTY(bool statusGood READ statusGood NOTIFY changed)
  Q_PROPERTY(QString retestLabel READ retestLabel NOTIFY changed)
  Q_PROPERTY(QString switchLabel READ switchLabel NOTIFY changed)
  Q_PROPERTY(QString testAllLabel READ testAllLabel NOTIFY changed)

 public:
  // `actions` outlives the model. Nothing is read before setUp.
  explicit FastestNodePanelModel(HomeCardActions& actions, QObject* parent = nullptr);
  ~FastestNodePanelModel() override;

  bool hasRoom() const { return group_.has_value(); }
  QString title() const;
  QString bodyKind() const;
  bool testing() const { return summary_.testing; }
  bool anyTested() const { return summary_.anyTested; }
  bool canSwitch() const;
  int tested() const { return summary_.tested; }
  int total() const { return summary_.total; }
  QString testingText() const;
  QString noneText() const;
  QString bestName() const;
  QString bestDelayText() const;
  QColor pillColor() const;
  QString statusText() const;
  bool statusGood() const { return summary_.alreadyFastest || summary_.isAuto; }
  QString retestLabel() const;
  QString switchLabel() const;
  QString testAllLabel() const;

  const FastestNodeSummary& summary() const { return summary_; }
  // The group the panel looks at (none: no room).
  const std::optional<Group>& group() const { return group_; }
  bool selectable() const;

  // Every candidate tested, also those that answered recently; ignored while a test runs.
  Q_INVOKABLE void runTest();
  // The group to its fastest node; ignored unless canSwitch.
  Q_INVOKABLE void switchToFastest();
  Q_INVOKABLE void refreshTexts() { emit changed(); }

 signals:
  void changed();

 protected:
  void onSetUp() override;

 private:
  void rebuild();
  void recompute();

  HomeCardActions& actions_;
  std::optional<Group> group_;
  std::vector<std::string> candidates_;
  CandidateDelays delays_;
  std::string current_;
  FastestNodeSummary summary_;
};

}  // namespace vusk::screens::home
