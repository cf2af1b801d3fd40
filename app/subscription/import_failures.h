#pragma once

// The kinds of a failed import and the one catalogue message the user sees for it.

#include <QString>
#include <exception>
#include <optional>

#include "models/enums.h"

namespace vusk {

ImportErrorType importErrorKind(const QString& errorText);
ImportErrorType importErrorKind(const std::exception& error);
// "key_mismatch", "format_guide", "generic_base64", "no_real_nodes", "download_deadline".
std::optional<QString> classifyImportFailure(const QString& failureText);
QString importFailureMessage(const QString& errorText, ImportErrorType kind);

}  // namespace vusk
