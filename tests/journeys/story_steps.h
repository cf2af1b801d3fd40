#pragma once

// Steps and peer readings the files of stories share (defined in stories.cpp).

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "journey.h"

namespace vusk::journeys {

// Appends `more` to `steps`.
std::vector<Step> operator+(std::vector<Step> steps, const std::vector<Step>& more);
// The first start and the demo account's sign-in, up to home.
std::vector<Step> signedIn();
// From home: the user centre's settings, seven taps on the About header turn the developer mode
// on, and the core's Log Capture switch goes on; the settings page stays open.
std::vector<Step> logCaptureOn();
// Signed in, with Log Capture on, the settings closed and the logs tab open.
std::vector<Step> logsPageWithCapture();
// The stand-in core's controller answer to GET `path` as JSON; null when there is none.
nlohmann::json coreJson(World& w, const std::string& path);

}  // namespace vusk::journeys
