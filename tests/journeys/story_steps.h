#pragma once

// Steps the stories share, for the stories kept in files of their own.

#include <vector>

#include "journey.h"

namespace vusk::journeys {

// Appends `more` to `steps`.
std::vector<Step> operator+(std::vector<Step> steps, const std::vector<Step>& more);

// The first start and the demo account's sign-in, up to home.
std::vector<Step> signedIn();

}  // namespace vusk::journeys
