#pragma once

// The account pages name the kit's retrying failure view in their own namespace.

#include "ui_kit/views/retrying_failure_view.h"

namespace vusk::screens::account {
using RetryingFailureView = ui::RetryingFailureView;
}  // namespace vusk::screens::account
