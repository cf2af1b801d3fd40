#pragma once

// The report of a core start whose final launch failed: the log line with the real reason,
// the "core_start_failed" issue with the launcher's diagnostic fields, and the error record
// the start hands to the interface.

#include <QString>

namespace vusk {

class CoreInstance;

// Logs and reports the failed start of `instance` (launched through the helper service when
// `useHelper`, with TUN wanted when `tunWanted`) and gives its error JSON text.
QString reportCoreStartFailure(const CoreInstance& instance, bool useHelper, bool tunWanted);

}  // namespace vusk
