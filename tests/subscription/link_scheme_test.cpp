// A link's url by its scheme: https always, http only for a host the panel lists with http.

#include <gtest/gtest.h>

#include "subscription/app_link_profile.h"

namespace vusk {
namespace {

TEST(LinkScheme, HttpsAlwaysHttpOnlyForAHostListedWithHttp) {
  const QStringList entries{" http://PLAIN.example:8080/x ", "https://tls.example", "bare.example",
                            "not a url"};
  struct Case {
    const char* url;
    bool want;
  };
  const Case cases[] = {
      {"https://anything.example/s", true},
      {" HTTPS://tls.example/s ", true},
      {"http://plain.example/s", true},
      {" HTTP://Plain.Example/s ", true},
      {"http://tls.example/s", false},
      {"http://bare.example/s", false},
      {"ftp://plain.example/s", false},
      {"https:///nohost", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(linkSchemeAllowed(QString::fromLatin1(c.url), entries), c.want) << c.url;
  EXPECT_FALSE(linkSchemeAllowed(QStringLiteral("http://plain.example/s"), {}));
}

}  // namespace
}  // namespace vusk
