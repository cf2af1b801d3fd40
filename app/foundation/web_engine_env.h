#pragma once

namespace vusk {

// The web engine's environment before it starts: the Chromium flags of a quiet embedded
// browser, and the sandbox switched off only when the process runs as root (it cannot run
// there). Variables the user already set are kept.
void prepareWebEngineEnvironment(bool runningAsRoot);

// Those Chromium flags.
const char* quietWebEngineFlags();

}  // namespace vusk
