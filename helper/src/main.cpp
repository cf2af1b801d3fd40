#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "service/windows/command_line.h"
#include "service/windows/helper_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  vusk::helper::setProcessArguments(std::move(args));

  vusk::helper::HelperEntryEnv env;
  env.startServiceDispatcher = [](const std::string&) { return false; };
  env.isElevated = [] { return ::geteuid() == 0; };
  env.runServer = []() -> std::optional<std::string> {
    if (auto refusal = vusk::helper::serverStartRefusal()) return refusal;
    return std::nullopt;
  };
  env.err = &std::cerr;
  return vusk::helper::helperMain(env);
}
