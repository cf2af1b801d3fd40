#pragma once

// The row of small icon buttons beside the shield shell's node area and among the node
// selection page's actions: the proxy-chain page, the latency test of the group being tested,
// the subscription's re-download (a ring while any import runs, presses ignored then) and the
// node lists' sort and filter menu.

#include <QObject>
#include <QString>
#include <memory>

#include "ui_kit/screen_state/screen_state.h"

namespace vusk::screens::nodes {
class NodesLoadSources;
}

namespace vusk::screens::home {

class HomeCardActions;
class NodeListOptionsModel;

class HomeQuickActionsModel : public ui::ScreenState {
  Q_OBJECT
  Q_PROPERTY(bool updating READ updating NOTIFY changed)
  Q_PROPERTY(QString proxyChainLabel READ proxyChainLabel NOTIFY textsChanged)
  Q_PROPERTY(QString testLatencyLabel READ testLatencyLabel NOTIFY textsChanged)
  Q_PROPERTY(QString updateNodesLabel READ updateNodesLabel NOTIFY textsChanged)
  // NodeListOptionsModel (null before set-up).
  Q_PROPERTY(QObject* listOptions READ listOptions NOTIFY changed)

 public:
  // Both outlive the model. Nothing is read before setUp.
  HomeQuickActionsModel(HomeCardActions& actions, nodes::NodesLoadSources& imports,
                        QObject* parent = nullptr);
  ~HomeQuickActionsModel() override;

  bool updating() const { return updating_; }
  QString proxyChainLabel() const;
  QString testLatencyLabel() const;
  QString updateNodesLabel() const;
  QObject* listOptions() const;

  Q_INVOKABLE void openProxyChain();
  Q_INVOKABLE void testLatency();
  // The signed-in subscription's URL imported again with force; nothing without one or while an
  // import runs.
  Q_INVOKABLE void updateNodes();
  Q_INVOKABLE void refreshTexts() { emit textsChanged(); }

 signals:
  void changed();
  void textsChanged();

 protected:
  void onSetUp() override;

 private:
  void read();

  HomeCardActions& actions_;
  nodes::NodesLoadSources& imports_;
  NodeListOptionsModel* options_ = nullptr;
  bool updating_ = false;
};

}  // namespace vusk::screens::home
