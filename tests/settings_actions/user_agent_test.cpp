// The general requests' User-Agent: the custom global-ua reduced to printable ASCII, the
// versioned default otherwise, the bare name when nothing is left.

#include "settings_actions/user_agent.h"

#include <gtest/gtest.h>

namespace vusk {
namespace {

TEST(UserAgent, Table) {
  struct Case {
    std::optional<std::string> globalUa;
    QString version;
    QString text;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "1.4.2", "TolviClient/v1.4.2"},
      {"Mozilla/5.0 custom", "1.4.2", "Mozilla/5.0 custom"},
      {"caf\xc3\xa9\tbar\n", "1.4.2", "caf\tbar"},  // tab kept, é and the line break dropped
      {"\xe4\xb8\xad\xe6\x96\x87", "1.4.2", "TolviClient"},  // only non-ASCII
      {"", "1.4.2", "TolviClient"},
      {std::nullopt, "2.0-\xce\xb2", "TolviClient/v2.0-"},
  };
  for (const auto& c : cases) {
    ClashConfig patch;
    patch.globalUa = c.globalUa;
    EXPECT_EQ(clientUserAgent(patch, c.version), c.text) << c.globalUa.value_or("<none>");
  }
}

}  // namespace
}  // namespace vusk
