#include "service/hub/config_confinement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "helper_fixture.h"
#include "service/windows/file_access.h"

namespace vusk::helper {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using test::HelperFixture;

// The confinement needs a service-owned data folder and user-owned client files, so these
// tests give files to a second uid and run only as root.
class Confinement : public HelperFixture {
 protected:
  void SetUp() override {
    HelperFixture::SetUp();
    if (!isRoot()) GTEST_SKIP() << "needs root to own files as the service and as a user";
    registerClient(test::userSid(), "Svc");
    home = fs::canonical(tempPath()) / "home";
    fs::create_directories(home);
    test::chownTo(home, test::kUserUid);
    runDir = helperRunDirectory().value();
  }

  void userFile(const std::string& name, const std::string& text) {
    test::writeFile(home / name, text);
    for (fs::path p = home / name; p != home; p = p.parent_path()) test::chownTo(p, test::kUserUid);
  }

  Checked<std::vector<std::string>> confine(const std::string& config, bool quickCrash = false) {
    userFile("config.json", config);
    return confineCoreConfig(home, home / "config.json", runDir, quickCrash);
  }

  std::string confinedText() { return test::readFile(runDir / "config.json"); }

  fs::path home, runDir;
};

constexpr const char* kBase = R"("external-controller":"127.0.0.1:9090","secret":"s")";

std::string withBase(const std::string& rest) {
  return std::string("{") + kBase + (rest.empty() ? "" : ",") + rest + "}";
}

TEST_F(Confinement, RewritesIntoTheRunFolderWithSwapRemovedKeys) {
  const auto r =
      confine(R"({"mixed-port":7890,"external-controller-pipe":"\\\\.\\pipe\\x",)"
              R"("external-controller":"127.0.0.1:9090","secret":"s","external-ui":"ui",)"
              R"("ntp":{"enable":true},"proxy-providers":{"sub":{"type":"http"}},)"
              R"("log-level":"info","mode":"rule"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r.value(), (std::vector<std::string>{"-d", runDir.string(), "-f",
                                                 (runDir / "config.json").string()}));
  EXPECT_EQ(
      confinedText(),
      R"({"mixed-port":7890,"mode":"rule","external-controller":"127.0.0.1:9090",)"
      R"("secret":"s","log-level":"info","ntp":{"enable":true,"write-to-system":false},)"
      R"("proxy-providers":{"sub":{"type":"http","path":"./providers/proxy-ae74f20c45bc8f01"}}})");
  EXPECT_FALSE(fs::exists(runDir / "config.tmp"));
}

TEST_F(Confinement, AllNineKeysGoAndNtpIsForcedOff) {
  json in = json::object();
  for (const char* key : kConfinedRemovedKeys) in[key] = "x";
  in["external-controller"] = "[::1]:9090";
  in["secret"] = "s";
  in["ntp"] = {{"enable", true}, {"write-to-system", true}};
  ASSERT_TRUE(confine(in.dump()).ok());
  EXPECT_EQ(
      confinedText(),
      R"({"ntp":{"enable":true,"write-to-system":false},"secret":"s","external-controller":"[::1]:9090"})");
}

TEST_F(Confinement, ProviderNamesAreStable) {
  EXPECT_EQ(providerFileName("proxy", "sub", ""), "proxy-ae74f20c45bc8f01");
  EXPECT_EQ(providerFileName("rule", "a", "b"), "rule-59b271ae1bbcb1d3");
}

TEST_F(Confinement, ProvidersAreRewrittenAndFileProvidersCopied) {
  userFile("rules/a.yaml", "payload: []\n");
  const auto r = confine(withBase(
      R"("rule-providers":{"a":{"type":"file","url":"b","path":"rules/a.yaml"},)"
      R"("inl":{"type":"inline","path":"x","payload":[]},"skip":5},)"
      R"("proxy-providers":{"web":{"type":"http","url":"https://example.invalid/s","path":"/etc/x"}})"));
  ASSERT_TRUE(r.ok()) << r.error();
  const auto out = json::parse(confinedText());
  EXPECT_EQ(out["rule-providers"]["a"]["path"], "./providers/rule-59b271ae1bbcb1d3");
  EXPECT_FALSE(out["rule-providers"]["inl"].contains("path"));
  EXPECT_EQ(out["rule-providers"]["skip"], 5);
  EXPECT_EQ(out["proxy-providers"]["web"]["path"],
            "./providers/" + providerFileName("proxy", "web", "https://example.invalid/s"));
  EXPECT_EQ(out["proxy-providers"]["web"]["url"], "https://example.invalid/s");
  EXPECT_EQ(test::readFile(runDir / "providers" / "rule-59b271ae1bbcb1d3"), "payload: []\n");
  EXPECT_FALSE(fs::exists(runDir / "providers" /
                          providerFileName("proxy", "web", "https://example.invalid/s")));
}

TEST_F(Confinement, RefusalTable) {
  userFile("in.yaml", "x");
  test::writeFile(tempPath("outside.yaml"), "x");
  const std::string outside = fs::canonical(tempPath("outside.yaml")).string();
  struct Case {
    std::string config;
    std::string error;
  };
  const std::string loop = "confined core needs a loopback external-controller";
  const Case cases[] = {
      {R"({"external-controller":"0.0.0.0:9090","secret":"s"})", loop},
      {R"({"external-controller":"127.0.0.1","secret":"s"})", loop},
      {R"({"external-controller":"LOCALHOST:9090","secret":"s"})", loop},
      {R"({"external-controller":9090,"secret":"s"})", loop},
      {R"({"secret":"s"})", loop},
      {R"({"external-controller":"127.0.0.1:9090","secret":""})",
       "confined core needs a controller secret"},
      {R"({"external-controller":"127.0.0.1:9090"})", "confined core needs a controller secret"},
      {withBase(R"("rule-providers":{"r\"1":{"type":"file"}})"),
       R"(rule provider "r\"1" has no path)"},
      {withBase(R"("proxy-providers":{"p":{"type":"file","path":"../outside.yaml"}})"),
       R"(proxy provider "p" path is outside the data dir)"},
      {withBase(R"("proxy-providers":{"p":{"type":"file","path":")" + outside + R"("}})"),
       R"(proxy provider "p" path is outside the data dir)"},
      {withBase(R"("veltra-device-key-file":null)"), "veltra-device-key-file is not a string"},
      {withBase(R"("veltra-device-key-file":"node.key","veltra-device-key":"abc")"),
       "veltra-device-key-file and veltra-device-key are both set"},
      {withBase(R"("log-file":"/etc/shadow")"),
       R"(log-file names a path outside the run dir: "/etc/shadow")"},
      {withBase(R"("cache":"../../etc/x")"),
       R"(cache names a path outside the run dir: "../../etc/x")"},
      {withBase(R"("cache":"C:\\Windows\\x")"),
       R"(cache names a path outside the run dir: "C:\\Windows\\x")"},
      {"\xEF\xBB\xBF" + withBase(""), "config is not JSON: "},
      {withBase("") + " x", "config is not JSON: "},
      {"[1,2]", "config is not a JSON object"},
  };
  for (const auto& c : cases) {
    const auto r = confine(c.config);
    ASSERT_FALSE(r.ok()) << c.config;
    if (c.error.back() == ' ') {
      EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << c.config << " -> " << r.error();
    } else {
      EXPECT_EQ(r.error(), c.error) << c.config;
    }
    EXPECT_FALSE(fs::exists(runDir / "config.json")) << c.config;
  }
}

TEST_F(Confinement, AcceptedValues) {
  userFile("sub/in.yaml", "x");
  const std::string inside = (home / "sub" / "in.yaml").string();
  const std::string cases[] = {
      R"({"external-controller":"127.0.0.1:","secret":"s"})",
      R"({"external-controller":"localhost:9090","secret":" "})",
      withBase(R"("proxy-providers":{"p":{"type":"file","path":")" + inside + R"("}})"),
      withBase(R"("proxy-providers":{"p":{"type":"file","path":"sub/in.yaml"}})"),
      withBase(R"("veltra-device-key":"/base64+/key==","geox-url":{"mmdb":"https://a/../b"})"),
      withBase(R"("cache":"./cache.db","dir":")" + (runDir / "x").string() + R"(")"),
  };
  for (const auto& c : cases) {
    const auto r = confine(c);
    EXPECT_TRUE(r.ok()) << c << " -> " << r.error();
  }
}

TEST_F(Confinement, DeviceKeyNames) {
  const std::pair<std::string, bool> names[] = {
      {"node.key", true},    {"a.key", true},      {".key", false},
      {".node.key", false},  {"node.KEY", false},  {"sub\\node.key", false},
      {"./node.key", false}, {"node.key/", false}, {"sub/node.key", false},
      {"..", false},         {"", false},          {"C:node.key", false},
      {"\xff.key", false},
  };
  for (const auto& [name, ok] : names) EXPECT_EQ(isPlainKeyFileName(name), ok) << name;
  const auto r = confine(withBase(R"("veltra-device-key-file":".node.key")"));
  EXPECT_EQ(
      r.error(),
      R"(veltra-device-key-file must be a plain *.key file name in the data dir, got ".node.key")");
}

TEST_F(Confinement, DeviceKeyIsCopiedAndStaleKeysAreDeleted) {
  ASSERT_EQ(prepareRunDirectory(runDir), std::nullopt);
  test::writeFile(runDir / "old.key", "old");
  userFile("node.key", "secret-key");
  ASSERT_TRUE(
      confine(withBase(R"("veltra-device-key-file":"node.key","veltra-device-key":"")")).ok());
  EXPECT_EQ(test::readFile(runDir / "node.key"), "secret-key");
  EXPECT_TRUE(fs::exists(runDir / "old.key"));
  ASSERT_TRUE(confine(withBase("")).ok());
  EXPECT_FALSE(fs::exists(runDir / "old.key"));
  EXPECT_FALSE(fs::exists(runDir / "node.key"));
  // A device key larger than its limit is refused.
  userFile("big.key", std::string(4097, 'k'));
  EXPECT_EQ(confine(withBase(R"("veltra-device-key-file":"big.key")")).error(),
            (home / "big.key").string() + " is too large");
}

TEST_F(Confinement, OwnershipOfTheClientSide) {
  // The configuration belongs to someone else.
  test::writeFile(home / "config.json", withBase(""));
  test::chownTo(home / "config.json", test::kOtherUid);
  EXPECT_EQ(confineCoreConfig(home, home / "config.json", runDir, false).error(),
            (home / "config.json").string() + " does not belong to the registered user (owner " +
                platform::sidForUid(test::kOtherUid) + ")");
  // The home belongs to someone else.
  test::chownTo(home, test::kOtherUid);
  EXPECT_EQ(confine(withBase("")).error(),
            home.string() + " is not owned by the registered user (owner " +
                platform::sidForUid(test::kOtherUid) + ", user " + test::userSid() + ")");
  // The home is a link.
  test::chownTo(home, test::kUserUid);
  fs::create_symlink(home, tempPath("home-link"));
  EXPECT_EQ(confineCoreConfig(fs::canonical(tempPath()) / "home-link", home / "config.json", runDir,
                              false)
                .error(),
            (fs::canonical(tempPath()) / "home-link").string() + " is not a plain directory");
}

TEST_F(Confinement, ClientRunningAsRootHoldsItsOwnFiles) {
  // Root's files read as service-owned, yet their owner entry names root's user SID.
  registerClient(platform::sidForUid(0), "Svc");
  test::chownTo(home, 0);
  test::writeFile(home / "config.json", withBase(""));
  const auto r = confineCoreConfig(home, home / "config.json", runDir, false);
  EXPECT_TRUE(r.ok()) << r.error();
}

TEST_F(Confinement, RegisteredUserMustBeAUserAccount) {
  // Registration accepts only user SIDs already; a failed registration passes its text.
  setProcessArguments({"VuskHelperService", "--service-name", "Svc"});
  EXPECT_EQ(confine(withBase("")).error(), "没有登记 App 程序(--client-exe / VUSK_CLIENT_EXE)");
}

TEST_F(Confinement, DataFilesAreCopiedWhenNewerOrForced) {
  userFile("GeoIP.dat", "geo-1");
  userFile("Model.bin", "model");
  fs::create_directories(home / "ASN.mmdb");  // a folder: skipped
  ASSERT_TRUE(confine(withBase("")).ok());
  EXPECT_EQ(test::readFile(runDir / "GeoIP.dat"), "geo-1");
  EXPECT_EQ(test::readFile(runDir / "Model.bin"), "model");
  EXPECT_FALSE(fs::exists(runDir / "ASN.mmdb"));
  // Same size and time: kept as it is unless forced.
  test::writeFile(runDir / "GeoIP.dat", "geo-X");
  fs::last_write_time(runDir / "GeoIP.dat", fs::last_write_time(home / "GeoIP.dat"));
  copyCoreDataFiles(home, runDir, test::userSid(), false);
  EXPECT_EQ(test::readFile(runDir / "GeoIP.dat"), "geo-X");
  ASSERT_TRUE(confine(withBase(""), /*quickCrash=*/true).ok());
  EXPECT_EQ(test::readFile(runDir / "GeoIP.dat"), "geo-1");
  // Newer source: copied.
  userFile("GeoIP.dat", "geo-2");
  fs::last_write_time(home / "GeoIP.dat",
                      fs::last_write_time(runDir / "GeoIP.dat") + std::chrono::seconds(5));
  copyCoreDataFiles(home, runDir, test::userSid(), false);
  EXPECT_EQ(test::readFile(runDir / "GeoIP.dat"), "geo-2");
  // A data file that is a link is never followed.
  fs::remove(home / "Model.bin");
  test::writeFile(tempPath("secret.bin"), "root-only");
  fs::create_symlink(tempPath("secret.bin"), home / "Model.bin");
  fs::remove(runDir / "Model.bin");
  copyCoreDataFiles(home, runDir, test::userSid(), true);
  EXPECT_FALSE(fs::exists(runDir / "Model.bin"));
}

TEST_F(Confinement, PurgeKeepsDataFilesRulesAndRuleProviders) {
  fs::create_directories(runDir / "rules");
  fs::create_directories(runDir / "providers");
  for (const char* f : {"GeoIP.dat", "rules/x.mrs", "providers/rule-1", "providers/proxy-2",
                        "config.json", "cache.db", "node.key"})
    test::writeFile(runDir / f, "x");
  fs::create_directories(runDir / "somedir" / "deep");
  purgeRunDirectory(runDir);
  std::vector<std::string> left;
  for (const auto& e : fs::recursive_directory_iterator(runDir))
    left.push_back(fs::relative(e.path(), runDir).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"GeoIP.dat", "providers", "providers/rule-1", "rules",
                                            "rules/x.mrs"}));
}

TEST_F(Confinement, DeleteKeyFilesIsShallowAndSkipsLinksAndFolders) {
  fs::create_directories(runDir / "sub");
  test::writeFile(runDir / "a.key", "x");
  test::writeFile(runDir / ".key", "x");
  test::writeFile(runDir / "b.KEY", "x");
  test::writeFile(runDir / "sub" / "c.key", "x");
  fs::create_directories(runDir / "d.key");
  test::writeFile(tempPath("target.key"), "x");
  fs::create_symlink(tempPath("target.key"), runDir / "e.key");
  deleteKeyFiles(runDir);
  EXPECT_FALSE(fs::exists(runDir / "a.key"));
  EXPECT_FALSE(fs::exists(runDir / ".key"));
  EXPECT_TRUE(fs::exists(runDir / "b.KEY"));
  EXPECT_TRUE(fs::exists(runDir / "sub" / "c.key"));
  EXPECT_TRUE(fs::is_directory(runDir / "d.key"));
  EXPECT_TRUE(fs::is_symlink(runDir / "e.key"));
  EXPECT_TRUE(fs::exists(tempPath("target.key")));
}

}  // namespace
}  // namespace vusk::helper
