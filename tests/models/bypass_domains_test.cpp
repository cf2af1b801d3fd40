// The built-in bypass list: the build's domestic patterns first, then the local addresses.

#include "models/settings_sections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vusk {
namespace {

const std::vector<std::string> kLocal = {"localhost", "*.local",  "127.*",    "10.*",
                                         "172.16.*",  "172.17.*", "172.18.*", "172.19.*",
                                         "172.2*",    "172.30.*", "172.31.*", "192.168.*"};

TEST(BypassDomains, TheBuildsPatternsHeadTheLocalAddresses) {
  const std::vector<std::string> builtIn = defaultBypassDomains();
  ASSERT_EQ(builtIn.size(), 17u);
  EXPECT_EQ(std::vector<std::string>(builtIn.begin(), builtIn.begin() + 5),
            (std::vector<std::string>{"*zhihu.com", "*zhimg.com", "*taobao.com",
                                      "edge.microsoft.com", "*alicdn.com"}));
  EXPECT_EQ(std::vector<std::string>(builtIn.begin() + 5, builtIn.end()), kLocal);
  EXPECT_EQ(NetworkProps{}.bypassDomain, builtIn);

  // A build with other domestic patterns shows them first, trimmed, empty entries dropped.
  std::vector<std::string> other = {"*.example.cn", "*shop.test"};
  other.insert(other.end(), kLocal.begin(), kLocal.end());
  EXPECT_EQ(bypassDomainsWith(" *.example.cn , ,*shop.test,"), other);
  EXPECT_EQ(bypassDomainsWith(""), kLocal);
}

}  // namespace
}  // namespace vusk
