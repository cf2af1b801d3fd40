/*
 * Hands the command line to runnerMain and returns its exit code.
 */
#include "src/runner_start.h"

int main(int argc, char** argv) { return vusk::runner::runnerMain(argc, argv); }
