#pragma once

// Whether the embedded web-view runtime is installed, read once per process from the version
// the runtime's updater records in the registry ("pv" under its client id, machine keys first,
// then the per-user key). "0.0.0.0" means removed; numbers and other kinds are ignored.

namespace vusk::platform {
class Registry;
}

namespace vusk::screens::support {

inline constexpr const char* kWebViewRuntimeClientId = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Reads the registry now; every registry failure counts as a miss at that place.
bool detectWebView2Runtime(const platform::Registry& registry);
// The first call reads the process-wide registry and keeps the answer for the process.
bool isWebView2Installed();

namespace detail {
void resetWebView2AnswerForTest();
}

}  // namespace vusk::screens::support
