#pragma once

// The kinds of a failed import and the one catalogue message the user sees for it.

#include <QString>
#include <exception>
#include <optional>

#include "models/enums.h"

namespace vusk {

ImportErrorType importErrorKind(const QString& errorText);
ImportErrorType importErrorKind(const std::exception& error);
// The kind of a caught import failure: a write of the profile's file that the disk or the
// folder refused is a storage failure whatever text wraps it (its path and the system's words
// are no keywords); any other failure is sorted by its text.
ImportErrorType importFailureKind(std::exception_ptr failure);
// "key_mismatch", "format_guide", "generic_base64", "no_real_nodes", "download_deadline",
// "too_large".
std::optional<QString> classifyImportFailure(const QString& failureText);
QString importFailureMessage(const QString& errorText, ImportErrorType kind);

}  // namespace vusk
