#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "service/windows/command_line.h"
#include "service/windows/service_shell.h"

int main(int argc, char** argv) {
  vusk::helper::setProcessArguments(std::vector<std::string>(argv, argv + argc));
  const int code = vusk::helper::runHelperProcess();
  // The server's threads may still run (a stopped service ends with them, as its process
  // does): end without tearing down what they use.
  std::cout.flush();
  std::cerr.flush();
  std::_Exit(code);
}
