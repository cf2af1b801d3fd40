// The general requests' User-Agent: the custom global-ua reduced to printable ASCII, the
// versioned default otherwise, the bare name when nothing is left or computing it fails.

#include "settings_actions/user_agent.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vusk {
namespace {

TEST(UserAgent, Table) {
  struct Case {
    std::optional<std::string> globalUa;
    QString version;
    QByteArray header;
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
    QNetworkRequest in(QUrl(QStringLiteral("https://example.com/a?b=1")));
    in.setRawHeader("Accept", "application/json");
    const QNetworkRequest out =
        setUserAgentHeader(in, [&] { return clientUserAgent(patch, c.version); });
    EXPECT_EQ(out.rawHeader("User-Agent"), c.header) << c.globalUa.value_or("<none>");
    EXPECT_EQ(out.url(), in.url());
    EXPECT_EQ(out.rawHeader("Accept"), "application/json");
  }
  const QNetworkRequest failed = setUserAgentHeader(
      QNetworkRequest(), []() -> QString { throw std::runtime_error("state not ready"); });
  EXPECT_EQ(failed.rawHeader("User-Agent"), "TolviClient");
}

}  // namespace
}  // namespace vusk
