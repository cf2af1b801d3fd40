#pragma once

// Environment names a started proxy core never inherits, whoever starts it (the client for a
// core running as the user, the helper for one running with rights): each of them would let
// the parent's environment move the core's home, configuration, controller or secret.

#include <array>

namespace vusk::platform {

inline constexpr std::array<const char*, 18> coreControlEnvironment = {
    "CLASH_HOME_DIR",
    "CLASH_CONFIG_FILE",
    "CLASH_CONFIG_STRING",
    "CLASH_AGE_SECRET_KEY",
    "CLASH_OVERRIDE_EXTERNAL_UI_DIR",
    "CLASH_OVERRIDE_EXTERNAL_CONTROLLER",
    "CLASH_OVERRIDE_EXTERNAL_CONTROLLER_TLS",
    "CLASH_OVERRIDE_EXTERNAL_CONTROLLER_UNIX",
    "CLASH_OVERRIDE_EXTERNAL_CONTROLLER_PIPE",
    "CLASH_OVERRIDE_EXTERNAL_CONTROLLER_ROUTING_MARK",
    "CLASH_OVERRIDE_SECRET",
    "CLASH_POST_UP",
    "CLASH_POST_DOWN",
    "VUSK_LOCK_CONTROLLER",
    "VUSK_SAFE_FETCH",
    "SKIP_SAFE_PATH_CHECK",
    "SAFE_PATHS",
    "LISTEN_NAMEDPIPE_SDDL"};

}  // namespace vusk::platform
