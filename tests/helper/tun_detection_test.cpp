#include "service/hub/tun_detection.h"

#include <gtest/gtest.h>

#include "helper_fixture.h"

namespace vusk::helper {
namespace {

struct TextCase {
  const char* name;
  std::string text;
  bool tun;
};

TEST(ConfigTextEnablesTun, JsonScan) {
  const TextCase cases[] = {
      {"enable true", R"({"tun":{"enable":true}})", true},
      {"other keys first", R"({"a":1,"tun":{"stack":"gvisor","dns":["x"],"enable" : true}})", true},
      {"nested under another key", R"({"x":{"tun":{"enable":true}}})", false},
      {"string true", R"({"tun":{"enable":"true"}})", false},
      {"enable false", R"({"tun":{"enable":false}})", false},
      {"enable deeper", R"({"tun":{"x":{"enable":true}}})", false},
      {"tun not an object", R"({"tun":true,"y":{"enable":true}})", false},
      {"escaped quote in key", R"({"t\"un":{"enable":true}})", false},
      {"leading bom and blanks", "\xEF\xBB\xBF\xEF\xBB\xBF \n{\"tun\":{\"enable\":true}}", true},
      {"after tun object closes", R"({"tun":{"a":{}},"z":{"enable":true}})", false},
      {"empty object", "{}", false},
  };
  for (const auto& c : cases) EXPECT_EQ(configTextEnablesTun(c.text), c.tun) << c.name;
}

TEST(ConfigTextEnablesTun, YamlScan) {
  const TextCase cases[] = {
      {"block", "mixed-port: 1\ntun:\n  enable: true\n", true},
      {"crlf and comment", "tun:\r\n  stack: gvisor\r\n  enable: true # on\r\n", true},
      {"flow map", "tun: {stack: x, enable: true}\n", true},
      {"flow map quoted key", "tun: {\"enable\": true}\n", true},
      {"flow map single-quoted key", "tun: {'enable': true}", true},
      {"flow map quoted value", "tun: {enable: \"true\"}\n", false},
      {"flow map false", "tun: {enable: false}\n", false},
      {"quoted value", "tun:\n  enable: 'true'\n", false},
      {"top-level line between", "tun:\nmode: rule\n  enable: true\n", false},
      {"first child fixes indent", "tun:\n    stack: x\n  enable: true\n", false},
      {"enable false", "tun:\n  enable: false\n", false},
      {"deeper enable ignored", "tun:\n  dns:\n    enable: true\n  stack: x\n", false},
      {"empty", "", false},
      {"only comments", "# tun:\n#   enable: true\n", false},
      {"tun with trailing text", "tun: yes\n  enable: true\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(configTextEnablesTun(c.text), c.tun) << c.name;
}

class ConfigEnablesTun : public vusk::test::TempDirFixture {};

TEST_F(ConfigEnablesTun, ReadsTheFileAfterTheFirstDashF) {
  const auto on = tempPath("on.yaml");
  const auto off = tempPath("off.yaml");
  test::writeFile(on, "tun:\n  enable: true\n");
  test::writeFile(off, "mode: rule\n");
  EXPECT_TRUE(configEnablesTun({"-d", "x", "-f", on.string()}));
  EXPECT_FALSE(configEnablesTun({"-d", "x", "-f", off.string(), "-f", on.string()}));
  // Unreadable or not UTF-8: the metric task runs.
  EXPECT_TRUE(configEnablesTun({"-f", tempPath("missing").string()}));
  test::writeFile(off, "\xff\xfe mode: rule");
  EXPECT_TRUE(configEnablesTun({"-f", off.string()}));
  EXPECT_TRUE(configEnablesTun({"-f"}));
  EXPECT_TRUE(configEnablesTun({}));
  // A folder is no configuration.
  EXPECT_TRUE(configEnablesTun({"-f", tempPath().string()}));
}

TEST(IsNotableCoreLine, Table) {
  const std::pair<std::string, bool> cases[] = {
      {R"(time="2026-01-01T00:00:00Z" level=info msg="started")", false},
      {R"(time="x" level=warning msg="dns slow")", true},
      {R"(time="x" LEVEL=ERROR msg="x")", true},
      {R"(time="x" level=fatal msg="x")", true},
      {R"(time="x" level=debug msg="error in text")", false},
      {"2026-01-01 12:00:00 INFO listening", false},
      {"2026-01-01 12:00:00 WARN slow", true},
      {"2026-01-01 12:00:00.123 warning slow", true},
      {"2026-01-01 12:00:00 DEBUG error later", false},
      {"2026-01-01 12:00:00 NOTICE error here", true},
      {"2026-01-01\xE2\x80\x83"
       "12:00:00 WARN slow",
       true},  // EM SPACE separates as well
      {"panic: runtime error", true},
      {"goroutine fatal", true},
      {"Mixed(http+socks) proxy listening at: 127.0.0.1:7890", false},
      {"", false},
  };
  for (const auto& [line, keep] : cases) EXPECT_EQ(isNotableCoreLine(line), keep) << line;
}

}  // namespace
}  // namespace vusk::helper
