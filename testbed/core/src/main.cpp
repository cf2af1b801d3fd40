#include "testbed_core/testbed_core.h"

int main(int argc, char** argv) { return vusk::testbed::runCoreMain(argc, argv); }
