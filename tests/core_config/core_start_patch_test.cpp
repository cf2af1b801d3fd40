/*
 * Checks how a parsed configuration becomes the one the core is started with. Most tests build a
 * small YAML map with Y, pass it with the inputs from launch() to patchConfigForCoreStart, and
 * look at single keys of the map that comes back. coreStartChanges describes the same work as a
 * set of top-level edits, and one test holds both ways equal through withTopLevelChanges. The last
 * test writes a patched map into a temporary directory and reads it back.
 */
#include "core_config/core_start_patch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/temp_root.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

// Baseline inputs: TUN off and no helper unless a test asks for them. The pipe fields stay at
// their defaults, so a test that needs them sets them on the returned copy.
CoreStartInputs launch(bool tun = false, bool helper = false) {
  CoreStartInputs in;
  in.controllerPort = 41234;
  in.secret = "abcdefghijklmnopqrstuvwx";
  in.tunEnabled = tun;
  in.viaHelper = helper;
  return in;
}

// Lets a node list and a group's member list be compared in the same way: a map gives its name
// entry, any other value its own text.
std::vector<std::string> names(const ConfigValue& list) {
  std::vector<std::string> out;
  for (const auto& e : list)
    out.push_back(e.is_object() ? cfg::textForm(e["name"]) : cfg::textForm(e));
  return out;
}

TEST(CoreStartPatch, ReservedNamesAndGroupNamesAreRenamedWithoutTouchingGroups) {
  const ConfigValue in =
      Y(R"({proxies: [{name: GLOBAL}, {name: 'GLOBAL (2)'}, {name: Auto}, {name: B}],
    proxy-groups: [{name: Auto, type: select, proxies: [B, Auto, DIRECT]}]})");
  const ConfigValue out = patchConfigForCoreStart(in, launch());
  // GLOBAL is reserved, and "GLOBAL (2)" is already held by a later node, so the first node moves
  // on to (3). Numbering therefore has to know the names of the whole list, not just those before
  // the node.
  EXPECT_EQ(names(out["proxies"]),
            (std::vector<std::string>{"GLOBAL (3)", "GLOBAL (2)", "Auto (2)", "B"}));
  // The member Auto keeps meaning the group, so the node now called "Auto (2)" is not written into
  // the list.
  EXPECT_EQ(out["proxy-groups"], in["proxy-groups"]);
}

TEST(CoreStartPatch, GlobalNodeBecomesGlobal2) {
  const ConfigValue out = patchConfigForCoreStart(Y("{proxies: [{name: GLOBAL}]}"), launch());
  EXPECT_EQ(out["proxies"][0]["name"], "GLOBAL (2)");
}

TEST(CoreStartPatch, RepeatedNamesAreNumberedAndGroupsListEachOnce) {
  const ConfigValue in =
      Y(R"({proxies: [{name: A, p: 1}, {name: A, p: 2}, {name: A, p: 3}, {name: B}],
    proxy-groups: [{name: G1, type: select, proxies: [A, B]},
                   {name: G2, type: select, proxies: [A, A, null]}, notamap,
                   {name: G3, type: select}]})");
  const ConfigValue before = in;
  const ConfigValue out = patchConfigForCoreStart(in, launch());
  // The first holder keeps the plain name and later ones count up from 2, in list order.
  EXPECT_EQ(names(out["proxies"]), (std::vector<std::string>{"A", "A (2)", "A (3)", "B"}));
  // Only the name changes: the third node still carries its own p.
  EXPECT_EQ(out["proxies"][2]["p"], 3);
  // One mention of A stands for three nodes, so it expands in place to all of them, ahead of B.
  EXPECT_EQ(names(out["proxy-groups"][0]["proxies"]),
            (std::vector<std::string>{"A", "A (2)", "A (3)", "B"}));
  // A is listed twice here but is expanded once; the null member is passed through.
  EXPECT_EQ(out["proxy-groups"][1]["proxies"], Y(R"([A, 'A (2)', 'A (3)', null])"));
  EXPECT_EQ(out["proxy-groups"][2], "notamap");
  // A group without a member list must not gain one.
  EXPECT_FALSE(out["proxy-groups"][3].contains("proxies"));
  EXPECT_EQ(in, before) << "the input map must stay as it was";
}

TEST(CoreStartPatch, NodeNamedLikeGroupLeavesGroupMembersMeaningTheGroup) {
  const ConfigValue in =
      Y(R"({proxies: [{name: A}], proxy-groups: [{name: A, type: select, proxies: [DIRECT]},
    {name: S, type: select, proxies: [A]}]})");
  const ConfigValue out = patchConfigForCoreStart(in, launch());
  EXPECT_EQ(out["proxies"][0]["name"], "A (2)");
  // Unlike a name repeated among nodes, a name shared with a group is not expanded: S still points
  // at the group A, not at "A (2)".
  EXPECT_EQ(out["proxy-groups"][1]["proxies"], Y("[A]"));
}

TEST(CoreStartPatch, ControllerSecretAndPipeKeys) {
  const ConfigValue in = Y(R"({external-controller: "0.0.0.0:9090", external-controller-pipe: x,
    external-controller-pipe-sddl: y})");
  ConfigValue out = patchConfigForCoreStart(in, launch());
  EXPECT_EQ(out["external-controller"], "127.0.0.1:41234");
  EXPECT_EQ(out["secret"], "abcdefghijklmnopqrstuvwx");
  // With no pipe name in the inputs, the profile's own pipe keys are removed rather than
  // inherited.
  EXPECT_FALSE(out.contains("external-controller-pipe"));
  EXPECT_FALSE(out.contains("external-controller-pipe-sddl"));

  auto in2 = launch();
  in2.pipeName = "\\\\.\\pipe\\vuskcore-1-0000abcd";
  out = patchConfigForCoreStart(in, in2);
  EXPECT_EQ(out["external-controller-pipe"], "\\\\.\\pipe\\vuskcore-1-0000abcd");
  // A pipe name alone does not bring back the profile's descriptor y; that key comes from pipeSddl
  // or is absent.
  EXPECT_FALSE(out.contains("external-controller-pipe-sddl"));
  in2.pipeSddl = "D:P(A;;GA;;;OW)";
  out = patchConfigForCoreStart(in, in2);
  EXPECT_EQ(out["external-controller-pipe-sddl"], "D:P(A;;GA;;;OW)");
  // An empty name counts as no pipe. The descriptor goes too, although pipeSddl is still set from
  // the step before.
  in2.pipeName = "";
  out = patchConfigForCoreStart(in, in2);
  EXPECT_FALSE(out.contains("external-controller-pipe"));
  EXPECT_FALSE(out.contains("external-controller-pipe-sddl"));
}

TEST(CoreStartPatch, TunOffAsUserAddsNoTunDnsOrSniffer) {
  const ConfigValue out = patchConfigForCoreStart(Y("{mode: rule}"), launch());
  EXPECT_FALSE(out.contains("tun"));
  EXPECT_FALSE(out.contains("dns"));
  EXPECT_FALSE(out.contains("sniffer"));
  const ConfigValue withTun =
      patchConfigForCoreStart(Y("{tun: {enable: true, stack: system}}"), launch());
  // An existing tun map is switched off but not emptied, so the stack chosen in the profile
  // survives.
  EXPECT_EQ(withTun["tun"], Y("{enable: false, stack: system}"));
}

TEST(CoreStartPatch, TunOffThroughHelperFillsMinimums) {
  const ConfigValue out = patchConfigForCoreStart(Y("{mode: rule}"), launch(false, true));
  // Same configuration and TUN still off, but starting through the helper fills the whole block,
  // with enable left false.
  EXPECT_EQ(out["tun"], Y(R"({enable: false, stack: gvisor, auto-route: true, strict-route: true,
    dns-mode: hijack, auto-detect-interface: true, dns-hijack: ["any:53"]})"));
  EXPECT_EQ(out["dns"]["enhanced-mode"], "fake-ip");
  EXPECT_EQ(out["dns"]["fake-ip-filter"].size(), 4u);
  EXPECT_EQ(out["dns"]["default-nameserver"], Y(R"(["223.5.5.5", "119.29.29.29"])"));
  EXPECT_EQ(out["sniffer"],
            Y("{enable: true, sniff: {HTTP: {ports: [80, 8080]}, TLS: {ports: [443, 8443]}}}"));
}

TEST(CoreStartPatch, TunOnWithAutoRouteOffKeepsStrictRouteAndDnsModeAlone) {
  const ConfigValue out =
      patchConfigForCoreStart(Y("{tun: {auto-route: false}, dns: {}}"), launch(true));
  EXPECT_EQ(out["tun"]["enable"], true);
  // These two are filled in the helper test, where auto-route ends up true; the explicit false
  // here holds them back, while auto-detect-interface is added anyway.
  EXPECT_FALSE(out["tun"].contains("strict-route"));
  EXPECT_FALSE(out["tun"].contains("dns-mode"));
  EXPECT_EQ(out["tun"]["auto-detect-interface"], true);
  // An empty DNS map is kept (not replaced) and gets both bootstrap lists.
  EXPECT_EQ(out["dns"], Y(R"({default-nameserver: ["223.5.5.5", "119.29.29.29"],
    proxy-server-nameserver: ["223.5.5.5", "119.29.29.29"]})"));
}

TEST(CoreStartPatch, BootstrapResolverTextIsKept) {
  const ConfigValue out = patchConfigForCoreStart(
      Y(R"({dns: {default-nameserver: "1.2.3.4", proxy-server-nameserver: [9.9.9.9]}})"), launch());
  // A plain string counts as a set value and is not wrapped into a list or replaced by the
  // bootstrap pair.
  EXPECT_EQ(out["dns"]["default-nameserver"], "1.2.3.4");
  EXPECT_EQ(out["dns"]["proxy-server-nameserver"], Y("[9.9.9.9]"));
}

TEST(CoreStartPatch, OddShapesNeverThrow) {
  for (const char* text : {"{proxies: 3}", "{proxies: [1, null, {name: null}]}", "{dns: [1]}",
                           "{tun: 5}", "{proxy-groups: 7, proxies: [{name: A}, {name: A}]}"}) {
    // Both flags are on so that the TUN and DNS filling also meets values of the wrong kind. Only
    // the absence of an exception is checked, not the result.
    EXPECT_NO_THROW(patchConfigForCoreStart(Y(text), launch(true, true))) << text;
  }
}

// A launch changes only the keys it must: a subscription without a clash keeps its node list
// and groups as they are, and the patched map is the configuration with those changes made.
TEST(CoreStartPatch, ALaunchChangesOnlyTheKeysItMust) {
  const ConfigValue clean =
      Y(R"({mode: rule, proxies: [{name: A}, {name: B}], proxy-groups: [{name: G, proxies: [A]}],
    external-controller-pipe: old})");
  const TopLevelChanges changes = coreStartChanges(clean, launch());
  // A null pointer means the key is not among the edits, so the node list is left as it is instead
  // of being written again unchanged.
  EXPECT_EQ(cfg::get(changes.set, "proxies"), nullptr);
  EXPECT_EQ(cfg::get(changes.set, "proxy-groups"), nullptr);
  EXPECT_EQ(cfg::get(changes.set, "tun"), nullptr);
  // Removals are kept apart from the set map, since a missing key there means "unchanged".
  EXPECT_TRUE(changes.removes("external-controller-pipe"));
  EXPECT_EQ(withTopLevelChanges(clean, changes), patchConfigForCoreStart(clean, launch()));
  const ConfigValue clash =
      Y("{proxies: [{name: A}, {name: A}], proxy-groups: [{name: G, proxies: [A]}]}");
  const TopLevelChanges renamed = coreStartChanges(clash, launch());
  // A clash puts both lists among the edits, because the renamed node must also be reachable from
  // the group.
  EXPECT_EQ(names(renamed.set["proxies"]), (std::vector<std::string>{"A", "A (2)"}));
  EXPECT_EQ(names(renamed.set["proxy-groups"][0]["proxies"]),
            (std::vector<std::string>{"A", "A (2)"}));
}

class RunningConfigFile : public test::TempDirFixture {};

TEST_F(RunningConfigFile, WrittenWholeAndOwnerOnly) {
  const std::filesystem::path home = tempPath("core");
  const ConfigValue patched = patchConfigForCoreStart(Y("{mode: rule}"), launch());
  const auto file = writeRunningConfig(home, patched);
  EXPECT_EQ(file, home / "running_config.yaml");
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ConfigValue::parse(ss.str()), patched);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask drops the file type bits. Only the owner may read or write, as the file holds the
  // controller secret in plain text.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second write replaces it.
  writeRunningConfig(home, Y("{mode: global}"));
  std::ifstream again(file);
  std::stringstream s2;
  s2 << again.rdbuf();
  // The second text is shorter than the first, so bytes left over from the old file would spoil
  // this parse.
  EXPECT_EQ(ConfigValue::parse(s2.str())["mode"], "global");
}

}  // namespace
}  // namespace vusk
