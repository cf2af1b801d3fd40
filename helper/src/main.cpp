#include <string>
#include <vector>

#include "service/windows/command_line.h"
#include "service/windows/service_shell.h"

int main(int argc, char** argv) {
  vusk::helper::setProcessArguments(std::vector<std::string>(argv, argv + argc));
  return vusk::helper::runHelperProcess();
}
