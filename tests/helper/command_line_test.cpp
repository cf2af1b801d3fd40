#include "service/windows/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace vusk::helper {
namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  std::string line;
  Args expected;
};

TEST(SplitWindowsCommandLine, FollowsTheRuntimeRules) {
  const SplitCase cases[] = {
      {R"(a.exe b c)", {"a.exe", "b", "c"}},
      {"a.exe \t b   c", {"a.exe", "b", "c"}},
      {R"("C:\Program Files\V\h.exe" --x 1)", {R"(C:\Program Files\V\h.exe)", "--x", "1"}},
      {R"(h "quoted arg" x)", {"h", "quoted arg", "x"}},
      {R"(h "say ""hi""")", {"h", R"(say "hi")"}},
      {R"(h a\\\"b)", {"h", R"(a\"b)"}},
      {R"(h a\\"b c")", {"h", R"(a\b c)"}},
      {R"(h a\b\c)", {"h", R"(a\b\c)"}},
      {R"(h "" x)", {"h", "", "x"}},
      // A quoted path ending in a backslash swallows the closing quote and runs on.
      {R"(h --client-exe "C:\dir\" --client-sid S)",
       {"h", "--client-exe", R"(C:\dir" --client-sid S)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitWindowsCommandLine(c.line), c.expected) << c.line;
  EXPECT_EQ(splitWindowsCommandLine("", "self.exe"), Args{"self.exe"});
}

struct FlagCase {
  Args args;
  std::string flag;
  std::optional<std::string> expected;
};

TEST(CommandLineFlagValue, FirstOccurrenceWinsAndLastArgumentHasNoValue) {
  const FlagCase cases[] = {
      {{"h", "--service-name", "A", "--service-name", "B"}, "--service-name", "A"},
      {{"h", "--service-name"}, "--service-name", std::nullopt},
      {{"h", "--auth-file", "--service-name"}, "--auth-file", "--service-name"},
      {{"h", "--Service-Name", "A"}, "--service-name", std::nullopt},
      {{"h"}, "--service-name", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(commandLineFlagValue(c.args, c.flag), c.expected);
}

TEST(ServiceNameArg, TrimsAndTreatsBlankAsAbsent) {
  setProcessArguments({"h", "--service-name", "  VuskHelperService \t"});
  EXPECT_EQ(serviceNameArg(), "VuskHelperService");
  setProcessArguments({"h", "--service-name", "   "});
  EXPECT_EQ(serviceNameArg(), std::nullopt);
}

TEST(FlagOrEnv, BlankFlagHidesItsEnvironmentVariable) {
  ::setenv("VUSK_CLIENT_SID", "S-1-5-21-1-2-3", 1);
  setProcessArguments({"h", "--client-sid", "  "});
  EXPECT_EQ(flagOrEnv("--client-sid", "VUSK_CLIENT_SID"), std::nullopt);
  setProcessArguments({"h"});
  EXPECT_EQ(flagOrEnv("--client-sid", "VUSK_CLIENT_SID"), "S-1-5-21-1-2-3");
  setProcessArguments({"h", "--client-sid", " s-1-5-21-9 "});
  EXPECT_EQ(flagOrEnv("--client-sid", "VUSK_CLIENT_SID"), "s-1-5-21-9");
  ::setenv("VUSK_CLIENT_SID", "   ", 1);
  setProcessArguments({"h"});
  EXPECT_EQ(flagOrEnv("--client-sid", "VUSK_CLIENT_SID"), std::nullopt);
  ::unsetenv("VUSK_CLIENT_SID");
}

}  // namespace
}  // namespace vusk::helper
