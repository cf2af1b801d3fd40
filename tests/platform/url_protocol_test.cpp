// The URL scheme's registration: the registry keys Windows reads and this desktop's handler entry.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/url_protocol.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

namespace fs = std::filesystem;

// PATH narrowed to one folder for the test's lifetime.
class PathScope {
 public:
  explicit PathScope(const fs::path& folder) {
    // The old value is copied before the change, since the pointer from getenv may not outlive the
    // setenv below.
    if (const char* p = std::getenv("PATH")) saved_ = p;
    ::setenv("PATH", folder.c_str(), 1);
  }
  ~PathScope() {
    if (saved_)
      ::setenv("PATH", saved_->c_str(), 1);
    else
      ::unsetenv("PATH");
  }

 private:
  // Empty when PATH was not set at all, so the destructor can tell that from a PATH set to an
  // empty string and removes it again.
  std::optional<std::string> saved_;
};

class UrlProtocolTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    // The sink writes into this fixture, so TearDown has to replace it before lines is destroyed.
    setLogSink([this](const std::string& line) { lines.push_back(line); });
  }
  void TearDown() override { setLogSink({}); }
  std::vector<std::string> lines;
};

TEST_F(UrlProtocolTest, RegistryCommandAndDesktopEntryNameTheScheme) {
  const fs::path bin = tempPath("bin");
  fs::create_directories(bin);
  // The folder is empty, so the lookup fails even on a machine that has the tool installed.
  PathScope path(bin);  // no xdg-mime
  Registry reg;
  const fs::path exe = "/opt/tolvi/Vusk";
  ASSERT_TRUE(registerUrlProtocol("tolviclient", exe, reg));

  // Windows takes a key for a URL scheme when this value exists, even with no content, so the test
  // needs it present and empty.
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser, "Software\\Classes\\tolviclient", "URL Protocol"),
            "");
  // The program and %1 are quoted separately, so a path or URL with spaces stays one argument.
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser,
                           "Software\\Classes\\tolviclient\\shell\\open\\command", ""),
            "\"/opt/tolvi/Vusk\" \"%1\"");

  const fs::path entry = tempPath("data/applications/tolviclient.desktop");
  const std::optional<std::string> text = readWholeFile(entry);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("[Desktop Entry]\n"), std::string::npos);
  EXPECT_NE(text->find("\nMimeType=x-scheme-handler/tolviclient;\n"), std::string::npos);
  EXPECT_NE(text->find("\nExec=\"/opt/tolvi/Vusk\" %u\n"), std::string::npos);
  // A missing tool is worth one log line but does not fail the registration.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("xdg-mime not found"), std::string::npos);

  // Rewritten at every start: a moved executable is picked up.
  ASSERT_TRUE(registerUrlProtocol("tolviclient", "/home/u/Vusk", reg));
  EXPECT_EQ(*reg.getString(RegHive::CurrentUser,
                           "Software\\Classes\\tolviclient\\shell\\open\\command", ""),
            "\"/home/u/Vusk\" \"%1\"");
  EXPECT_NE(readWholeFile(entry)->find("Exec=\"/home/u/Vusk\" %u"), std::string::npos);
}

TEST_F(UrlProtocolTest, DefaultHandlerIsSetWithXdgMimeWhenPresent) {
  const fs::path bin = tempPath("bin");
  fs::create_directories(bin);
  const fs::path record = tempPath("xdg-mime.args");
  {
    std::ofstream script(bin / "xdg-mime");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record.string() << "'\n";
  }
  ::chmod((bin / "xdg-mime").c_str(), 0755);
  PathScope path(bin);
  Registry reg;
  ASSERT_TRUE(registerUrlProtocol("tolviclient", "/opt/tolvi/Vusk", reg));
  EXPECT_EQ(readWholeFile(record).value_or(""),
            "default\ntolviclient.desktop\nx-scheme-handler/tolviclient\n");
  // With the tool found and run there is nothing to report, unlike in the test above.
  EXPECT_TRUE(lines.empty());
}

TEST_F(UrlProtocolTest, ExecQuotingAndFailures) {
  // Characters that the entry's quoting escapes, and a literal percent sign.
  const std::string entry = urlHandlerDesktopEntry("tolviclient", "/a b/$x\"100%/Vusk");
  // In the entry the dollar sign and the quote each get two backslashes: quoting adds one, and the
  // entry's own string escaping doubles it. The percent sign is doubled so that it is not read as
  // a field code like the %u at the end.
  EXPECT_NE(entry.find("Exec=\"/a b/\\\\$x\\\\\"100%%/Vusk\" %u\n"), std::string::npos) << entry;

  Registry reg;
  reg.failNext(1);
  // The registry failure ends the registration before the desktop entry is written, so no
  // half-registered handler is left.
  EXPECT_FALSE(registerUrlProtocol("tolviclient", "/opt/Vusk", reg));
  EXPECT_FALSE(fs::exists(tempPath("data/applications/tolviclient.desktop")));
  // A backslash would split the registry key path, so such a scheme is refused with 87, the code
  // for an invalid parameter.
  EXPECT_EQ(registerUrlProtocol("bad\\scheme", "/opt/Vusk", reg).code, 87);
}

}  // namespace
}  // namespace vusk::platform
