#pragma once

#include <QString>
#include <optional>

namespace vusk {

// Turning a failed core start's reason text into a failure code, the decisive line, advice
// and the error record that travels to the interface.

enum class SmartAppControlState { off, on, evaluation, unknown };

// One of the 23 codes ("no_reason", ..., "other").
QString classifyStartFailure(const std::optional<QString>& reason);
// The code for a Windows error number of a failed launch, or none.
std::optional<QString> classifyOsStartError(std::optional<int> code);
// The line that tells the most: the first fatal/panic/error line, else the first line that is
// not info/debug/warning, else the first line; the whole text trimmed when it has no lines.
QString extractCoreFatalReason(const QString& text);
// The advice for a code, Chinese or English (English texts end with one blank; "" for codes
// without advice).
QString startFailureAdvice(const QString& code, SmartAppControlState sac, bool chinese);
// The advice in the operating system's language (Chinese when its locale name begins with
// "zh"); `systemLocaleName` and `sac` are read by the caller.
QString startFailurePrefix(const QString& code, const QString& systemLocaleName,
                           SmartAppControlState sac = SmartAppControlState::unknown);
// {"type":"error","message":…,"errClass":…}.
QString coreErrorJson(const QString& message, const QString& errClass);
// Advice + "内核启动失败:" + the decisive line ("内核启动失败" for an empty reason), as the
// error record.
QString startFailureErrorJson(const std::optional<QString>& reason, const QString& systemLocaleName,
                              SmartAppControlState sac = SmartAppControlState::unknown);

}  // namespace vusk
