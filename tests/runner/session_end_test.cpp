// The session-end reset of the client's own system proxy.
#include <gtest/gtest.h>

#include "platform/registry.h"
#include "platform/system_proxy.h"
#include "session_end.h"
#include "support/temp_root.h"

namespace vusk::runner {
namespace {

using platform::ConnectionProxy;
using platform::RegHive;
namespace flags = platform::proxyflags;

constexpr const char* kExe = "/opt/vusk/Vusk";

class SessionEndTest : public test::TempDirFixture {
 protected:
  platform::Registry reg{tempPath("registry")};
  platform::SystemProxy proxy{reg};

  void mark(const std::string& stem, const std::string& text) {
    ASSERT_TRUE(
        reg.setString(RegHive::CurrentUser, platform::regkeys::kSysProxyMarker, stem, text));
  }
  bool markerLeft(const std::string& stem) const {
    return reg.getValue(RegHive::CurrentUser, platform::regkeys::kSysProxyMarker, stem).ok();
  }
  void set(const std::string& connection, uint32_t f, const std::string& server) {
    ConnectionProxy p;
    p.flags = f;
    p.proxyServer = server;
    ASSERT_TRUE(proxy.setConnection(connection, p));
  }
  uint32_t flagsOf(const std::string& connection) const {
    return proxy.queryConnection(connection)->flags;
  }
};

TEST(ExecutableStem, CutsFoldersAndTheLastExtension) {
  struct {
    const char* path;
    const char* stem;
  } cases[] = {{"C:\\Program Files\\Vusk\\Vusk.exe", "Vusk"},
               {"C:\\a.b\\Vusk.exe", "Vusk"},
               {"/opt/a.b/Vusk", "Vusk"},
               {"/opt/vusk/MyVusk.exe", "MyVusk"},
               {"/opt/vusk/Vusk.tar.gz", "Vusk.tar"},
               {"Vusk", "Vusk"},
               {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(executableStem(c.path), c.stem) << c.path;
}

TEST_F(SessionEndTest, OurProxySetsTheLanAndOurDialUpEntriesDirect) {
  mark("Vusk", "127.0.0.1:7890");
  set("", flags::kProxy | flags::kAutoDetect, "127.0.0.1:7890");
  set("Office VPN", flags::kProxy, "127.0.0.1:7890");
  set("Hotel", flags::kProxy, "10.0.0.8:3128");  // a proxy of its own
  const int before = proxy.announcements();

  const SessionEndReset r = resetOwnProxyAtSessionEnd(kExe, reg, proxy);

  EXPECT_TRUE(r.markerFound);
  EXPECT_TRUE(r.lanWasOurs);
  EXPECT_EQ(r.madeDirect, (std::vector<std::string>{"", "Office VPN"}));
  EXPECT_EQ(flagsOf(""), flags::kDirect);                             // auto-detect goes off too
  EXPECT_EQ(proxy.queryConnection()->proxyServer, "127.0.0.1:7890");  // the text stays
  EXPECT_EQ(flagsOf("Office VPN"), flags::kDirect);
  EXPECT_EQ(flagsOf("Hotel"), flags::kDirect | flags::kProxy);
  EXPECT_EQ(proxy.queryConnection("Hotel")->proxyServer, "10.0.0.8:3128");
  EXPECT_EQ(proxy.announcements(), before + 1);
  EXPECT_FALSE(markerLeft("Vusk"));
}

TEST_F(SessionEndTest, AProxyThatIsNotOursIsLeftAndTheMarkerStillGoes) {
  struct Case {
    const char* name;
    uint32_t lanFlags;
    const char* lanServer;
  } cases[] = {
      {"another program's port", flags::kDirect | flags::kProxy, "127.0.0.1:8080"},
      {"proxy switched off", flags::kDirect, "127.0.0.1:7890"},
      {"case differs", flags::kDirect | flags::kProxy, "LOCALHOST:7890"},
      {"per-protocol entries", flags::kDirect | flags::kProxy,
       "http=127.0.0.1:7890;https=127.0.0.1:7890"},
      {"trailing blank", flags::kDirect | flags::kProxy, "127.0.0.1:7890 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mark("Vusk", std::string(c.name) == "case differs" ? "localhost:7890" : "127.0.0.1:7890");
    set("", c.lanFlags, c.lanServer);
    set("Office VPN", flags::kProxy, "127.0.0.1:7890");
    const int before = proxy.announcements();

    const SessionEndReset r = resetOwnProxyAtSessionEnd(kExe, reg, proxy);

    EXPECT_TRUE(r.markerFound);
    EXPECT_FALSE(r.lanWasOurs);
    EXPECT_TRUE(r.madeDirect.empty());
    EXPECT_EQ(flagsOf(""), c.lanFlags);
    EXPECT_EQ(flagsOf("Office VPN"), flags::kDirect | flags::kProxy);
    EXPECT_EQ(proxy.announcements(), before);
    EXPECT_FALSE(markerLeft("Vusk"));
  }
}

TEST_F(SessionEndTest, WithoutAMarkerNothingIsQueriedOrChanged) {
  set("", flags::kProxy, "127.0.0.1:7890");
  const SessionEndReset r = resetOwnProxyAtSessionEnd(kExe, reg, proxy);
  EXPECT_FALSE(r.markerFound);
  EXPECT_EQ(flagsOf(""), flags::kDirect | flags::kProxy);
  EXPECT_EQ(proxy.announcements(), 0);

  mark("Vusk", "");  // an empty marker is none
  EXPECT_FALSE(resetOwnProxyAtSessionEnd(kExe, reg, proxy).markerFound);
  EXPECT_TRUE(markerLeft("Vusk"));
  EXPECT_FALSE(resetOwnProxyAtSessionEnd("", reg, proxy).markerFound);
}

TEST_F(SessionEndTest, ACopyUnderAnotherNameIgnoresTheMarkerOfVusk) {
  mark("Vusk", "127.0.0.1:7890");
  set("", flags::kProxy, "127.0.0.1:7890");
  const SessionEndReset r = resetOwnProxyAtSessionEnd("C:\\a.b\\MyVusk.exe", reg, proxy);
  EXPECT_FALSE(r.markerFound);
  EXPECT_EQ(flagsOf(""), flags::kDirect | flags::kProxy);
  EXPECT_TRUE(markerLeft("Vusk"));

  mark("MyVusk", "127.0.0.1:7890");
  EXPECT_TRUE(resetOwnProxyAtSessionEnd("C:\\a.b\\MyVusk.exe", reg, proxy).lanWasOurs);
  EXPECT_EQ(flagsOf(""), flags::kDirect);
  EXPECT_FALSE(markerLeft("MyVusk"));
  EXPECT_TRUE(markerLeft("Vusk"));
}

// Records what the reset asks of the desktop's own settings.
class CountingDesktop : public platform::DesktopProxy {
 public:
  std::string name() const override { return "counting"; }
  bool apply(int, const std::vector<std::string>&) override { return true; }
  bool release() override {
    ++releases;
    return true;
  }
  int releases = 0;
};

TEST_F(SessionEndTest, TheDesktopsEarlierSettingsGoBackOnlyWhenTheProxyWasOurs) {
  CountingDesktop desktop;
  platform::SystemProxy withDesktop(reg, &desktop);
  mark("Vusk", "127.0.0.1:7890");
  set("", flags::kProxy, "127.0.0.1:8080");
  resetOwnProxyAtSessionEnd(kExe, reg, withDesktop);
  EXPECT_EQ(desktop.releases, 0);

  mark("Vusk", "127.0.0.1:7890");
  set("", flags::kProxy, "127.0.0.1:7890");
  resetOwnProxyAtSessionEnd(kExe, reg, withDesktop);
  EXPECT_EQ(desktop.releases, 1);
}

TEST_F(SessionEndTest, AMarkerOfAnotherTypeIsNone) {
  ASSERT_TRUE(reg.setDword(RegHive::CurrentUser, platform::regkeys::kSysProxyMarker, "Vusk", 7890));
  set("", flags::kProxy, "127.0.0.1:7890");
  EXPECT_FALSE(resetOwnProxyAtSessionEnd(kExe, reg, proxy).markerFound);
  EXPECT_EQ(flagsOf(""), flags::kDirect | flags::kProxy);
}

}  // namespace
}  // namespace vusk::runner
