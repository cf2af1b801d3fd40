/*
 * Tests the parts around the generator: switching IPv6 on by itself for nodes that need it,
 * keeping device keys and identities, the bootstrap configuration and the gate that lets callers
 * share one TUN helper install. Each test hands in callbacks that count calls, return prepared
 * answers or fail on demand, then checks results, counters and log lines. Waits run on a
 * VirtualClock, which awaitTask is given so that they can end. The IPv6 lookup cache and the
 * switch-on hook are shared by the whole process, so tests have to reset them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core_config/bootstrap_config.h"
#include "core_config/ipv6_intent.h"
#include "core_config/proxy_chain.h"
#include "core_config/tun_install_gate.h"
#include "core_config/veltra_nodes.h"
#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "platform/credential_store.h"
#include "support/await.h"
#include "support/temp_root.h"
#include "test_helpers.h"

namespace vusk {
namespace {

using test::Y;

// --- IPv6 intent ---

class Ipv6Intent : public test::TempDirFixture {
 protected:
  void SetUp() override {
    // The cache outlives a single test; an answer left by an earlier one would suppress lookups
    // and upset the counts.
    aaaaCache().clear();
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(tempPath("prefs.json")));
  }
  Ipv6IntentEnv env() {
    Ipv6IntentEnv e;
    e.prefs = prefs.get();
    // Counts the calls only; it does not change any state that autoEnableIpv6ForNodes reads. The
    // tests pass the current switch position themselves as the second argument.
    e.switchOn = [this]() -> QCoro::Task<void> {
      ++switchOns;
      co_return;
    };
    e.isSessionConnected = [this]() -> QCoro::Task<bool> { co_return connected; };
    e.lookupHasFamily = [this](std::string d, HostFamily f) -> QCoro::Task<std::optional<bool>> {
      ++lookups;
      auto it = answers.find({d, f});
      // A name and family not listed in answers counts as "no such address" (false). A listed
      // nullopt plays a lookup that timed out, which the code must not confuse with false.
      co_return it == answers.end() ? std::optional<bool>(false) : it->second;
    };
    e.setUserChoiceState = [this](bool v) { userChoice = v; };
    e.log = [this](const std::string& l) { lines.push_back(l); };
    return e;
  }
  bool pref(const char* key) { return test::awaitTask(prefs->prefsGetBool(key)); }

  std::unique_ptr<PreferencesStore> prefs;
  int switchOns = 0;
  int lookups = 0;
  bool connected = false;
  bool userChoice = false;
  std::map<std::pair<std::string, HostFamily>, std::optional<bool>> answers;
  std::vector<std::string> lines;
};

TEST(Ipv6Literal, Forms) {
  // Brackets, a zone after "%" and blanks around the address are all accepted.
  for (const char* yes : {"[2001:db8::1]", "fe80::1%eth0", "2001:db8::1", " ::1 "})
    EXPECT_TRUE(isIpv6Literal(ConfigValue(yes))) << yes;
  // "%fe80::1" has nothing before the zone mark, "[]" is empty inside the brackets, and "1:2" has
  // a colon without being an address.
  for (const char* no : {"example.com", "192.0.2.1", "%fe80::1", "[]", "1:2"})
    EXPECT_FALSE(isIpv6Literal(ConfigValue(no))) << no;
  EXPECT_FALSE(isIpv6Literal(ConfigValue(5)));
}

TEST(Ipv6Literal, DomainServersCapAtTwenty) {
  ConfigValue c = Y("{proxies: []}");
  // The 25 names stay distinct after lower-casing, so the cap of 20 alone decides the size checked
  // below.
  for (int i = 0; i < 25; ++i)
    c["proxies"].push_back({{"server", "N" + std::to_string(i) + ".Example.com"}});
  c["proxies"].push_back({{"server", "1.2.3.4"}});
  c["proxies"].push_back({{"server", "n0.example.com"}});
  const auto d = collectDomainServers(c);
  ASSERT_EQ(d.size(), 20u);
  // The first entry shows that names come out lower-cased and in the order of the nodes.
  EXPECT_EQ(d[0], "n0.example.com");
}

TEST_F(Ipv6Intent, LiteralNodeSwitchesOnOnceAndKeepsAuto) {
  const ConfigValue c = Y("{proxies: [{name: a, server: '2001:db8::1'}]}");
  EXPECT_TRUE(test::awaitTask(autoEnableIpv6ForNodes(c, false, env())));
  EXPECT_EQ(switchOns, 1);
  EXPECT_EQ(lines.back(), "[ipv6] 订阅里有 IPv6 地址的节点 → 自动打开 IPv6 开关");
  // Switching on automatically must not be recorded as the user's own choice, because a recorded
  // choice stops the automatism for good.
  EXPECT_FALSE(pref("ipv6_user_choice_v1"));
  // Already on: nothing more.
  EXPECT_FALSE(test::awaitTask(autoEnableIpv6ForNodes(c, true, env())));
  EXPECT_EQ(switchOns, 1);
  // An address written in the node itself settles the question without asking the resolver.
  EXPECT_EQ(lookups, 0);
}

TEST_F(Ipv6Intent, UserChoiceAndLegacyGuideStopIt) {
  const ConfigValue c = Y("{proxies: [{name: a, server: '2001:db8::1'}]}");
  // The mark of the old guide stands for a decision already made. The first call turns it into a
  // stored user choice, reports that through setUserChoiceState and notes the migration; the
  // second call then stops as well.
  test::awaitTask(prefs->prefsSetBool("ipv6_nodes_guide_shown_v1", true));
  EXPECT_FALSE(test::awaitTask(autoEnableIpv6ForNodes(c, false, env())));
  EXPECT_TRUE(pref("ipv6_legacy_guide_migrated_v1"));
  EXPECT_TRUE(pref("ipv6_user_choice_v1"));
  EXPECT_TRUE(userChoice);
  EXPECT_FALSE(test::awaitTask(autoEnableIpv6ForNodes(c, false, env())));
  EXPECT_EQ(switchOns, 0);
  // No registered action: nothing at all.
  auto e = env();
  e.switchOn = nullptr;
  EXPECT_FALSE(test::awaitTask(autoEnableIpv6ForNodes(c, false, e)));
}

TEST_F(Ipv6Intent, WithoutAnActionOfItsOwnTheInstalledSwitchOnRuns) {
  const ConfigValue c = Y("{proxies: [{name: a, server: '2001:db8::1'}]}");
  int hooked = 0;
  // The hook is one object for the whole process and is used when the environment has no switchOn.
  // This lambda refers to the local counter, so it must be taken out again before the test ends.
  enableIpv6Hook() = [&hooked]() -> QCoro::Task<void> {
    ++hooked;
    co_return;
  };
  auto e = env();
  e.switchOn = nullptr;
  EXPECT_TRUE(test::awaitTask(autoEnableIpv6ForNodes(c, false, e)));
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(switchOns, 0);
  enableIpv6Hook() = nullptr;
}

TEST_F(Ipv6Intent, AaaaOnlyDomainsProbedAndCached) {
  const ConfigValue c = Y("{proxies: [{server: v6.example.com}, {server: both.example.com}]}");
  // The first name has only an IPv6 address, the second has both, so the first alone makes the
  // profile need IPv6.
  answers[{"v6.example.com", HostFamily::ipv4}] = false;
  answers[{"v6.example.com", HostFamily::ipv6}] = true;
  answers[{"both.example.com", HostFamily::ipv4}] = true;
  answers[{"both.example.com", HostFamily::ipv6}] = true;
  EXPECT_TRUE(test::awaitTask(hasAaaaOnlyNode(c, env())));
  // Two names times two families. The repeated call below must leave the number at 4.
  EXPECT_EQ(lookups, 4);
  EXPECT_TRUE(test::awaitTask(hasAaaaOnlyNode(c, env())));
  EXPECT_EQ(lookups, 4) << "the answer is cached";
  EXPECT_TRUE(test::awaitTask(autoEnableIpv6ForNodes(c, false, env())));
  EXPECT_EQ(lines.back(), "[ipv6] 订阅里有域名只有 IPv6 地址(AAAA)的节点 → 自动打开 IPv6 开关");
}

TEST_F(Ipv6Intent, TimeoutsAreNotCachedAndConnectedSkipsLookups) {
  const ConfigValue c = Y("{proxies: [{server: slow.example.com}]}");
  // Each call asks for both families although this one gives no answer, so two calls make the 4
  // lookups expected below.
  answers[{"slow.example.com", HostFamily::ipv4}] = std::nullopt;
  EXPECT_FALSE(test::awaitTask(hasAaaaOnlyNode(c, env())));
  EXPECT_FALSE(test::awaitTask(hasAaaaOnlyNode(c, env())));
  EXPECT_EQ(lookups, 4) << "timeouts are probed again";
  connected = true;
  // Uses a name not seen before, so the unchanged count comes from the connected session and not
  // from a cached answer.
  const ConfigValue d = Y("{proxies: [{server: other.example.com}]}");
  EXPECT_FALSE(test::awaitTask(hasAaaaOnlyNode(d, env())));
  EXPECT_EQ(lookups, 4);
}

TEST_F(Ipv6Intent, SwitchOnFailureIsLoggedNotRaised) {
  auto e = env();
  e.switchOn = []() -> QCoro::Task<void> {
    throw std::runtime_error("save failed");
    // Never reached, but its presence makes the lambda a coroutine, so the error arrives through
    // the task as a failed save would.
    co_return;
  };
  const ConfigValue c = Y("{proxies: [{server: '::1'}]}");
  EXPECT_FALSE(test::awaitTask(autoEnableIpv6ForNodes(c, false, e)));
  EXPECT_EQ(lines.back(), "[ipv6] 自动打开 IPv6 失败(忽略): save failed");
}

TEST_F(Ipv6Intent, SystemLookupTimesOutOnTheClock) {
  VirtualClock clock;
  // A name under the reserved .invalid domain: either a quick failure (false) or, when the
  // resolver is slow, the virtual 2 s limit (none). Never a hang.
  const auto r = test::awaitTask(systemLookupHasFamily("nothing.invalid", HostFamily::ipv4, clock),
                                 clock, std::chrono::seconds(5), std::chrono::milliseconds(500));
  EXPECT_NE(r, std::optional<bool>(true));
}

// --- device-bound nodes ---

TEST(VeltraNodes, ProfileAndOnlyApiNodes) {
  // A profile needs a key, inline or as a file, and a URL that is not empty. The second case has
  // the key but an empty URL.
  EXPECT_TRUE(hasVeltraProfile(Y("{veltra-device-key-file: k, veltra-profile-url: u}")));
  EXPECT_FALSE(hasVeltraProfile(Y("{veltra-device-key: k, veltra-profile-url: ''}")));
  EXPECT_TRUE(hasOnlyApiProxyNodes(Y("{proxies: [{name: __vusk_api_fallback__}]}")));
  EXPECT_FALSE(hasOnlyApiProxyNodes(Y("{proxies: []}")));
  EXPECT_FALSE(hasOnlyApiProxyNodes(Y("{proxies: [{name: __vusk_api_fallback__}, {name: x}]}")));
  // Providers may bring nodes that are not listed in the configuration, so their presence alone
  // rules out "only API nodes".
  EXPECT_FALSE(hasOnlyApiProxyNodes(
      Y("{proxies: [{name: __vusk_api_fallback__}], proxy-providers: {p: {}}}")));
  ConfigValue c = Y("{veltra-profile: 1, veltra-device-id: 2, mode: rule}");
  // The result is false although two keys are removed, so it can't be read as "something changed".
  // The configuration is edited in place.
  EXPECT_FALSE(stripVeltraProfileKeys(c));
  EXPECT_EQ(c, Y("{mode: rule}"));
}

class VeltraKeyFile : public test::TempDirFixture {};

TEST_F(VeltraKeyFile, InlineKeyMovesToPrivateFileOnce) {
  const auto dir = tempPath("core");
  std::filesystem::create_directories(dir);
  const ConfigValue c = Y("{veltra-device-key: KEY1, veltra-profile-url: u}");
  // The result is a changed copy: the inline key is gone and the file is named relative to the
  // folder, not by its full path.
  const ConfigValue out = moveVeltraDeviceKeyToFile(c, dir);
  EXPECT_EQ(out, Y("{veltra-profile-url: u, veltra-device-key-file: veltra-device.key}"));
  const auto file = dir / "veltra-device.key";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The file holds a private key, so only its owner may read or write it.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Replacing the file through a temporary one would give it a new inode, so an equal number after
  // the second call shows it was left alone.
  const auto firstInode = st.st_ino;
  moveVeltraDeviceKeyToFile(c, dir);
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_ino, firstInode) << "the same key is not written twice";
  // Without an inline key the leftovers go.
  std::ofstream(dir / "veltra-device.key.tmp") << "x";
  EXPECT_EQ(moveVeltraDeviceKeyToFile(Y("{mode: rule}"), dir), Y("{mode: rule}"));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(dir / "veltra-device.key.tmp"));
}

TEST_F(VeltraKeyFile, UnwritableFolderKeepsKeyInline) {
  test::LogLines log;
  const ConfigValue c = Y("{veltra-device-key: KEY1}");
  // The folder doesn't exist, which makes the write fail whatever rights the test runs with. The
  // key then stays in the configuration unchanged, as the nodes would otherwise lose it.
  EXPECT_EQ(moveVeltraDeviceKeyToFile(c, tempPath("missing/dir"), true, log.sink()), c);
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"[veltra] 设备私钥文件写不进去,这次照旧写在运行配置里"}));
}

// A secure storage that fails to read or write on demand.
class FlakyStore : public platform::CredentialStore {
 public:
  std::optional<std::string> read(const std::string& key,
                                  platform::CredentialResult* error) override {
    // Counted before the failure check, so failed attempts show up in the number too.
    ++reads;
    if (failReads) {
      // The caller may pass null when it does not want the reason.
      if (error) *error = {false, 5, "denied"};
      return std::nullopt;
    }
    return inner.read(key, error);
  }
  platform::CredentialResult write(const std::string& key, const std::string& value) override {
    if (failWrites) return {false, 5, "denied"};
    return inner.write(key, value);
  }
  platform::CredentialResult remove(const std::string& key) override { return inner.remove(key); }
  // Public so that a test can plant a value without passing through the failure switches.
  platform::MemoryCredentialStore inner;
  bool failReads = false;
  bool failWrites = false;
  int reads = 0;
};

class VeltraStore : public test::TempDirFixture {
 protected:
  // The fixed identifier returned here also opens the enciphered file, which lets a test decipher
  // it with the same text. The log callback points into the fixture, so the store must not outlive
  // it.
  VeltraDeviceStore make(FlakyStore& s) {
    return VeltraDeviceStore(
        s, tempPath("data"), []() -> QCoro::Task<std::string> { co_return "0123456789abcdef"; },
        clock, [this](const std::string& l) { lines.push_back(l); });
  }
  VirtualClock clock;
  std::vector<std::string> lines;
};

TEST_F(VeltraStore, SecureStorageRoundTripAndClearing) {
  FlakyStore s;
  auto store = make(s);
  const auto first = test::awaitTask(store.loadVeltraDevices());
  ASSERT_TRUE(first);
  // Storage that works but holds nothing gives an empty document. No document at all is the answer
  // for a damaged value, as tested further down.
  EXPECT_EQ(*first, Y("{current: null, devices: {}}"));
  EXPECT_TRUE(test::awaitTask(
      store.saveVeltraDevices(Y("{current: {id: d1}, devices: {d1: {}}, ticket: t}"))));
  EXPECT_EQ(*test::awaitTask(store.loadVeltraDevices()),
            Y("{current: {id: d1}, devices: {d1: {}}, ticket: t}"));
  // The sign-out's clean-up drops the current device and the ticket, and keeps the devices.
  test::awaitTask(store.clearCurrentDevice());
  auto again = make(s);  // a fresh process reads what was stored
  EXPECT_EQ(*test::awaitTask(again.loadVeltraDevices()), Y("{current: null, devices: {d1: {}}}"));
}

TEST_F(VeltraStore, FailingSecureStorageSwitchesToEncipheredFile) {
  FlakyStore s;
  s.failReads = true;
  s.failWrites = true;
  auto store = make(s);
  const auto doc = test::awaitTask(store.loadVeltraDevices(), clock, std::chrono::seconds(2),
                                   std::chrono::milliseconds(100));
  ASSERT_TRUE(doc);
  // The read is tried a second time before the store gives up on the secure storage.
  EXPECT_EQ(s.reads, 2);
  EXPECT_TRUE(store.usesFile());
  // The whole list is compared, so the switch to the file must be reported once and not for each
  // failed attempt.
  EXPECT_EQ(lines, (std::vector<std::string>{"[veltra] 安全存储不可用,设备身份改存加密文件"}));
  EXPECT_TRUE(test::awaitTask(store.saveVeltraDevices(Y("{current: {id: x}, devices: {}}"))));
  std::ifstream in(store.fallbackFile(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes.substr(0, 4), "VUSK");
  // The marker at the start is plain, but no key of the document may be readable in the raw bytes.
  EXPECT_EQ(bytes.find("current"), std::string::npos);
  EXPECT_EQ(openProfileBlob(bytes, "0123456789abcdef"), R"({"current":{"id":"x"},"devices":{}})");
}

TEST_F(VeltraStore, CorruptSecureValueGivesNone) {
  FlakyStore s;
  s.inner.write("vusk_veltra_devices_v1", "not json");
  auto store = make(s);
  // An unreadable value must not pass for an empty document, since that would look like a device
  // without an identity; the log line says that none is used or generated this time.
  EXPECT_EQ(test::awaitTask(store.loadVeltraDevices()), std::nullopt);
  EXPECT_EQ(lines.back(), "[veltra] 安全存储里的设备身份读出来是坏的,这次不用 / 不生成");
}

// --- bootstrap configuration ---

TEST(Bootstrap, OnlyBuiltInNodesAndListener) {
  BootstrapEnv env;
  env.controllerAddress = "127.0.0.1:9090";
  env.ipv6Wanted = true;
  env.detectIpv6Route = []() -> QCoro::Task<bool> { co_return true; };
  env.apiInboundCredentials = []() -> QCoro::Task<ApiInboundCredentials> {
    co_return ApiInboundCredentials{"u", "p"};
  };
  // The node comes without a name. It is given the built-in one, and the listener has to point at
  // that same name to reach it.
  auto m = test::awaitTask(composeBootstrapCoreConfig(
      std::string(R"({"type":"trojan","server":"t.example.com","port":443,"password":"x"})"), env));
  ASSERT_TRUE(m);
  EXPECT_EQ((*m)["mode"], "direct");
  EXPECT_EQ((*m)["ipv6"], true);
  EXPECT_EQ((*m)["dns"]["ipv6"], true);
  EXPECT_EQ((*m)["proxies"][0]["name"], "__vusk_api_fallback__");
  EXPECT_EQ((*m)["proxies"][0]["ip-version"], "ipv4-prefer");
  EXPECT_EQ((*m)["listeners"][0]["proxy"], "__vusk_api_fallback__");
  // Blank text and a value that is no usable node both give no configuration instead of an error.
  EXPECT_FALSE(test::awaitTask(composeBootstrapCoreConfig(std::string("  "), env)));
  EXPECT_FALSE(test::awaitTask(composeBootstrapCoreConfig(std::string("{bad: node}"), env)));
  // Only a real true at the top level turns DNS IPv6 on; the word yes is not taken as one here, so
  // the result is false.
  ConfigValue plain = Y("{ipv6: yes, dns: {}}");
  syncDnsIpv6WithTop(plain);
  EXPECT_EQ(plain["dns"]["ipv6"], false);
}

// --- TUN install gate ---

TEST(TunInstallGateTest, CallersShareOneRunAndAFailureAllowsANewOne) {
  VirtualClock clock;
  int runs = 0;
  bool fail = false;
  TunInstallGate gate([&](bool wanted) -> QCoro::Task<TunActionResult> {
    ++runs;
    // The wait keeps the flow unfinished until the clock is moved, so the second call finds a run
    // to join.
    co_await clock.sleep(std::chrono::milliseconds(100));
    if (fail) throw std::runtime_error("install refused");
    co_return TunActionResult::success(wanted);
  });
  auto a = gate.installHelperOnce(true);
  // Both calls are made before either is awaited; awaiting the first one here would end the run
  // and the second would start its own.
  auto b = gate.installHelperOnce(true);
  EXPECT_TRUE(gate.pending());
  const auto ra =
      test::awaitTask(std::move(a), clock, std::chrono::seconds(1), std::chrono::milliseconds(50));
  const auto rb =
      test::awaitTask(std::move(b), clock, std::chrono::seconds(1), std::chrono::milliseconds(50));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(ra, TunActionResult::success(true));
  EXPECT_EQ(rb, ra);
  EXPECT_FALSE(gate.pending());
  fail = true;
  const auto rc = test::awaitTask(gate.installHelperOnce(true), clock, std::chrono::seconds(1),
                                  std::chrono::milliseconds(50));
  // The exception of the flow reaches the caller as a result with status error and is not thrown.
  EXPECT_EQ(rc.status, ResultType::error);
  fail = false;
  const auto rd = test::awaitTask(gate.installHelperOnce(false), clock, std::chrono::seconds(1),
                                  std::chrono::milliseconds(50));
  // One shared run, one failed run and one after the failure.
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(rd, TunActionResult::success(false));
}

// A flow that ends without waiting (TUN off asks nothing of the helper) answers its own
// caller, leaves nothing pending, and the next call runs it again; so does one that fails
// before its first wait.
TEST(TunInstallGateTest, AFlowThatEndsAtOnceAnswersItsCaller) {
  VirtualClock clock;
  int runs = 0;
  bool fail = false;
  TunInstallGate gate([&](bool wanted) -> QCoro::Task<TunActionResult> {
    ++runs;
    // Thrown before any wait, so the flow has already failed when installHelperOnce gets its task
    // back. The text must still arrive as the message of the result.
    if (fail) throw std::runtime_error("no helper");
    co_return TunActionResult::success(wanted);
  });
  const auto first = test::awaitTask(gate.installHelperOnce(false), clock, std::chrono::seconds(1),
                                     std::chrono::milliseconds(50));
  EXPECT_EQ(first, TunActionResult::success(false));
  EXPECT_FALSE(gate.pending());
  const auto second = test::awaitTask(gate.installHelperOnce(true), clock, std::chrono::seconds(1),
                                      std::chrono::milliseconds(50));
  EXPECT_EQ(second, TunActionResult::success(true));
  fail = true;
  const auto third = test::awaitTask(gate.installHelperOnce(false), clock, std::chrono::seconds(1),
                                     std::chrono::milliseconds(50));
  EXPECT_EQ(third.status, ResultType::error);
  EXPECT_EQ(third.message, "no helper");
  EXPECT_FALSE(gate.pending());
  // Three calls one after another make three runs: neither a finished result nor a failure is
  // reused.
  EXPECT_EQ(runs, 3);
}

}  // namespace
}  // namespace vusk
