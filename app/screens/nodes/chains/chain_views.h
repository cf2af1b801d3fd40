#pragma once

// The proxy-chain page and its pieces as view-models over ProxyChainNotifier: the page (locked
// card, banner, chain tabs, the diagram of the current chain with its two slots), the node
// picker of one slot (own nodes first, then the subscription's nodes; the node in the other slot
// is greyed out), the inactive-chain banner the home screen shows too, and the two rename
// dialogs. They hold no chain state of their own: every change goes through the notifier and
// they rebuild when it tells them.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/proxy_chain_notifier.h"
#include "foundation/toasts.h"

namespace vusk::screens::nodes {

class CustomNodeFormModel;

// The banner's lines, joined by line breaks: the missing entry, the missing exit, the exit in a
// provider's set, then the tap hint (tappable) or "Choose again below.". Empty without a check.
QString chainBannerText(const std::optional<ProxyChainCheck>& check, bool tappable);
// A chain tab's label: the display name without its "🔗 " prefix.
QString chainTabLabel(const std::string& displayName);

// The dialog kind both renames open; its view is ChainRenameDialog.qml of this module.
inline constexpr char kChainRenameDialogKind[] = "chainRename";
QUrl chainRenameDialogUrl();
// The dialog of a rename: a chain's label (at most 30 characters, with a hint) or an own node's
// name (at most 40). Properties: title, value, fieldLabel, hint, maxLength, cancelText,
// confirmText.
DialogContent chainRenameDialogContent(const ChainInputRequest& request);
// Opens it through the app's navigator: the entered text, none when cancelled or dismissed.
QCoro::Task<std::optional<QString>> askChainRename(ChainInputRequest request);

// Follows the notifier while alive.
class ChainStateFollower {
 public:
  ChainStateFollower(ProxyChainNotifier& chains, std::function<void()> changed);
  ~ChainStateFollower();
  ChainStateFollower(const ChainStateFollower&) = delete;
  ChainStateFollower& operator=(const ChainStateFollower&) = delete;

 private:
  ProxyChainNotifier& chains_;
  int id_ = 0;
};

class ChainInactiveBannerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ shown NOTIFY changed)
  Q_PROPERTY(bool tappable READ tappable CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString text READ text NOTIFY changed)
 public:
  ChainInactiveBannerModel(ProxyChainNotifier& chains, bool tappable, QObject* parent = nullptr);
  bool shown() const { return chains_.check().has_value(); }
  bool tappable() const { return tappable_; }
  QString title() const;
  QString text() const { return chainBannerText(chains_.check(), tappable_); }

 signals:
  void changed();

 private:
  ProxyChainNotifier& chains_;
  bool tappable_;
  ChainStateFollower follower_;
};

class ChainNodePickerModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isEntry READ isEntry CONSTANT)
  Q_PROPERTY(QString title READ title CONSTANT)
  // {name, subtitle, enabled} per own node, in list order.
  Q_PROPERTY(QVariantList ownNodes READ ownNodes NOTIFY changed)
  // {name, enabled} per subscription node.
  Q_PROPERTY(QVariantList providerNodes READ providerNodes NOTIFY changed)
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  ChainNodePickerModel(ProxyChainNotifier& chains, bool isEntry, QObject* parent = nullptr);
  ~ChainNodePickerModel() override;

  bool isEntry() const { return isEntry_; }
  QString title() const;
  QVariantList ownNodes() const;
  QVariantList providerNodes() const;
  QVariantMap texts() const;
  // The node in the other slot of the current chain; none when it is empty.
  std::optional<std::string> otherSlotNode() const;

  // The other slot's node: an error toast, the sheet stays. Otherwise the slot is set (started,
  // not awaited) and the sheet closes.
  Q_INVOKABLE void pick(const QString& name);
  Q_INVOKABLE void renameNode(const QString& name);
  Q_INVOKABLE void deleteNode(const QString& name);
  // The own-node sheet shown over this one; the view deletes it when it closes.
  Q_INVOKABLE QObject* newCustomNodeForm();
  Q_INVOKABLE void releaseCustomNodeForm(QObject* form);
  Q_INVOKABLE void refresh() { emit changed(); }

 signals:
  void changed();
  void closeRequested();

 private:
  ProxyChainNotifier& chains_;
  bool isEntry_;
  ChainStateFollower follower_;
};

class ProxyChainPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(QObject* banner READ banner CONSTANT)
  // {index, label, complete, selected} per chain.
  Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
  Q_PROPERTY(bool canAddChain READ canAddChain NOTIFY changed)
  Q_PROPERTY(QString chainTitle READ chainTitle NOTIFY changed)
  Q_PROPERTY(bool showDelete READ showDelete NOTIFY changed)
  Q_PROPERTY(bool complete READ complete NOTIFY changed)
  Q_PROPERTY(QString entry READ entry NOTIFY changed)
  Q_PROPERTY(QString exit READ exit NOTIFY changed)
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit ProxyChainPageModel(ProxyChainNotifier& chains, QObject* parent = nullptr);
  ~ProxyChainPageModel() override;

  bool locked() const { return chains_.writeFrozen(); }
  QObject* banner() { return &banner_; }
  QVariantList tabs() const;
  bool canAddChain() const;
  QString chainTitle() const;
  bool showDelete() const;
  bool complete() const { return isCurrentChainComplete(chains_.state()); }
  QString entry() const;
  QString exit() const;
  QVariantMap texts() const;

  Q_INVOKABLE void selectChain(int index);
  Q_INVOKABLE void addChain();
  Q_INVOKABLE void renameChain();
  Q_INVOKABLE void deleteChain();
  Q_INVOKABLE void clearEntry();
  Q_INVOKABLE void clearExit();
  Q_INVOKABLE void discardOldNodes();
  // The picker of one slot; the view deletes it when its sheet closes.
  Q_INVOKABLE QObject* newPicker(bool isEntry);
  Q_INVOKABLE void releasePicker(QObject* picker);

 signals:
  void changed();

 private:
  ProxyChainNotifier& chains_;
  ChainInactiveBannerModel banner_;
  ChainStateFollower follower_;
};

}  // namespace vusk::screens::nodes
