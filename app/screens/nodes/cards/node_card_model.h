#pragma once

// The view-model behind one node of one group, for both looks (the full-width NodeTile and the
// grid's NodeCard): it keeps nothing of its own and shows the holders it reads (the group's
// selection and saved choice, the node's shown delay and description, the favourites, a Smart
// group's weights), each change rebuilding only the cards that read it.

#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/state/state_container.h"
#include "models/app_state.h"
#include "screens/nodes/cards/node_card_services.h"

namespace vusk::screens::nodes {

class NodeCardModel : public QObject, public QQmlParserStatus {
  Q_OBJECT
  QML_ELEMENT
  Q_INTERFACES(QQmlParserStatus)
  // Inputs.
  Q_PROPERTY(vusk::screens::nodes::NodeCardServices* services READ services WRITE setServices NOTIFY
                 inputsChanged)
  Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY inputsChanged)
  // The group's kind by name ("Selector", "URLTest", "Fallback", "LoadBalance", "Relay",
  // "Smart"); an unknown name counts as Selector.
  Q_PROPERTY(QString groupType READ groupType WRITE setGroupType NOTIFY inputsChanged)
  Q_PROPERTY(QString nodeName READ nodeName WRITE setNodeName NOTIFY inputsChanged)
  Q_PROPERTY(QString nodeType READ nodeType WRITE setNodeType NOTIFY inputsChanged)
  // The group list's test URL; empty for none.
  Q_PROPERTY(QString testUrl READ testUrl WRITE setTestUrl NOTIFY inputsChanged)

  // What the looks show.
  Q_PROPERTY(QString identity READ identity NOTIFY inputsChanged)
  Q_PROPERTY(bool selected READ selected NOTIFY changed)
  Q_PROPERTY(bool pinned READ pinned NOTIFY changed)
  Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
  Q_PROPERTY(QString favoriteTooltip READ favoriteTooltip NOTIFY changed)
  Q_PROPERTY(QString flag READ flag NOTIFY inputsChanged)
  Q_PROPERTY(QString tileName READ tileName NOTIFY inputsChanged)
  Q_PROPERTY(QString cardName READ cardName NOTIFY inputsChanged)
  Q_PROPERTY(bool groupNode READ groupNode NOTIFY inputsChanged)
  Q_PROPERTY(bool autoSelectGroup READ autoSelectGroup NOTIFY inputsChanged)
  Q_PROPERTY(bool smartGroup READ smartGroup NOTIFY inputsChanged)
  Q_PROPERTY(bool showsDelay READ showsDelay NOTIFY inputsChanged)
  // "none" (never tested), "running" (0) or "value" (a result, negative for none).
  Q_PROPERTY(QString delayState READ delayState NOTIFY changed)
  Q_PROPERTY(int delayValue READ delayValue NOTIFY changed)
  Q_PROPERTY(QString delayText READ delayText NOTIFY changed)
  // The tile chip's palette tone: "secondary", "accent", "warning" or "danger".
  Q_PROPERTY(QString chipTone READ chipTone NOTIFY changed)
  // The card's fixed colour for a result (transparent without one).
  Q_PROPERTY(QColor cardDelayColor READ cardDelayColor NOTIFY changed)
  // The tile's description line (rank text in Smart groups, group description, upper type).
  Q_PROPERTY(QString description READ description NOTIFY changed)
  // The card's description row: the node's description (NodeDescRow).
  Q_PROPERTY(QString descRow READ descRow NOTIFY changed)
  // The card's rank row in Smart groups: the rank text, else the node's type as reported.
  Q_PROPERTY(QString smartRank READ smartRank NOTIFY changed)
 public:
  explicit NodeCardModel(QObject* parent = nullptr);
  ~NodeCardModel() override;

  NodeCardServices* services() const { return services_; }
  void setServices(NodeCardServices* services);
  QString groupName() const { return groupName_; }
  void setGroupName(const QString& v);
  QString groupType() const { return groupType_; }
  void setGroupType(const QString& v);
  QString nodeName() const { return nodeName_; }
  void setNodeName(const QString& v);
  QString nodeType() const { return nodeType_; }
  void setNodeType(const QString& v);
  QString testUrl() const { return testUrl_; }
  void setTestUrl(const QString& v);

  QString identity() const { return groupName_ + QLatin1Char('.') + nodeName_; }
  bool selected() const { return selected_; }
  bool pinned() const;
  bool favorite() const { return favorite_; }
  QString favoriteTooltip() const;
  QString flag() const;
  QString tileName() const;
  QString cardName() const;
  bool groupNode() const;
  bool autoSelectGroup() const;
  bool smartGroup() const { return type() == GroupType::Smart; }
  bool showsDelay() const;
  QString delayState() const;
  int delayValue() const { return delay_ ? static_cast<int>(*delay_) : 0; }
  std::optional<std::int64_t> shownDelay() const { return delay_; }
  QString delayText() const;
  QString chipTone() const;
  QColor cardDelayColor() const;
  QString description() const;
  QString descRow() const { return desc_; }
  QString smartRank() const;

  // The primary tap: the controller's node switch for this group.
  Q_INVOKABLE void tap();
  // A tap on the delay chip or button.
  Q_INVOKABLE void testDelay();
  // The favourite star.
  Q_INVOKABLE void toggleFavorite();
  // The secondary gesture: the favourite sheet.
  Q_INVOKABLE void openFavoriteSheet();
  // The description pill's text colour for the tile's accent.
  Q_INVOKABLE QColor descriptionAccent(const QColor& accent, bool dark) const;

  void classBegin() override { complete_ = false; }
  void componentComplete() override;

 signals:
  void inputsChanged();
  void changed();

 private:
  GroupType type() const;
  Proxy node() const;
  std::optional<std::string> url() const;
  void rebind();
  void refreshFavorite();

  QPointer<NodeCardServices> services_;
  QString groupName_, groupType_, nodeName_, nodeType_, testUrl_;
  bool complete_ = true;
  bool selected_ = false;
  std::optional<std::string> saved_;
  bool favorite_ = false;
  std::optional<std::int64_t> delay_;
  QString desc_;
  std::optional<SmartRank> rank_;
  std::vector<state::Subscription> watches_;
  QMetaObject::Connection weightsConnection_;
};

}  // namespace vusk::screens::nodes
