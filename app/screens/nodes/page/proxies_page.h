#pragma once

// The nodes page: one tab per proxy group the running core reports, each holding that group's
// node grid, and the group picker for a tab row too wide to see whole. Choosing a tab makes its
// group the profile's current group and tests the group's delays once per group and visit (the
// same group twice in a row is not tested again; another group and back is). Without groups the
// page is the empty view.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/screen_state.h"
#include "screens/nodes/lists/favorite_names.h"
#include "screens/nodes/lists/node_card_grid.h"
#include "screens/nodes/page/nodes_empty_view.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::screens::nodes {

class NodesPageActions;

// The tab picker's animation to a chosen group.
inline constexpr int kGroupPickMs = 300;

class ProxiesPageModel : public ui::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QStringList groupNames READ groupNames NOTIFY tabsChanged)
  Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY tabsChanged)
  // The tab controller's index; -1 without one.
  Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
  Q_PROPERTY(QString currentGroupName READ currentGroupName NOTIFY selectorChanged)
  Q_PROPERTY(bool tabRowOverflows READ tabRowOverflows WRITE setTabRowOverflows NOTIFY
                 tabRowOverflowsChanged)
  Q_PROPERTY(bool mobileView READ mobileView NOTIFY layoutChanged)
  Q_PROPERTY(QString overflowIcon READ overflowIcon NOTIFY layoutChanged)
  Q_PROPERTY(QString pickerTitle READ pickerTitle NOTIFY textsChanged)
  // [{"name", "selected"}] of the group picker.
  Q_PROPERTY(QVariantList pickerChips READ pickerChips NOTIFY selectorChanged)
  Q_PROPERTY(QObject* emptyView READ emptyView CONSTANT)

 public:
  struct Parts {
    NodesPageActions& actions;
    FavoriteNamesSource& favorites;
    NodesLoadSources& load;
  };
  // Every part outlives the model. Nothing is read before setUp.
  explicit ProxiesPageModel(Parts parts, QObject* parent = nullptr);
  ~ProxiesPageModel() override;

  QStringList groupNames() const;
  bool hasGroups() const { return tabs_.has_value(); }
  int currentIndex() const { return tabs_ ? tabs_->index : -1; }
  QString currentGroupName() const;
  bool tabRowOverflows() const { return overflows_; }
  void setTabRowOverflows(bool overflows);
  bool mobileView() const { return mobile_; }
  QString overflowIcon() const;
  QString pickerTitle() const;
  QVariantList pickerChips() const;
  QObject* emptyView() const { return empty_.get(); }
  const std::optional<std::string>& lastAutoTestedGroup() const { return lastAutoTested_; }
  // How many tab controllers were made (a new one for every new list of names).
  int controllersMade() const { return controllersMade_; }

  // The tab page of the tab at `index`: that group's node grid; null out of range.
  Q_INVOKABLE QObject* gridAt(int index) const;
  // The user chose the tab at `index` (the controller notifies, also for the tab in force).
  Q_INVOKABLE void selectTab(int index);
  // A chip of the group picker: false when the name vanished meanwhile (the sheet stays open);
  // true when the sheet is to close, the tabs then move to the group.
  Q_INVOKABLE bool pickGroup(const QString& name);
  Q_INVOKABLE void refreshTexts() { emit textsChanged(); }

 signals:
  void tabsChanged();
  void currentIndexChanged();
  void selectorChanged();
  void tabRowOverflowsChanged();
  void layoutChanged();
  void textsChanged();
  // The tab row is to move to `index` over `durationMs` along the standard ease curve.
  void animateToIndex(int index, int durationMs);

 protected:
  void onSetUp() override;
  void stopOutsideWork() override;

 private:
  struct TabController {
    int count = 0;
    int index = 0;
  };
  void onSelector(const std::optional<ProxiesSelectorState>& previous,
                  const ProxiesSelectorState& next);
  void detachControllerListener();
  void handleTabChange(std::optional<int> index);

  Parts parts_;
  ProxiesSelectorState selector_;
  std::optional<TabController> tabs_;
  std::vector<std::unique_ptr<NodeCardGridModel>> grids_;
  std::vector<std::unique_ptr<NodeCardGridModel>> retired_;
  bool overflows_ = false;
  bool mobile_ = false;
  bool attached_ = false;
  std::optional<std::string> lastAutoTested_;
  int controllersMade_ = 0;
  std::unique_ptr<NodesEmptyViewModel> empty_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::nodes
