/*
 * Keeps one node's card in step with the holders and services it depends on. Changed inputs lead
 * to rebind, which drops the old subscriptions, clears the cached values and, once the inputs are
 * complete, subscribes for the new group and node. The listeners store what they receive and emit
 * changed, and the getters derive the shown values from the inputs and that cache. The actions
 * only call the services and write no cached value themselves, so what they alter appears when a
 * watched source reports it.
 */
#include "screens/nodes/cards/node_card_model.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "models/enum_traits.h"
#include "screens/nodes/cards/node_card_rules.h"
#include "state/app_holders.h"
#include "state/group_views.h"
#include "ui_kit/text/countries.h"

namespace vusk::screens::nodes {

namespace {
std::string s(const QString& v) { return v.toStdString(); }
}  // namespace

NodeCardModel::NodeCardModel(QObject* parent) : QObject(parent) {}

// The listeners write to this object's fields, so they are dropped first, while those fields still
// exist.
NodeCardModel::~NodeCardModel() {
  watches_.clear();
  QObject::disconnect(weightsConnection_);
}

// The pointer is held in a QPointer, which turns null when the services object is destroyed; that
// is why later uses test it again.
void NodeCardModel::setServices(NodeCardServices* services) {
  if (services_ == services) return;
  services_ = services;
  emit inputsChanged();
  rebind();
}

// An equal value returns early, because a rebind throws away every subscription. inputsChanged
// goes out before the rebind, so its handlers can still read cached values of the former node.
#define VUSK_CARD_SETTER(Name, member)         \
  void NodeCardModel::Name(const QString& v) { \
    if (member == v) return;                   \
    member = v;                                \
    emit inputsChanged();                      \
    rebind();                                  \
  }
VUSK_CARD_SETTER(setGroupName, groupName_)
VUSK_CARD_SETTER(setGroupType, groupType_)
VUSK_CARD_SETTER(setNodeName, nodeName_)
VUSK_CARD_SETTER(setNodeType, nodeType_)
VUSK_CARD_SETTER(setTestUrl, testUrl_)
#undef VUSK_CARD_SETTER

void NodeCardModel::componentComplete() {
  // QML assigns the initial properties between classBegin and this call, so the setters' rebinds
  // only clear until now and one full round of subscriptions follows. A model created in C++
  // starts complete, and its setters bind at once.
  complete_ = true;
  rebind();
}

GroupType NodeCardModel::type() const {
  return enumFromName<GroupType>(s(groupType_)).value_or(GroupType::Selector);
}

Proxy NodeCardModel::node() const { return Proxy{s(nodeName_), s(nodeType_), std::nullopt}; }

// The delay watch and testDelay both take their URL from here, so a test concerns the same node
// and URL pair that the card watches.
std::optional<std::string> NodeCardModel::url() const {
  if (testUrl_.isEmpty()) return std::nullopt;
  return s(testUrl_);
}

// Subscriptions go before the fields are cleared, and the fields before anything new is bound, so
// a card given another node never keeps the former one's selection, delay or rank.
void NodeCardModel::rebind() {
  watches_.clear();
  QObject::disconnect(weightsConnection_);
  selected_ = false;
  saved_.reset();
  favorite_ = false;
  delay_.reset();
  desc_.clear();
  rank_.reset();
  // changed is still emitted, so that the view drops to the cleared values.
  if (!complete_ || !services_ || nodeName_.isEmpty()) {
    emit changed();
    return;
  }
  state::Container& c = services_->container();
  const std::string group = s(groupName_);
  const std::string name = s(nodeName_);
  // The trailing true asks for a call with the current value at once; selected_ is filled nowhere
  // else. `name` is captured by copy because the listener outlives this method.
  watches_.push_back(c.holder(vusk::holders::getSelectedProxyNameProvider, group)
                         .listen(
                             [this, name](const auto&, const std::optional<std::string>& next) {
                               selected_ = next && *next == name;
                               emit changed();
                             },
                             true));
  // The saved choice is kept apart from the current selection because pinned() needs it: in an
  // automatic group the two can differ.
  watches_.push_back(c.holder(vusk::holders::getProxyNameProvider, group)
                         .listen(
                             [this](const auto&, const std::optional<std::string>& next) {
                               saved_ = next;
                               emit changed();
                             },
                             true));
  // For a node that shows no delay, delay_ stays empty and delayState gives "none".
  if (showsDelay()) {
    watches_.push_back(c.holder(vusk::holders::getDelayProvider, std::pair(name, url()))
                           .listen(
                               [this](const auto&, const std::optional<std::int64_t>& next) {
                                 delay_ = next;
                                 emit changed();
                               },
                               true));
  }
  watches_.push_back(c.holder(vusk::holders::getProxyDescProvider, std::pair(name, s(nodeType_)))
                         .listen(
                             [this](const auto&, const std::string& next) {
                               desc_ = QString::fromStdString(next);
                               emit changed();
                             },
                             true));
  // Whether a node is a favourite is asked of the services, and the answer can change with the
  // store or with the current profile, so both lead to the same recheck. These listeners get no
  // initial call; favorite_ is read directly below.
  watches_.push_back(
      c.holder(holders::nodeFavoritesStoreProvider).listen([this](const auto&, const auto&) {
        refreshFavorite();
      }));
  watches_.push_back(
      c.holder(vusk::holders::currentProfileIdProvider).listen([this](const auto&, const auto&) {
        refreshFavorite();
      }));
  favorite_ = services_->isFavorite(name);
  // Weights come through a signal of the services rather than a holder, so they need their own
  // connection. The new weights are requested last, after connecting, so that an immediate answer
  // is not missed.
  if (smartGroup()) {
    rank_ = services_->smartWeights().weightOf(group, name);
    weightsConnection_ =
        connect(services_, &NodeCardServices::smartWeightsChanged, this,
                [this](const QString& changedGroup) {
                  // The signal is shared by the cards of different groups, so each ignores those
                  // that name another group.
                  if (changedGroup != groupName_ || !services_) return;
                  rank_ = services_->smartWeights().weightOf(s(groupName_), s(nodeName_));
                  emit changed();
                });
    services_->scheduleSmartWeights(group);
  }
  // Announces favorite_ and rank_, which were set above without a signal.
  emit changed();
}

void NodeCardModel::refreshFavorite() {
  if (!services_) return;
  const bool next = services_->isFavorite(s(nodeName_));
  // A change of the store may concern other nodes, so only a real change for this one is
  // announced.
  if (next == favorite_) return;
  favorite_ = next;
  emit changed();
}

bool NodeCardModel::pinned() const {
  // A saved choice counts as a pin only where the group selects by itself; in other groups it is
  // the ordinary selection.
  return autoSelectGroup() && saved_ && *saved_ == s(nodeName_);
}

QString NodeCardModel::favoriteTooltip() const {
  return favorite_ ? userMessage("nodeFavoriteRemove", "Remove from favorites")
                   : userMessage("nodeFavoriteAdd", "Add to favorites");
}

QString NodeCardModel::flag() const {
  const auto code = ui::countryCodeOfName(nodeName_);
  return code ? ui::flagFromCode(*code) : QString();
}

QString NodeCardModel::tileName() const { return ui::stripLeadingFlag(nodeName_); }

QString NodeCardModel::cardName() const { return ui::flagPrefixedName(nodeName_); }

bool NodeCardModel::groupNode() const { return isGroupNode(node()); }

bool NodeCardModel::autoSelectGroup() const { return isAutoSelectGroupType(type()); }

bool NodeCardModel::showsDelay() const { return vusk::screens::nodes::showsDelay(node()); }

QString NodeCardModel::delayState() const {
  if (!delay_) return QStringLiteral("none");
  // Zero marks a running test, not a result of 0 ms, and an empty delay_ means none is known. So 0
  // gives "running", while 120 and -1 both give "value".
  if (*delay_ == 0) return QStringLiteral("running");
  return QStringLiteral("value");
}

QString NodeCardModel::delayText() const {
  // Both cases without a result give no text; negative results pass on to delayLabel.
  if (!delay_ || *delay_ == 0) return {};
  return delayLabel(*delay_);
}

QString NodeCardModel::chipTone() const { return toString(delayChipTone(delay_)); }

QColor NodeCardModel::cardDelayColor() const {
  if (!delay_ || *delay_ == 0) return QColor(Qt::transparent);
  return vusk::screens::nodes::cardDelayColor(*delay_);
}

QString NodeCardModel::description() const {
  return tileDescription(smartGroup(), rank_, groupNode(), desc_, node());
}

QString NodeCardModel::smartRank() const { return smartRankText(rank_, nodeType_); }

void NodeCardModel::tap() {
  if (!services_) return;
  // selected_ is left alone here and follows when the selection holder reports the switch.
  services_->selectNode(s(groupName_), s(nodeName_), type());
}

void NodeCardModel::testDelay() {
  // The same test as in rebind: without a delay watch the card would have nowhere to show the
  // result.
  if (!services_ || !showsDelay()) return;
  startDetached(services_->testNodeDelay(node(), url()));
}

void NodeCardModel::toggleFavorite() {
  if (!services_) return;
  // The star is not flipped in advance; it changes through refreshFavorite once the favourites
  // holder does.
  startDetached(services_->toggleFavorite(s(nodeName_)));
}

QColor NodeCardModel::descriptionAccent(const QColor& accent, bool dark) const {
  return vusk::screens::nodes::descriptionAccent(accent, dark);
}

void NodeCardModel::openFavoriteSheet() {
  if (!services_) return;
  startDetached(services_->openNodeFavoriteSheet(s(nodeName_)));
}

}  // namespace vusk::screens::nodes
