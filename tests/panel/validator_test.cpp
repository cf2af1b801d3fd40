// The twenty validation rows, their order and the parse entry's messages.

#include <gtest/gtest.h>

#include "panel/panel_errors.h"
#include "panel/remote_config_validator.h"

namespace vusk::board {
namespace {

using T = ValidationErrorType;

// One row is one test. The name becomes part of the test's name, so it must be unique and use only
// letters, digits and underscores. The document must be well-formed JSON, because it is parsed
// before validation. The expected errors are listed in the order of reporting, and an empty list
// means that the document passes.
struct Row {
  const char* name;
  const char* document;
  std::vector<ValidationError> expected;
};

// Builds an expected error from field path, message and type. The texts go through Latin-1, so
// characters outside it cannot be used in the table.
ValidationError e(const char* f, const char* m, T t) {
  return {QString::fromLatin1(f), QString::fromLatin1(m), t};
}

class ValidationRows : public ::testing::TestWithParam<Row> {};

TEST_P(ValidationRows, GivesExactlyTheseErrors) {
  const Row& row = GetParam();
  const auto errors = validateRemoteConfigJson(Json::parse(row.document));
  // The sizes must agree before the loop, which uses one index for both lists. With an EXPECT
  // here, a surplus error would read past the end of the expected ones.
  ASSERT_EQ(errors.size(), row.expected.size()) << row.name;
  // Errors are compared by position, so the order in which the validator reports them is part of
  // its contract.
  for (size_t i = 0; i < errors.size(); ++i)
    EXPECT_EQ(errors[i], row.expected[i]) << row.name << " #" << i;
}

const Row kRows[] = {
    {"r1_only_contact",
     R"({"contact":{}})",
     {e("root",
        "Configuration must contain at least one of: domains, panels, proxy, ws, update, "
        "onlineSupport, subscription",
        T::missingField)}},
    {"only_update_passes", R"({"update":{}})", {}},
    {"r2_null_panels", R"({"panels":null})", {e("panels", "Panels must be a map", T::invalidType)}},
    {"r3_panel_list",
     R"({"panels":{"xboard":{}}})",
     {e("panels.xboard", "Panel list for xboard must be an array", T::invalidType)}},
    {"r4_panel_item",
     R"({"panels":{"xboard":[1]}})",
     {e("panels.xboard[0]", "Panel item must be an object", T::invalidType)}},
    {"r5_r6_panel_fields",
     R"({"panels":{"xboard":[{"url":5}]}})",
     {e("panels.xboard[0].url", "Panel item must have a valid url field", T::missingField),
      e("panels.xboard[0].description", "Panel item must have a valid description field",
        T::missingField)}},
    {"empty_url_passes", R"({"panels":{"xboard":[{"url":"","description":""}]}})", {}},
    {"r7_proxy_list", R"({"proxy":{}})", {e("proxy", "proxy must be an array", T::invalidType)}},
    {"r7_ws_list", R"({"ws":"x"})", {e("ws", "ws must be an array", T::invalidType)}},
    {"r8_item", R"({"ws":[[]]})", {e("ws[0]", "Service item must be an object", T::invalidType)}},
    {"r9_r10_r11_proxy",
     R"({"proxy":[{}]})",
     {e("proxy[0].url", "Service item must have a valid url field", T::missingField),
      e("proxy[0].description", "Service item must have a valid description field",
        T::missingField),
      e("proxy[0].protocol", "Proxy item must have a valid protocol field", T::missingField)}},
    {"ws_without_protocol_passes", R"({"ws":[{"url":"u","description":"d"}]})", {}},
    {"r12_support_list",
     R"({"onlineSupport":{}})",
     {e("onlineSupport", "onlineSupport must be an array", T::invalidType)}},
    {"r13_support_item",
     R"({"onlineSupport":[null]})",
     {e("onlineSupport[0]", "Online support item must be an object", T::invalidType)}},
    {"r14_to_r17_empty_support",
     R"({"onlineSupport":[{}]})",
     {e("onlineSupport[0].url", "Online support item must have a valid url field", T::missingField),
      e("onlineSupport[0].description", "Online support item must have a valid description field",
        T::missingField),
      e("onlineSupport[0].apiBaseUrl", "Online support item must have a valid apiBaseUrl field",
        T::missingField),
      e("onlineSupport[0].wsBaseUrl", "Online support item must have a valid wsBaseUrl field",
        T::missingField)}},
    {"r18_r19_formats",
     R"({"onlineSupport":[{"url":"u","description":"d","apiBaseUrl":"ftp://a.example","wsBaseUrl":"wss://"}]})",
     {e("onlineSupport[0].apiBaseUrl", "apiBaseUrl must be a valid HTTP/HTTPS URL",
        T::invalidFormat),
      e("onlineSupport[0].wsBaseUrl", "wsBaseUrl must be a valid WebSocket URL",
        T::invalidFormat)}},
    {"good_support",
     R"({"onlineSupport":[{"url":"u","description":"d","apiBaseUrl":"HTTPS://a.example","wsBaseUrl":"WSS://a.example/ws"}]})",
     {}},
    {"r20_subscription",
     R"({"subscription":[]})",
     {e("subscription", "subscription must be an object", T::invalidType)}},
    {"order_across_sections",
     R"({"subscription":1,"ws":1,"proxy":1,"panels":1})",
     {e("panels", "Panels must be a map", T::invalidType),
      e("proxy", "proxy must be an array", T::invalidType),
      e("ws", "ws must be an array", T::invalidType),
      e("subscription", "subscription must be an object", T::invalidType)}},
};

// Each row becomes a separate test, for example
// Rows/ValidationRows.GivesExactlyTheseErrors/r2_null_panels, so one failing row does not hide the
// others. A row added to the table needs no further registration.
INSTANTIATE_TEST_SUITE_P(Rows, ValidationRows, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValidationText, TextFormAndParseMessages) {
  // This one error serves twice: its text form is checked directly and then expected again inside
  // the message of the parse exception.
  const ValidationError err = e("panels", "Panels must be a map", T::invalidType);
  EXPECT_EQ(err.toString(),
            QStringLiteral("ValidationError(field: panels, message: Panels must be a map, type: "
                           "ValidationErrorType.invalidType)"));
  try {
    // An array where a map belongs leads to exactly one error, the same that the table expects for
    // null panels. That is why the message below is the prefix plus a single text form.
    parseAndValidateConfiguration(Json{{"panels", Json::array()}}, "xboard",
                                  QDateTime::currentDateTimeUtc());
    // FAIL returns from the test and throws nothing, so it cannot end up in the handler below. An
    // exception of another type is not caught here and fails the test as well.
    FAIL();
  } catch (const ConfigurationParseException& ex) {
    // The two accessors differ by the type name: message() starts with the plain sentence, while
    // text() puts "ConfigurationParseException: " in front of it.
    EXPECT_EQ(ex.message(), QStringLiteral("Configuration validation failed: ") + err.toString());
    EXPECT_EQ(ex.text(), QStringLiteral("ConfigurationParseException: ") + ex.message());
  }
  EXPECT_TRUE(isValidHttpUrl(QStringLiteral("http://a.example")));
  EXPECT_FALSE(isValidHttpUrl(QStringLiteral("not a url")));
  // The host is fine here. The scheme alone makes an https address unfit as a WebSocket URL.
  EXPECT_FALSE(isValidWebSocketUrl(QStringLiteral("https://a.example")));
}

}  // namespace
}  // namespace vusk::board
