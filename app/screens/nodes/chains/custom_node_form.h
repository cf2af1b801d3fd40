#pragma once

// The "Add your own node" sheet: pasted share links or one hand-filled form per protocol become
// own nodes, each checked by the core-configuration rules, named so that it clashes with no other
// node or group, put at the front of the own-node list and applied. The sheet reports whether the
// change was saved: a store that refuses writes (its saved nodes could not be deciphered) or a
// failed write shows an error toast in place of "Saved", and the nodes stay in memory.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_chain_notifier.h"
#include "core_config/config_value.h"

namespace vusk::screens::nodes {

// One extra field of the manual form. Secret fields are drawn obscured with a reveal toggle.
struct ProtocolField {
  QString key;
  QString label;
  QStringList options;  // empty: a one-line text field
  bool secret = false;
};

// The nine protocols of the manual form, in order, and their shown labels.
QStringList protocolValues();
QString protocolLabel(const QString& protocol);
// The extra fields shown below server and port (an unknown protocol counts as socks5).
std::vector<ProtocolField> protocolFields(const QString& protocol);
// The extra keys that must be filled.
QStringList requiredFieldKeys(const QString& protocol);
// The label naming a missing key in the "Still need to fill" toast.
QString missingFieldLabel(const QString& key);

// What the manual form holds; texts are read trimmed.
struct ManualNodeInput {
  QString protocol = QStringLiteral("socks5");
  QString name;
  QString server;
  QString port;
  std::map<QString, QString> texts;    // by field key
  std::map<QString, QString> choices;  // by field key (none: the field's first option)
};

// The core proxy entry of the form, or the error toast's text when the fixed fields or the
// protocol's required fields are not filled.
struct ManualNodeResult {
  std::optional<ConfigValue> node;
  QString error;
};
ManualNodeResult manualNodeFromInput(const ManualNodeInput& input);

// Names pasted entries after `name` (trimmed): the name itself for one entry, else the name, a
// space and the entry's position from 1; the entries unchanged when the name is empty.
std::vector<ConfigValue> nameImportedNodes(std::vector<ConfigValue> entries, const QString& name);

// The outcome of storing new own nodes: how many were taken, and whether the change was saved.
struct OwnNodeAddResult {
  int stored = 0;
  ChainSaveOutcome save;
};
// One entry: refused (stored 0) when the core-configuration rules refuse it; else named uniquely,
// put first and applied without selecting the chain.
QCoro::Task<OwnNodeAddResult> addCustomNode(ProxyChainNotifier& chains, ConfigValue entry);
// Every usable entry of the pasted text, in line order, named with `name` and made unique one
// after another, put before the present own nodes and applied once. Nothing parsed or nothing
// usable leaves the chain state untouched.
QCoro::Task<OwnNodeAddResult> importShareLinks(ProxyChainNotifier& chains, QString text,
                                               QString name);

// The sheet's state while it is shown. Typed texts stay when the tab or the protocol changes; a
// field key several protocols share keeps its text and choice.
class CustomNodeFormModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY tabChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
  Q_PROPERTY(QString protocol READ protocol WRITE setProtocol NOTIFY protocolChanged)
  Q_PROPERTY(int protocolIndex READ protocolIndex NOTIFY protocolChanged)
  Q_PROPERTY(QStringList protocolLabels READ protocolLabels CONSTANT)
  // The current protocol's fields: {key, label, options, secret, text, choice}.
  Q_PROPERTY(QVariantList fields READ fields NOTIFY fieldsChanged)
  Q_PROPERTY(QString pasteText READ pasteText WRITE setPasteText NOTIFY textsChanged)
  Q_PROPERTY(QString pasteName READ pasteName WRITE setPasteName NOTIFY textsChanged)
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY textsChanged)
  Q_PROPERTY(QString server READ server WRITE setServer NOTIFY textsChanged)
  Q_PROPERTY(QString port READ port WRITE setPort NOTIFY textsChanged)
  // The texts of the sheet, by catalogue key (title, tabs, labels, hints, buttons).
  Q_PROPERTY(QVariantMap texts READ texts CONSTANT)
 public:
  explicit CustomNodeFormModel(ProxyChainNotifier& chains, QObject* parent = nullptr);
  ~CustomNodeFormModel() override;

  int tab() const { return tab_; }
  void setTab(int tab);
  bool busy() const { return busy_; }
  QString protocol() const { return input_.protocol; }
  void setProtocol(const QString& protocol);
  int protocolIndex() const;
  QStringList protocolLabels() const;
  Q_INVOKABLE void setProtocolIndex(int index);
  QVariantList fields() const;
  QString pasteText() const { return pasteText_; }
  void setPasteText(const QString& t);
  QString pasteName() const { return pasteName_; }
  void setPasteName(const QString& t);
  QString name() const { return input_.name; }
  void setName(const QString& t);
  QString server() const { return input_.server; }
  void setServer(const QString& t);
  QString port() const { return input_.port; }
  void setPort(const QString& t);
  QVariantMap texts() const;

  Q_INVOKABLE void setFieldText(const QString& key, const QString& text);
  Q_INVOKABLE void setFieldChoice(const QString& key, const QString& choice);
  // What a field holds now (the fields list carries the same to QML).
  QString fieldText(const QString& key) const;
  QString fieldChoice(const QString& key) const;

  // The two buttons (ignored while busy); they run on their own to the end even when the sheet
  // closes meanwhile.
  Q_INVOKABLE void saveNode();
  Q_INVOKABLE void parseAndAdd();
  QCoro::Task<void> saveManualCustomNode();
  QCoro::Task<void> parseAndAddLinks();

  const ManualNodeInput& input() const { return input_; }

 signals:
  void tabChanged();
  void busyChanged();
  void protocolChanged();
  void fieldsChanged();
  void textsChanged();
  // A successful save: the sheet closes itself.
  void closeRequested();

 private:
  void setBusy(bool on);
  // The first time a choice field is shown it takes its first option.
  void seedChoices();
  // Shows the saved toast or, when the store refused or failed, the error toast; closes on save.
  void finishStored(const OwnNodeAddResult& result, const QString& savedText);

  ProxyChainNotifier& chains_;
  int tab_ = 0;
  bool busy_ = false;
  QString pasteText_;
  QString pasteName_;
  ManualNodeInput input_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::nodes
