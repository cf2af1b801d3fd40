#pragma once

// What stands in the nodes page's place while the core reports no groups: the direct-mode
// notice with its switch back to rule mode, or the load state (importing, failed with a retry,
// or simply nothing to show).

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "foundation/state/state_container.h"
#include "screens/nodes/page/proxies_page_state.h"

namespace vusk::screens::nodes {

class NodesPageActions;

// The import state and the plan the notice reads.
class NodesLoadSources {
 public:
  virtual ~NodesLoadSources() = default;
  virtual ImportProgress importState() = 0;
  virtual PlanSnapshot plan() = 0;
  // The device time shifted to the panel's clock.
  virtual QDateTime serverNow() = 0;
  // Calls `changed` whenever one of the answers above may have changed.
  virtual state::Subscription watch(std::function<void()> changed) = 0;
};

class NodesEmptyViewModel : public QObject {
  Q_OBJECT
  // "direct", "loading", "loadFailed" or "empty".
  Q_PROPERTY(QString state READ state NOTIFY stateChanged)
  Q_PROPERTY(QString directTip READ directTip NOTIFY stateChanged)
  Q_PROPERTY(QString switchLabel READ switchLabel NOTIFY stateChanged)
  Q_PROPERTY(QString importingText READ importingText NOTIFY stateChanged)
  Q_PROPERTY(QString failedText READ failedText NOTIFY stateChanged)
  Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY stateChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
 public:
  // All three outlive the model.
  NodesEmptyViewModel(state::Container& container, NodesLoadSources& sources,
                      NodesPageActions& actions, QObject* parent = nullptr);
  ~NodesEmptyViewModel() override;

  QString state() const { return state_; }
  QString directTip() const;
  QString switchLabel() const;
  QString importingText() const;
  QString failedText() const;
  QString retryLabel() const;
  QString emptyText() const;

  // The direct-mode notice's button: rule mode.
  Q_INVOKABLE void switchToRule();
  // The failed load's button.
  Q_INVOKABLE void retry();
  // The catalogue changed.
  Q_INVOKABLE void refreshTexts() { emit stateChanged(); }

 signals:
  void stateChanged();

 private:
  void read();

  state::Container& container_;
  NodesLoadSources& sources_;
  NodesPageActions& actions_;
  QString state_;
  std::vector<state::Subscription> watches_;
};

// Sources that never change: for views without an import flow or an account.
class FixedLoadSources final : public NodesLoadSources {
 public:
  ImportProgress import;
  PlanSnapshot planned;
  QDateTime now = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
  ImportProgress importState() override { return import; }
  PlanSnapshot plan() override { return planned; }
  QDateTime serverNow() override { return now; }
  state::Subscription watch(std::function<void()>) override { return {}; }
};

}  // namespace vusk::screens::nodes
