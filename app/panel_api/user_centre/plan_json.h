#pragma once

// The panel-side JSON form of a plan (what the order pages hand on): prices back in whole cents,
// switches as 1 or 0, the unknown sale flag as null.

#include <QString>

#include "models/panel_user.h"
#include "models/record.h"

namespace vusk::panel_api {

Json planModelToJson(const panel::PlanModel& plan);

// Link text as the documentation renderer matches it: "&amp;" as "&", then percent-decoded
// (UTF-8, "+" kept) at most three rounds, stopping at the first round that changes nothing or
// meets text that is not valid percent-encoding.
QString normaliseLinkText(const QString& text);

}  // namespace vusk::panel_api
