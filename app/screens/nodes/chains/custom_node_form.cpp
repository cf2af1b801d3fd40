/*
 * Turns hand-typed fields or pasted share links into proxy entries and puts them at the front of
 * the own-node list. For the manual path, manualNodeFromInput checks the form and builds an entry,
 * then addCustomNode validates it, makes its name unique and stores it. The pasted path goes
 * through importShareLinks, which does the same for a batch. Both meet in storeInFront, which
 * hands the notifier an edit holding the whole new list. CustomNodeFormModel holds the typed
 * state, runs either path as a coroutine with busy_ set, and checks alive_ after the wait before
 * it touches itself again.
 */
#include "screens/nodes/chains/custom_node_form.h"

#include <QVariantMap>
#include <algorithm>

#include "core_config/node_validation.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "share_link/share_link_parser.h"

namespace vusk::screens::nodes {

namespace {

QString optionalText() { return userMessage("optional", "optional"); }
// Appends the translated hint, so "Short ID" becomes "Short ID (optional)". It changes the label
// alone: what must be filled is decided by requiredFieldKeys.
QString withOptional(const QString& label) {
  return label + QStringLiteral(" (") + optionalText() + QStringLiteral(")");
}

QString passwordLabel() { return userMessage("password", "Password"); }

std::string text(const QString& s) { return s.trimmed().toStdString(); }

// A text of nothing but spaces counts as not filled. valueOf trims in the same way, so a key that
// passes here gives a non-empty value there.
bool filled(const std::map<QString, QString>& texts, const QString& key) {
  const auto it = texts.find(key);
  return it != texts.end() && !it->second.trimmed().isEmpty();
}

QString valueOf(const std::map<QString, QString>& texts, const QString& key) {
  const auto it = texts.find(key);
  return it == texts.end() ? QString() : it->second.trimmed();
}

// Maps whatever protocolValues does not list to socks5. The match is case-sensitive, so "VLESS"
// becomes socks5 too.
QString knownProtocol(const QString& protocol) {
  return protocolValues().contains(protocol) ? protocol : QStringLiteral("socks5");
}

// The chosen option of a choice field: the stored one, else the field's first option.
QString choiceOf(const ManualNodeInput& input, const QString& key) {
  // An empty stored choice is treated like a missing one and falls through to the first option.
  // For vmess, "network" without a choice gives "tcp".
  const auto it = input.choices.find(key);
  if (it != input.choices.end() && !it->second.isEmpty()) return it->second;
  for (const auto& f : protocolFields(input.protocol))
    if (f.key == key && !f.options.isEmpty()) return f.options.first();
  // Reached for a key the protocol does not have, and for plain text fields, which have no options
  // to fall back on.
  return {};
}

// The node list with `front` before the present own nodes.
ConfigValue prepended(const std::vector<ConfigValue>& front, const ConfigValue& present) {
  // The order inside `front` is kept: A and B put before a present list of X give A, B, X.
  ConfigValue nodes = ConfigValue::array();
  for (const auto& n : front) nodes.push_back(n);
  // A present value that is no array, such as null, adds nothing, and the result is `front` alone.
  if (present.is_array())
    for (const auto& n : present) nodes.push_back(n);
  return nodes;
}

// Takes `front` by value so that the coroutine frame owns the entries across the wait. `chains` is
// held by reference and has to outlive the task.
QCoro::Task<ChainSaveOutcome> storeInFront(ProxyChainNotifier& chains,
                                           std::vector<ConfigValue> front) {
  ChainEdit edit;
  // The edit carries the complete list, not just the additions, so it must be built from the state
  // as it is now. The callers therefore wait for a pending operation first, and nothing suspends
  // between this read and the call to applyProxyChain.
  edit.nodes = prepended(front, chains.state().nodes);
  QCoro::Task<ChainSaveOutcome> applying =
      chains.applyProxyChain(updateCurrentChain(chains.state(), edit), false);
  const ChainSaveOutcome outcome = co_await std::move(applying);
  co_return outcome;
}

// Gives an empty string when the entry has no name or one that is not a string, so callers can
// compare names without checking the type.
std::string entryName(const ConfigValue& entry) {
  const auto it = entry.find("name");
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

QStringList protocolValues() {
  // The position here is the index that protocolIndex and setProtocolIndex exchange with the view,
  // and protocolLabels follows the same order. A value added here also needs its own branch in
  // protocolFields and manualNodeFromInput, because the last branch of both treats whatever is
  // left as wireguard.
  return {QStringLiteral("socks5"),    QStringLiteral("http"), QStringLiteral("vless"),
          QStringLiteral("vmess"),     QStringLiteral("ss"),   QStringLiteral("trojan"),
          QStringLiteral("hysteria2"), QStringLiteral("tuic"), QStringLiteral("wireguard")};
}

QString protocolLabel(const QString& protocol) {
  // An unknown name comes back as it is, not as the socks5 label, since this function does not go
  // through knownProtocol.
  if (protocol == u"socks5")
    return QStringLiteral("SOCKS5 (") + userMessage("socks5Desc", "bare proxy · common exit") +
           QStringLiteral(")");
  if (protocol == u"http") return QStringLiteral("HTTP");
  if (protocol == u"vless") return QStringLiteral("VLESS (Reality/XTLS)");
  if (protocol == u"vmess") return QStringLiteral("VMess");
  if (protocol == u"ss") return QStringLiteral("Shadowsocks");
  if (protocol == u"trojan") return QStringLiteral("Trojan");
  if (protocol == u"hysteria2") return QStringLiteral("Hysteria2");
  if (protocol == u"tuic") return QStringLiteral("TUIC");
  if (protocol == u"wireguard") return QStringLiteral("WireGuard");
  return protocol;
}

// The keys are the form's own and need not match the names in the core entry: "pbk" ends up as
// public-key inside reality-opts, "cc" as congestion-controller and "psk" as pre-shared-key.
// manualNodeFromInput looks the same keys up again, so a rename has to be made in both places.
// Using one key in several protocols, as with "password", is what carries a typed text over when
// the protocol changes.
std::vector<ProtocolField> protocolFields(const QString& protocolIn) {
  const QString protocol = knownProtocol(protocolIn);
  const QString sni = QStringLiteral("SNI");
  const QString uuid = QStringLiteral("UUID");
  if (protocol == u"socks5" || protocol == u"http")
    return {{QStringLiteral("username"), withOptional(userMessage("username", "Username")), {}},
            {QStringLiteral("password"), withOptional(passwordLabel()), {}, true}};
  if (protocol == u"vless")
    return {{QStringLiteral("uuid"), uuid, {}},
            {QStringLiteral("servername"), sni, {}},
            {QStringLiteral("pbk"), userMessage("realityPublicKey", "Reality Public Key"), {}},
            {QStringLiteral("sid"), withOptional(QStringLiteral("Short ID")), {}},
            {QStringLiteral("flow"),
             QStringLiteral("Flow"),
             {userMessage("emptyOption", "(empty)"), QStringLiteral("xtls-rprx-vision")}}};
  if (protocol == u"vmess")
    return {{QStringLiteral("uuid"), uuid, {}},
            {QStringLiteral("network"),
             userMessage("transport", "Transport"),
             {QStringLiteral("tcp"), QStringLiteral("ws"), QStringLiteral("grpc")}},
            {QStringLiteral("ws-path"), withOptional(userMessage("wsPath", "WS Path")), {}},
            {QStringLiteral("grpc-sn"),
             withOptional(userMessage("grpcServiceName", "gRPC Service Name")),
             {}}};
  if (protocol == u"ss")
    return {{QStringLiteral("cipher"),
             userMessage("cipher", "Cipher"),
             {QStringLiteral("aes-128-gcm"), QStringLiteral("aes-256-gcm"),
              QStringLiteral("chacha20-ietf-poly1305"), QStringLiteral("2022-blake3-aes-128-gcm")}},
            {QStringLiteral("password"), passwordLabel(), {}, true}};
  if (protocol == u"trojan")
    return {{QStringLiteral("password"), passwordLabel(), {}, true},
            {QStringLiteral("sni"), sni, {}}};
  if (protocol == u"hysteria2")
    return {{QStringLiteral("password"), userMessage("passwordAuth", "Password/Auth"), {}, true},
            {QStringLiteral("sni"), sni, {}},
            {QStringLiteral("obfs"), withOptional(QStringLiteral("obfs")), {}},
            {QStringLiteral("obfs-password"),
             withOptional(userMessage("obfsPassword", "Obfs Password (salamander)")),
             {},
             true}};
  if (protocol == u"tuic")
    return {{QStringLiteral("uuid"), uuid, {}},
            {QStringLiteral("password"), passwordLabel(), {}, true},
            {QStringLiteral("sni"), sni, {}},
            {QStringLiteral("cc"),
             userMessage("congestionControl", "Congestion Control"),
             {QStringLiteral("bbr"), QStringLiteral("cubic"), QStringLiteral("new_reno")}}};
  // wireguard
  return {{QStringLiteral("private-key"), userMessage("privateKey", "Private Key"), {}, true},
          {QStringLiteral("public-key"), userMessage("peerPublicKey", "Peer Public Key"), {}},
          {QStringLiteral("ip"), userMessage("localIp", "Local IP"), {}},
          {QStringLiteral("psk"),
           withOptional(userMessage("preSharedKey", "Pre-shared Key")),
           {},
           true}};
}

// manualNodeFromInput writes the keys returned here without a has() check. Dropping one from the
// list would let an empty value into the entry. socks5 and http return an empty list, as their
// username and password may stay blank.
QStringList requiredFieldKeys(const QString& protocolIn) {
  const QString protocol = knownProtocol(protocolIn);
  if (protocol == u"vless" || protocol == u"vmess" || protocol == u"tuic")
    return {QStringLiteral("uuid")};
  if (protocol == u"ss" || protocol == u"trojan" || protocol == u"hysteria2")
    return {QStringLiteral("password")};
  if (protocol == u"wireguard")
    return {QStringLiteral("private-key"), QStringLiteral("public-key"), QStringLiteral("ip")};
  return {};
}

// A new required key needs a line here, or the toast shows the raw key.
QString missingFieldLabel(const QString& key) {
  if (key == u"uuid") return QStringLiteral("UUID");
  if (key == u"password") return passwordLabel();
  if (key == u"private-key") return userMessage("privateKey", "Private Key");
  if (key == u"public-key") return userMessage("publicKey", "Public Key");
  if (key == u"ip") return userMessage("ipAddress", "IP Address");
  return key;
}

ManualNodeResult manualNodeFromInput(const ManualNodeInput& input) {
  const QString protocol = knownProtocol(input.protocol);
  const QString name = input.name.trimmed();
  const QString server = input.server.trimmed();
  // toInt reports failure through portOk, which covers an empty field and text such as "80a". The
  // range check then refuses 0 and 65536, while " 443 " is trimmed and accepted.
  bool portOk = false;
  const int port = input.port.trimmed().toInt(&portOk);
  if (name.isEmpty() || server.isEmpty() || !portOk || port < 1 || port > 65535)
    return {std::nullopt,
            userMessage("fillNameServerPort", "Fill in name, server and port (number)")};
  // The labels joined the way the language lists things ("a, b" or "a、b").
  QString missing;
  // Builds the list from left to right by joining the text so far with the next label. A wireguard
  // form with none of its keys filled gives "Private Key", then "Private Key, Public Key", then
  // "Private Key, Public Key, IP Address" in English.
  for (const QString& key : requiredFieldKeys(protocol))
    if (!filled(input.texts, key))
      missing = missing.isEmpty()
                    ? missingFieldLabel(key)
                    : userMessage("listJoin", "{1}, {2}", missing, missingFieldLabel(key));
  if (!missing.isEmpty())
    return {std::nullopt, userMessage("stillNeedToFill", "Still need to fill: {1}", missing)};

  const auto& t = input.texts;
  // has decides whether an optional key is written at all, and val gives its trimmed text. Leaving
  // a blank key out keeps empty strings out of the entry.
  auto has = [&](const char* key) { return filled(t, QString::fromLatin1(key)); };
  auto val = [&](const char* key) { return text(valueOf(t, QString::fromLatin1(key))); };
  ConfigValue node = ConfigValue::object();
  node["name"] = name.toStdString();
  node["type"] = protocol.toStdString();
  node["server"] = server.toStdString();
  // Stored as the parsed number, not as the typed text.
  node["port"] = port;
  node["udp"] = true;
  if (protocol == u"socks5" || protocol == u"http") {
    if (has("username")) node["username"] = val("username");
    if (has("password")) node["password"] = val("password");
    if (protocol == u"http") node["tls"] = false;
  } else if (protocol == u"vless") {
    node["uuid"] = val("uuid");
    // Either field turns TLS on. With both blank the entry gets no tls key, and a filled "pbk"
    // alone sets tls without a servername.
    if (has("servername") || has("pbk")) {
      node["tls"] = true;
      if (has("servername")) node["servername"] = val("servername");
    }
    const QString flow = choiceOf(input, QStringLiteral("flow"));
    // The first flow option is a translated placeholder, and seedChoices stores it as the choice.
    // It is recognised by comparing with the same message that protocolFields uses, so both calls
    // must stay alike or the placeholder would be written as the flow.
    if (!flow.isEmpty() && flow != userMessage("emptyOption", "(empty)"))
      node["flow"] = flow.toStdString();
    if (has("pbk")) {
      ConfigValue reality = ConfigValue::object();
      reality["public-key"] = val("pbk");
      // A short ID counts only together with a public key; typed alone, it is left out.
      if (has("sid")) reality["short-id"] = val("sid");
      node["reality-opts"] = reality;
    }
  } else if (protocol == u"vmess") {
    node["uuid"] = val("uuid");
    node["alterId"] = 0;
    node["cipher"] = "auto";
    QString network = choiceOf(input, QStringLiteral("network"));
    if (network.isEmpty()) network = QStringLiteral("tcp");
    node["network"] = network.toStdString();
    // Texts typed for another transport stay in the form, so the chosen network is checked as
    // well. With "grpc" chosen, a path typed earlier for "ws" is not written.
    if (network == u"ws" && has("ws-path")) node["ws-opts"] = ConfigValue{{"path", val("ws-path")}};
    if (network == u"grpc" && has("grpc-sn"))
      node["grpc-opts"] = ConfigValue{{"grpc-service-name", val("grpc-sn")}};
  } else if (protocol == u"ss") {
    QString cipher = choiceOf(input, QStringLiteral("cipher"));
    if (cipher.isEmpty()) cipher = QStringLiteral("aes-128-gcm");
    node["cipher"] = cipher.toStdString();
    node["password"] = val("password");
  } else if (protocol == u"trojan") {
    node["password"] = val("password");
    if (has("sni")) node["sni"] = val("sni");
  } else if (protocol == u"hysteria2") {
    node["password"] = val("password");
    if (has("sni")) node["sni"] = val("sni");
    // The obfs text only switches the obfuscation on: salamander is the one the core knows.
    if (has("obfs") && has("obfs-password")) {
      node["obfs"] = "salamander";
      node["obfs-password"] = val("obfs-password");
    }
  } else if (protocol == u"tuic") {
    node["uuid"] = val("uuid");
    node["password"] = val("password");
    if (has("sni")) node["sni"] = val("sni");
    QString cc = choiceOf(input, QStringLiteral("cc"));
    if (cc.isEmpty()) cc = QStringLiteral("bbr");
    node["congestion-controller"] = cc.toStdString();
  } else {  // wireguard
    node["private-key"] = val("private-key");
    node["public-key"] = val("public-key");
    node["ip"] = val("ip");
    if (has("psk")) node["pre-shared-key"] = val("psk");
  }
  return {node, {}};
}

std::vector<ConfigValue> nameImportedNodes(std::vector<ConfigValue> entries, const QString& name) {
  const std::string base = name.trimmed().toStdString();
  if (base.empty()) return entries;
  if (entries.size() == 1) {
    entries[0]["name"] = base;
    return entries;
  }
  // Three entries named "US" become "US 1", "US 2" and "US 3". An empty list passes through
  // unchanged.
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i]["name"] = base + " " + std::to_string(i + 1);
  return entries;
}

QCoro::Task<OwnNodeAddResult> addCustomNode(ProxyChainNotifier& chains, ConfigValue entry) {
  if (!isUsableProxyNode(entry)) co_return OwnNodeAddResult{};
  // Other code can run during this wait and change the chain state, so the taken names are read
  // after it. Reading them earlier could let a clash through.
  co_await chains.awaitPendingOperation();
  const std::string unique = uniqueName(entryName(entry), chains.takenNodeNames());
  if (unique != entryName(entry)) entry["name"] = unique;
  QCoro::Task<ChainSaveOutcome> storing = storeInFront(chains, {std::move(entry)});
  const ChainSaveOutcome outcome = co_await std::move(storing);
  co_return OwnNodeAddResult{1, outcome};
}

// Text and name are taken by value because the coroutine may outlive the strings its caller holds.
QCoro::Task<OwnNodeAddResult> importShareLinks(ProxyChainNotifier& chains, QString text,
                                               QString name) {
  std::vector<ConfigValue> parsed = parseShareLinks(text);
  if (parsed.empty()) co_return OwnNodeAddResult{};
  co_await chains.awaitPendingOperation();
  std::set<std::string> taken = chains.takenNodeNames();
  std::vector<ConfigValue> kept;
  // Numbering happens before unusable entries are dropped, so a gap can remain: if the second of
  // three is refused, "US 1" and "US 3" are stored.
  for (ConfigValue& entry : nameImportedNodes(std::move(parsed), name)) {
    if (!isUsableProxyNode(entry)) continue;
    const std::string unique = uniqueName(entryName(entry), taken);
    if (unique != entryName(entry)) entry["name"] = unique;
    // Adds each kept name to the set, so that two pasted entries with the same name do not clash
    // with each other either.
    taken.insert(unique);
    kept.push_back(std::move(entry));
  }
  if (kept.empty()) co_return OwnNodeAddResult{};
  // Counted before the move below, which leaves `kept` without its entries.
  const int count = static_cast<int>(kept.size());
  QCoro::Task<ChainSaveOutcome> storing = storeInFront(chains, std::move(kept));
  const ChainSaveOutcome outcome = co_await std::move(storing);
  co_return OwnNodeAddResult{count, outcome};
}

// --- the sheet ---

CustomNodeFormModel::CustomNodeFormModel(ProxyChainNotifier& chains, QObject* parent)
    : QObject(parent), chains_(chains) {
  seedChoices();
}

// Running coroutines hold their own copy of this shared flag. It outlives the object and tells
// them not to touch its members any more.
CustomNodeFormModel::~CustomNodeFormModel() { *alive_ = false; }

void CustomNodeFormModel::setTab(int tab) {
  // Out-of-range values are pulled to the nearest tab: -1 becomes 0 and 5 becomes 1.
  tab = std::clamp(tab, 0, 1);
  if (tab == tab_) return;
  tab_ = tab;
  emit tabChanged();
}

void CustomNodeFormModel::setBusy(bool on) {
  if (on == busy_) return;
  busy_ = on;
  emit busyChanged();
}

void CustomNodeFormModel::setProtocol(const QString& protocol) {
  // Normalising first means that input_.protocol holds a listed value at all times, so
  // protocolIndex finds it and does not return -1. An unknown name given while socks5 is active
  // changes nothing and sends no signal.
  const QString next = knownProtocol(protocol);
  if (next == input_.protocol) return;
  input_.protocol = next;
  // Must come before the signals, since views read the field list again when fieldsChanged
  // arrives.
  seedChoices();
  emit protocolChanged();
  emit fieldsChanged();
}

int CustomNodeFormModel::protocolIndex() const {
  return static_cast<int>(protocolValues().indexOf(input_.protocol));
}

QStringList CustomNodeFormModel::protocolLabels() const {
  QStringList labels;
  for (const auto& p : protocolValues()) labels << protocolLabel(p);
  return labels;
}

void CustomNodeFormModel::setProtocolIndex(int index) {
  const QStringList values = protocolValues();
  // An index outside the list, such as -1 for no selection, is ignored and the protocol stays.
  if (index >= 0 && index < values.size()) setProtocol(values[index]);
}

void CustomNodeFormModel::seedChoices() {
  // A choice already stored is left alone: "ws" picked for vmess is still there after a switch to
  // ss and back.
  for (const auto& f : protocolFields(input_.protocol))
    if (!f.options.isEmpty() && !input_.choices.count(f.key))
      input_.choices[f.key] = f.options.first();
}

QVariantList CustomNodeFormModel::fields() const {
  QVariantList out;
  // Each entry carries both "text" and "choice", and the view picks by "options". A text field's
  // choice is normally empty, because choiceOf finds no option for it.
  for (const auto& f : protocolFields(input_.protocol)) {
    QVariantMap m;
    m.insert(QStringLiteral("key"), f.key);
    m.insert(QStringLiteral("label"), f.label);
    m.insert(QStringLiteral("options"), f.options);
    m.insert(QStringLiteral("secret"), f.secret);
    m.insert(QStringLiteral("text"), fieldText(f.key));
    m.insert(QStringLiteral("choice"), fieldChoice(f.key));
    out << m;
  }
  return out;
}

void CustomNodeFormModel::setPasteText(const QString& t) {
  // Returning on an equal value, here and in the setters below, stops a view that writes its text
  // back from setting off another round of textsChanged.
  if (t == pasteText_) return;
  pasteText_ = t;
  emit textsChanged();
}
void CustomNodeFormModel::setPasteName(const QString& t) {
  if (t == pasteName_) return;
  pasteName_ = t;
  emit textsChanged();
}
void CustomNodeFormModel::setName(const QString& t) {
  if (t == input_.name) return;
  input_.name = t;
  emit textsChanged();
}
void CustomNodeFormModel::setServer(const QString& t) {
  if (t == input_.server) return;
  input_.server = t;
  emit textsChanged();
}
void CustomNodeFormModel::setPort(const QString& t) {
  if (t == input_.port) return;
  input_.port = t;
  emit textsChanged();
}

// Field edits are not announced as a change of `fields`: the view's own text is the source while
// it is shown, and rebuilding the list would reset the field being typed in.
void CustomNodeFormModel::setFieldText(const QString& key, const QString& text) {
  // Kept exactly as typed, so fieldText gives the same characters back. Trimming waits until the
  // entry is built.
  input_.texts[key] = text;
}
void CustomNodeFormModel::setFieldChoice(const QString& key, const QString& choice) {
  input_.choices[key] = choice;
}
QString CustomNodeFormModel::fieldText(const QString& key) const {
  const auto it = input_.texts.find(key);
  return it == input_.texts.end() ? QString() : it->second;
}
QString CustomNodeFormModel::fieldChoice(const QString& key) const { return choiceOf(input_, key); }

QVariantMap CustomNodeFormModel::texts() const {
  QVariantMap m;
  m.insert(QStringLiteral("title"), userMessage("addYourNode", "Add your own node"));
  m.insert(QStringLiteral("pasteLink"), userMessage("pasteLink", "Paste Link"));
  m.insert(QStringLiteral("manualEntry"), userMessage("manualEntry", "Manual Entry"));
  m.insert(QStringLiteral("nodeName"), userMessage("nodeName", "Node Name"));
  m.insert(QStringLiteral("nodeNameOptional"), withOptional(userMessage("nodeName", "Node Name")));
  m.insert(QStringLiteral("nodeNameHint"), userMessage("nodeNameHint", "My US node"));
  m.insert(QStringLiteral("linkHint"),
           QStringLiteral("vless://…  ss://…  vmess://…  trojan://…  hysteria2://…"));
  m.insert(QStringLiteral("pasteLinkHint"),
           userMessage("pasteLinkHint",
                       "Copy the link from your own server panel and paste it here to auto-parse. "
                       "Supports vless / vmess / ss / trojan / hysteria2 / tuic / socks5 / http; "
                       "paste several at once (one per line)."));
  m.insert(QStringLiteral("parseAndAdd"), userMessage("parseAndAdd", "Parse & Add"));
  m.insert(QStringLiteral("protocolType"), userMessage("protocolType", "Protocol Type"));
  m.insert(QStringLiteral("serverAddress"), userMessage("serverAddress", "Server Address"));
  m.insert(QStringLiteral("serverAddressHint"),
           userMessage("serverAddressHint", "1.2.3.4 or domain"));
  m.insert(QStringLiteral("port"), userMessage("port", "Port"));
  m.insert(QStringLiteral("saveNode"), userMessage("saveNode", "Save Node"));
  return m;
}

void CustomNodeFormModel::saveNode() {
  // The coroutine checks busy_ again because it is public and can also be started directly.
  if (!busy_) startDetached(saveManualCustomNode());
}

void CustomNodeFormModel::parseAndAdd() {
  if (!busy_) startDetached(parseAndAddLinks());
}

void CustomNodeFormModel::finishStored(const OwnNodeAddResult& result, const QString& savedText) {
  if (result.save.saved()) {
    showSuccessToast(savedText);
  } else {
    // Kept in memory but not written: say so instead of "Saved".
    showErrorToast(result.save.userText());
  }
  // Comes last because a receiver may destroy the sheet and this object with it. No member may be
  // used after it, in this method or in its callers.
  emit closeRequested();
}

QCoro::Task<void> CustomNodeFormModel::saveManualCustomNode() {
  if (busy_) co_return;
  const ManualNodeResult built = manualNodeFromInput(input_);
  if (!built.node) {
    showErrorToast(built.error);
    co_return;
  }
  const QString typedName = input_.name.trimmed();
  // A copy of the shared pointer, not a reference to the member, since the member is gone if the
  // sheet closes during the wait.
  auto alive = alive_;
  ProxyChainNotifier& chains = chains_;
  // Set before the first wait, so that a second press during the save is turned away by the busy
  // check.
  setBusy(true);
  // Starts with stored at 0. A refused entry and an exception swallowed below therefore take the
  // same path, and busy_ is cleared in both cases.
  OwnNodeAddResult result;
  try {
    QCoro::Task<OwnNodeAddResult> adding = addCustomNode(chains, *built.node);
    result = co_await std::move(adding);
  } catch (...) {
  }
  if (!*alive) co_return;  // the sheet closed meanwhile: the node is stored, nothing is shown
  setBusy(false);
  if (result.stored == 0) {
    showErrorToast(userMessage("nodeUnusableCheckFields",
                               "Node details are incomplete or the key format is invalid. Not "
                               "saved."));
    co_return;
  }
  finishStored(result, userMessage("savedNodeName", "Saved {1}", typedName));
}

QCoro::Task<void> CustomNodeFormModel::parseAndAddLinks() {
  if (busy_) co_return;
  // Copies of the pasted text and name, so that edits made during the import affect neither what
  // is stored nor the error looked up afterwards.
  const QString text = pasteText_;
  const QString name = pasteName_;
  auto alive = alive_;
  ProxyChainNotifier& chains = chains_;
  setBusy(true);
  OwnNodeAddResult result;
  try {
    QCoro::Task<OwnNodeAddResult> importing = importShareLinks(chains, text, name);
    result = co_await std::move(importing);
  } catch (...) {
  }
  // Has to precede setBusy, which writes to a member of an object that may no longer exist.
  if (!*alive) co_return;
  setBusy(false);
  if (result.stored == 0) {
    // Looks for a specific link error in the text that was imported. The general message is used
    // when there is none, for example when links parse but their entries are refused as unusable.
    const std::optional<ShareLinkError> error = firstShareLinkError(text);
    showErrorToast(
        error ? shareLinkErrorText(*error)
              : userMessage("noValidNodesParsed", "No valid nodes parsed, check the link format"));
    co_return;
  }
  finishStored(result,
               result.stored == 1
                   ? userMessage("nodesAddedCountOne", "Added {1} custom node", result.stored)
                   : userMessage("nodesAddedCount", "Added {1} custom nodes", result.stored));
}

}  // namespace vusk::screens::nodes
