/*
 * Passes the command line to runCoreMain and exits with its result.
 */
#include "testbed/core/testbed_core.h"

int main(int argc, char** argv) { return vusk::testbed::runCoreMain(argc, argv); }
