#pragma once

// The home card that names the node traffic goes through (the group that matters for the
// outbound mode, its resolved node and a live delay badge) and opens the node selection page;
// while the core reports no groups it says why: loading (an import runs or is expected), load
// failed (with a retry) or no available nodes. The page it opens lists the nodes and closes
// itself once after a pick.

#include <QColor>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "screens/home/cards/home_card_rules.h"
#include "ui_kit/screen_state/screen_state.h"

namespace vusk::screens::nodes {
class FavoriteNamesSource;
class GroupNodeListModel;
class ProxiesPageModel;
class NodesLoadSources;
class NodesPageActions;
}  // namespace vusk::screens::nodes

namespace vusk::screens::home {

class HomeCardActions;
class HomeQuickActionsModel;

// An expected import counts as loading this long after the card is first shown.
inline constexpr Millis kNodeCardStartupGrace{15'000};
// After an import finished without groups, the card keeps loading this long for them.
inline constexpr Millis kNodeCardAwaitGroups{60'000};

class NodeSelectionCardModel : public ui::ScreenState {
  Q_OBJECT
  // "node" (a node is known), "loading", "loadFailed" or "empty".
  Q_PROPERTY(QString state READ state NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY textsChanged)
  Q_PROPERTY(QString label READ label NOTIFY changed)
  Q_PROPERTY(bool perConnection READ perConnection NOTIFY changed)
  Q_PROPERTY(QString perConnectionText READ perConnectionText NOTIFY textsChanged)
  // The badge of the resolved member: "hidden", "untested", "testing" or "value".
  Q_PROPERTY(QString badgeKind READ badgeKind NOTIFY changed)
  Q_PROPERTY(QColor badgeColor READ badgeColor NOTIFY changed)
  Q_PROPERTY(QString badgeText READ badgeText NOTIFY changed)
  Q_PROPERTY(QString importingText READ importingText NOTIFY textsChanged)
  Q_PROPERTY(QString pleaseWaitText READ pleaseWaitText NOTIFY textsChanged)
  Q_PROPERTY(QString failedText READ failedText NOTIFY textsChanged)
  Q_PROPERTY(QString retryLabel READ retryLabel NOTIFY textsChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY textsChanged)
  Q_PROPERTY(QString switchLabel READ switchLabel NOTIFY textsChanged)

 public:
  // Both outlive the model. Nothing is read before setUp.
  NodeSelectionCardModel(HomeCardActions& actions, nodes::NodesLoadSources& load,
                         QObject* parent = nullptr);
  ~NodeSelectionCardModel() override;

  QString state() const { return state_; }
  QString title() const;
  QString label() const { return target_.label; }
  bool perConnection() const { return target_.perConnection; }
  QString perConnectionText() const;
  QString badgeKind() const { return badge_.kind; }
  QColor badgeColor() const { return badge_.color; }
  QString badgeText() const { return badge_.text; }
  QString importingText() const;
  QString pleaseWaitText() const;
  QString failedText() const;
  QString retryLabel() const;
  QString emptyText() const;
  QString switchLabel() const;

  const NodeSelectionTarget& target() const { return target_; }
  bool startupGraceElapsed() const { return graceElapsed_; }
  bool awaitingGroupsAfterImport() const { return awaiting_; }

  // A tap on the card (and the empty state's Switch): the node selection page.
  Q_INVOKABLE void open();
  // The failed load's Retry.
  Q_INVOKABLE void retry();
  Q_INVOKABLE void refreshTexts() { emit textsChanged(); }

 signals:
  void changed();
  void textsChanged();

 protected:
  void onSetUp() override;
  void stopOutsideWork() override;

 private:
  void rebuild();
  void onImportState();
  void watchBadge(const std::string& member);
  void readBadge();

  HomeCardActions& actions_;
  nodes::NodesLoadSources& load_;
  QString state_ = QStringLiteral("loading");
  NodeSelectionTarget target_;
  DelayBadgeLook badge_{QStringLiteral("hidden"), QColor(), QString()};
  std::string badgeMember_;
  std::optional<std::int64_t> badgeDelay_;
  std::optional<std::int64_t> lastGoodDelay_;
  state::Subscription badgeWatch_;
  bool graceElapsed_ = false;
  bool awaiting_ = false;
  std::optional<Clock::TimerId> awaitTimer_;
  std::optional<QDateTime> lastFinishedAt_;
  bool builtWithoutGroups_ = true;
};

// Whether the skin puts its own node list on the node selection page (shield and aurora: the
// group node list); the other skins show the stock body, the nodes page under the route row.
bool skinHasNodeSelectionBody(std::string_view skinId);

// The page the card pushes: the node list under the title "Node" with the quick actions. Picking
// a node (the selection map changing while the page is the current route and there is a route
// to return to) asks the host once to close it.
class NodeSelectionPageModel : public ui::ScreenState {
  Q_OBJECT
  Q_PROPERTY(QString title READ title NOTIFY textsChanged)
  // The skin's own body: the group node list (null with the stock body).
  Q_PROPERTY(QObject* list READ list CONSTANT)
  // The stock body: the nodes page (null with the skin's own body).
  Q_PROPERTY(QObject* proxies READ proxies CONSTANT)
  Q_PROPERTY(bool stockBody READ stockBody CONSTANT)
  // The route row's node-line entry (NodeLineEntryModel); none: no route row.
  Q_PROPERTY(QObject* nodeLine READ nodeLine CONSTANT)
  Q_PROPERTY(QObject* quickActions READ quickActions CONSTANT)
  // Set by the host: the page is on top, and a route lies below it.
  Q_PROPERTY(bool currentRoute READ currentRoute WRITE setCurrentRoute NOTIFY routeChanged)
  Q_PROPERTY(bool canReturn READ canReturn WRITE setCanReturn NOTIFY routeChanged)
  Q_PROPERTY(bool closed READ closed NOTIFY closeRequested)
  // The node tiles' services (NodeCardServices); none: the list's plain rows.
  Q_PROPERTY(QObject* services READ services CONSTANT)

 public:
  struct Parts {
    HomeCardActions& actions;
    nodes::NodesPageActions& listActions;
    nodes::FavoriteNamesSource& favorites;
    nodes::NodesLoadSources& load;
    QObject* services = nullptr;
    QObject* nodeLine = nullptr;
    // The stock body (the nodes page) instead of the skin's own group node list.
    bool stockBody = false;
  };
  // Every part outlives the model. Nothing is read before setUp.
  explicit NodeSelectionPageModel(Parts parts, QObject* parent = nullptr);
  ~NodeSelectionPageModel() override;

  QString title() const;
  QObject* list() const;
  QObject* proxies() const;
  bool stockBody() const { return parts_.stockBody; }
  QObject* nodeLine() const { return parts_.nodeLine; }
  QObject* quickActions() const;
  // The body shown (the other one is not built).
  nodes::GroupNodeListModel& listModel() { return *list_; }
  nodes::ProxiesPageModel& proxiesModel() { return *proxies_; }
  HomeQuickActionsModel& quickActionsModel() { return *quick_; }
  bool currentRoute() const { return currentRoute_; }
  void setCurrentRoute(bool v);
  bool canReturn() const { return canReturn_; }
  void setCanReturn(bool v);
  bool closed() const { return closed_; }
  QObject* services() const { return parts_.services; }
  Q_INVOKABLE void refreshTexts() { emit textsChanged(); }

 signals:
  void textsChanged();
  void routeChanged();
  // Once, after a pick.
  void closeRequested();

 protected:
  void onSetUp() override;
  void stopOutsideWork() override;

 private:
  Parts parts_;
  std::unique_ptr<nodes::GroupNodeListModel> list_;
  std::unique_ptr<nodes::ProxiesPageModel> proxies_;
  std::unique_ptr<HomeQuickActionsModel> quick_;
  bool currentRoute_ = true;
  bool canReturn_ = true;
  bool closed_ = false;
};

}  // namespace vusk::screens::home
