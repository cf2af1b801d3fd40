// `sc`: the service control tool on the service manager emulation, so the same texts flow as
// with the Windows tool. Exit code 0, or the system error code of the failure.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/service_manager.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  vusk::platform::ServiceManager manager;
  std::string out;
  const int code = vusk::platform::runScCommand(args, out, manager);
  std::fwrite(out.data(), 1, out.size(), stdout);
  return code;
}
