// vusk_seal <value>: prints the sealed "s1." form of a build-time setting for this build's
// tables, with a fresh nonce. Give the output to the VUSK_BUILD_* cache variable.
#include <cstdio>

#include "panel/build_constants.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vusk_seal <value>\n");
    return 2;
  }
  const QString sealed = vusk::board::sealBuildConstant(QString::fromLocal8Bit(argv[1]));
  std::printf("%s\n", sealed.toLatin1().constData());
  return 0;
}
