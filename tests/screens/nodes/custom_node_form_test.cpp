// The own-node sheet over a real chain store: the manual form's checks and the entries it
// builds per protocol, pasted links named and made unique in line order before the existing
// nodes, and the toast a refused or failed save gives in place of "Saved".

#include <gtest/gtest.h>

#include "chains_test_support.h"
#include "screens/nodes/chains/custom_node_form.h"
#include "support/test_language.h"

namespace vusk::screens::nodes {
namespace {

class CustomNodeFormTest : public test::ChainsFixture {
 protected:
  // The tests compare whole English sentences, so the language is fixed here and reset afterwards
  // for other tests.
  void SetUp() override { test::useTestLanguage("en"); }
  void TearDown() override { test::resetTestLanguage(); }

  // Reads the notifier's memory and not the file, so make() must have been called. Names come in
  // the order the nodes are kept.
  std::vector<std::string> ownNames() const {
    std::vector<std::string> out;
    for (const auto& n : notifier->state().nodes) out.push_back(ownNodeShownName(n));
    return out;
  }
  // The name has spaces around it on purpose, so an expected "My node" also proves the trimming.
  static ManualNodeInput input(const char* protocol, const char* port = "443") {
    ManualNodeInput in;
    in.protocol = QString::fromLatin1(protocol);
    in.name = QStringLiteral(" My node ");
    in.server = QStringLiteral("1.2.3.4");
    in.port = QString::fromLatin1(port);
    return in;
  }
};

TEST_F(CustomNodeFormTest, FixedAndRequiredFieldsAreChecked) {
  // 0 and 65536 lie just outside the accepted range, whose upper end 65535 passes further down.
  // Text and an empty port fail with the same message.
  for (const char* port : {"0", "65536", "abc", ""}) {
    EXPECT_EQ(manualNodeFromInput(input("socks5", port)).error,
              QStringLiteral("Fill in name, server and port (number)"))
        << port;
  }
  ManualNodeInput noServer = input("socks5");
  // A server made only of spaces counts as empty.
  noServer.server = QStringLiteral("   ");
  EXPECT_FALSE(manualNodeFromInput(noServer).node);
  EXPECT_EQ(manualNodeFromInput(input("wireguard")).error,
            QStringLiteral("Still need to fill: Private Key, Public Key, IP Address"));
  // The list is joined the way the language lists things.
  test::useTestLanguage("zh_CN");
  // Three missing fields are joined by two separators.
  EXPECT_EQ(manualNodeFromInput(input("wireguard")).error.count(u'、'), 2);
  test::useTestLanguage("en");
  // No cipher is chosen here either, yet only the password is reported as missing.
  EXPECT_EQ(manualNodeFromInput(input("ss")).error, QStringLiteral("Still need to fill: Password"));
  const ManualNodeResult socks = manualNodeFromInput(input("socks5", "65535"));
  ASSERT_TRUE(socks.node);
  // Comparing the dumped text also fixes the key order, and shows that the port is written as a
  // number and that udp is switched on without being asked for.
  EXPECT_EQ(socks.node->dump(),
            R"({"name":"My node","type":"socks5","server":"1.2.3.4","port":65535,"udp":true})");
}

TEST_F(CustomNodeFormTest, ProtocolEntriesFollowTheirFields) {
  ManualNodeInput vless = input("vless");
  vless.texts[QStringLiteral("uuid")] = QStringLiteral("u-1");
  ManualNodeResult r = manualNodeFromInput(vless);
  ASSERT_TRUE(r.node);
  EXPECT_FALSE(r.node->contains("tls"));
  EXPECT_FALSE(r.node->contains("flow")) << "(empty) writes no flow";
  // The public key alone turns this into a reality entry: it adds tls and reality-opts. No server
  // name was given, so none is written.
  vless.texts[QStringLiteral("pbk")] = QStringLiteral("PK");
  r = manualNodeFromInput(vless);
  EXPECT_EQ((*r.node)["tls"], true);
  EXPECT_FALSE(r.node->contains("servername"));
  EXPECT_EQ((*r.node)["reality-opts"].dump(), R"({"public-key":"PK"})");
  vless.choices[QStringLiteral("flow")] = QStringLiteral("xtls-rprx-vision");
  EXPECT_EQ((*manualNodeFromInput(vless).node)["flow"], "xtls-rprx-vision");

  ManualNodeInput hy = input("hysteria2");
  hy.texts[QStringLiteral("password")] = QStringLiteral("p");
  hy.texts[QStringLiteral("obfs")] = QStringLiteral("anything");
  EXPECT_FALSE(manualNodeFromInput(hy).node->contains("obfs")) << "obfs without its password";
  hy.texts[QStringLiteral("obfs-password")] = QStringLiteral("op");
  r = manualNodeFromInput(hy);
  EXPECT_EQ((*r.node)["obfs"], "salamander");
  EXPECT_EQ((*r.node)["obfs-password"], "op");

  ManualNodeInput vmess = input("vmess");
  vmess.texts[QStringLiteral("uuid")] = QStringLiteral("u");
  vmess.texts[QStringLiteral("ws-path")] = QStringLiteral("/ws");
  r = manualNodeFromInput(vmess);
  // With no network chosen the entry falls back to tcp, and the path typed for ws is ignored until
  // ws is chosen.
  EXPECT_EQ((*r.node)["network"], "tcp");
  EXPECT_FALSE(r.node->contains("ws-opts")) << "a path only for ws";
  vmess.choices[QStringLiteral("network")] = QStringLiteral("ws");
  EXPECT_EQ((*manualNodeFromInput(vmess).node)["ws-opts"].dump(), R"({"path":"/ws"})");

  ManualNodeInput wg = input("wireguard");
  wg.texts[QStringLiteral("private-key")] = QStringLiteral("a");
  wg.texts[QStringLiteral("public-key")] = QStringLiteral("b");
  wg.texts[QStringLiteral("ip")] = QStringLiteral("10.0.0.2");
  // All three required fields are filled, so the node is built, and the optional key left empty is
  // omitted instead of being written as an empty string.
  EXPECT_FALSE(manualNodeFromInput(wg).node->contains("pre-shared-key"));
}

// The password typed for trojan stays when the protocol becomes ss; ss starts on its first
// cipher; the secret fields are the obscured ones.
TEST_F(CustomNodeFormTest, FieldsKeepTheirTextsAcrossProtocols) {
  CustomNodeFormModel form(make());
  EXPECT_EQ(form.tab(), 0);
  EXPECT_EQ(form.protocol(), QStringLiteral("socks5"));
  form.setProtocol(QStringLiteral("trojan"));
  // Texts are kept by field key and not by protocol, so trojan and ss share the one stored under
  // "password".
  form.setFieldText(QStringLiteral("password"), QStringLiteral("secret"));
  form.setProtocol(QStringLiteral("ss"));
  EXPECT_EQ(form.fieldText(QStringLiteral("password")), QStringLiteral("secret"));
  EXPECT_EQ(form.fieldChoice(QStringLiteral("cipher")), QStringLiteral("aes-128-gcm"));
  QStringList secret;
  // Several of these protocols have a password field, so a key is added only the first time it is
  // seen. The expected list follows that first appearance.
  for (const char* p : {"socks5", "ss", "hysteria2", "tuic", "wireguard"})
    for (const auto& f : protocolFields(QString::fromLatin1(p)))
      if (f.secret && !secret.contains(f.key)) secret << f.key;
  EXPECT_EQ(secret, (QStringList{"password", "obfs-password", "private-key", "psk"}));
  EXPECT_EQ(protocolLabel(QStringLiteral("socks5")),
            QStringLiteral("SOCKS5 (bare proxy · common exit)"));
}

TEST_F(CustomNodeFormTest, ManualSaveNamesUniquelyAndToastsTheTypedName) {
  // Own nodes must not share a name with subscription nodes either, so "My node" is already taken
  // before anything is saved.
  groups = {test::chainTestGroup("Proxy", {"My node"})};
  CustomNodeFormModel form(make());
  int closed = 0;
  QObject::connect(&form, &CustomNodeFormModel::closeRequested, [&] { ++closed; });
  form.setTab(1);
  form.setName(QStringLiteral("My node"));
  form.setServer(QStringLiteral("1.2.3.4"));
  // The bad port comes first: the save must give an error toast, store nothing and leave the sheet
  // open. The single close counted at the end therefore belongs to the second save.
  form.setPort(QStringLiteral("abc"));
  test::awaitTask(form.saveManualCustomNode());
  EXPECT_EQ(toasts.texts(ToastKind::error),
            QStringList{QStringLiteral("Fill in name, server and port (number)")});
  EXPECT_TRUE(notifier->state().nodes.empty());
  form.setPort(QStringLiteral("1080"));
  test::awaitTask(form.saveManualCustomNode());
  EXPECT_EQ(ownNames(), (std::vector<std::string>{"My node 2"})) << "a subscription node has it";
  // The toast repeats the name as typed, although the node is stored as "My node 2".
  EXPECT_EQ(toasts.texts(ToastKind::success), QStringList{QStringLiteral("Saved My node")});
  EXPECT_EQ(closed, 1);
  EXPECT_FALSE(form.busy());
  // Checked in the file as well, since the names above come only from memory.
  EXPECT_EQ(stored().nodes.size(), 1u);
}

TEST_F(CustomNodeFormTest, PastedLinksAreNamedInOrderBeforeTheExistingNodes) {
  auto& chains = make();
  // No name is given, so the node takes the one after "#" in its link.
  test::awaitTask(importShareLinks(chains, QStringLiteral("trojan://p@old.example:443#Old"), {}));
  // The lines end in both "\n" and "\r\n", and each ending must split the links cleanly.
  const QString three = QStringLiteral(
      "trojan://p@a.example:443#A\n"
      "trojan://p@b.example:443#B\r\n"
      "trojan://p@c.example:443#C");
  // The given name is trimmed to "X" and numbered from 1 because there are several links. The new
  // nodes go in front of "Old" and keep their line order.
  const OwnNodeAddResult r =
      test::awaitTask(importShareLinks(chains, three, QStringLiteral(" X ")));
  EXPECT_EQ(r.stored, 3);
  EXPECT_TRUE(r.save.saved());
  EXPECT_EQ(ownNames(), (std::vector<std::string>{"X 1", "X 2", "X 3", "Old"}));

  // Two links with the same name: the second gets " 2"; one named link takes the name itself.
  test::awaitTask(importShareLinks(
      chains, QStringLiteral("trojan://p@d.example:443#Same\ntrojan://p@e.example:443#Same"), {}));
  test::awaitTask(
      importShareLinks(chains, QStringLiteral("trojan://p@f.example:443#F"), QStringLiteral("Y")));
  EXPECT_EQ(ownNames(),
            (std::vector<std::string>{"Y", "Same", "Same 2", "X 1", "X 2", "X 3", "Old"}));

  // Three equal entries show the numbering alone: index 2 becomes "Z 3". A name of only spaces
  // counts as none, so the entry keeps its own "n".
  std::vector<ConfigValue> entries(3, ConfigValue{{"name", "n"}});
  const auto named = nameImportedNodes(entries, QStringLiteral("Z"));
  EXPECT_EQ(named[2]["name"], "Z 3");
  EXPECT_EQ(nameImportedNodes(entries, QStringLiteral("  "))[0]["name"], "n");
}

TEST_F(CustomNodeFormTest, PasteFailuresToastAndTouchNothing) {
  CustomNodeFormModel form(make());
  // Taken after make(), so a rebuild during loading would not be counted against the failed
  // pastes.
  const int before = rebuilds;
  // Nothing has been pasted yet, so this is the empty input case.
  test::awaitTask(form.parseAndAddLinks());
  EXPECT_EQ(toasts.texts(ToastKind::error),
            QStringList{QStringLiteral("No valid nodes parsed, check the link format")});
  form.setPasteText(
      QStringLiteral("vless://11111111-2222-3333-4444-555555555555@h.example:443"
                     "?type=kcp#K"));
  test::awaitTask(form.parseAndAddLinks());
  EXPECT_EQ(toasts.texts(ToastKind::error).last(),
            QStringLiteral("VLESS does not support mKCP transport (VMess only)"));
  EXPECT_EQ(rebuilds, before) << "the chain state is untouched";
  // The store had no file at the start, so its absence shows that the failed pastes wrote nothing.
  EXPECT_FALSE(std::filesystem::exists(file()));

  // One refused link does not block the others: the bad line stays in the text, and only the good
  // one is added and counted.
  form.setPasteText(form.pasteText() + QStringLiteral("\ntrojan://p@good.example:443#Good"));
  test::awaitTask(form.parseAndAddLinks());
  EXPECT_EQ(toasts.texts(ToastKind::success), QStringList{QStringLiteral("Added 1 custom node")});
}

// A store whose saved nodes could not be deciphered refuses the write: the sheet says so in
// place of "Saved", the old file stays and the node is kept in memory.
TEST_F(CustomNodeFormTest, ALockedStoreToastsTheLockInsteadOfSaved) {
  // The file has to be spoiled before make() loads it, or the notifier would not be frozen.
  lockStore();
  std::ifstream in(file(), std::ios::binary);
  // The raw bytes are kept to show later that the refused save left the file exactly as it was.
  const std::string before((std::istreambuf_iterator<char>(in)), {});
  CustomNodeFormModel form(make());
  // The rest of the test means nothing unless the load really froze writing, so it stops here
  // otherwise.
  ASSERT_TRUE(notifier->writeFrozen());
  form.setName(QStringLiteral("Mine"));
  form.setServer(QStringLiteral("5.6.7.8"));
  form.setPort(QStringLiteral("1080"));
  test::awaitTask(form.saveManualCustomNode());
  EXPECT_TRUE(toasts.texts(ToastKind::success).isEmpty()) << "no Saved toast";
  ASSERT_EQ(toasts.texts(ToastKind::error).size(), 1);
  EXPECT_TRUE(toasts.texts(ToastKind::error)[0].startsWith(
      QStringLiteral("Saved custom nodes can't be decrypted")));
  EXPECT_EQ(ownNames(), (std::vector<std::string>{"Mine"})) << "kept in memory";
  std::ifstream again(file(), std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), {}), before);

  // Pasting meets the same refusal as the manual form: one more error toast, two in all, and still
  // no success toast.
  form.setPasteText(QStringLiteral("trojan://p@a.example:443#A"));
  test::awaitTask(form.parseAndAddLinks());
  EXPECT_TRUE(toasts.texts(ToastKind::success).isEmpty());
  EXPECT_EQ(toasts.texts(ToastKind::error).size(), 2);
}

// Closing the sheet while a save runs: the node is still stored, nothing is shown.
TEST_F(CustomNodeFormTest, ClosingWhileSavingStoresButShowsNothing) {
  auto& chains = make();
  // Set only after make(), whose awaited load would hang on any rebuild it started while the gate
  // is closed.
  holdRebuilds = true;
  auto form = std::make_unique<CustomNodeFormModel>(chains);
  form->setName(QStringLiteral("Late"));
  form->setServer(QStringLiteral("5.6.7.8"));
  form->setPort(QStringLiteral("1080"));
  // Runs until the held rebuild and returns there, which leaves the form busy and the save
  // unfinished.
  auto saving = form->saveManualCustomNode();
  EXPECT_TRUE(form->busy());
  // The save is still waiting when its form is destroyed, so what runs after the gate opens must
  // not touch the form. The notifier belongs to the fixture and lives on.
  form.reset();
  rebuildGate.set(true);
  test::awaitTask(std::move(saving));
  EXPECT_EQ(ownNames(), (std::vector<std::string>{"Late"}));
  EXPECT_TRUE(toasts.shown.empty());
}

}  // namespace
}  // namespace vusk::screens::nodes
