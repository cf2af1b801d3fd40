// Takes the single-instance lock like the boot: a second instance exits with the boot's code
// (printing "second-instance"); the holder prints "acquired" and keeps the lock until its input
// closes.
#include <cstdio>
#include <iostream>
#include <string>

#include "panel/single_instance_lock.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  if (auto code = vusk::board::singleInstanceExitCode(argv[1])) {
    std::printf(*code == 0 ? "second-instance\n" : "unavailable\n");
    std::fflush(stdout);
    return *code;
  }
  std::printf("acquired\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  return 0;
}
