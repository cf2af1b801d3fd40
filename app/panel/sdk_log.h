#pragma once

// The panel SDK's own log records and where they go. The SDK writes at four levels; each record
// passes the redaction hook when the application switched it on, then reaches the log sink the
// application installed. Without a sink nothing is written.

#include <QString>
#include <functional>
#include <optional>

namespace vusk::board {

inline constexpr int kSdkLevelDebug = 500;
inline constexpr int kSdkLevelInfo = 800;
inline constexpr int kSdkLevelWarning = 900;
inline constexpr int kSdkLevelError = 1000;

// Level, message, error text and stack trace of one record.
using SdkLogSink =
    std::function<void(int level, const QString& message, const std::optional<QString>& error,
                       const std::optional<QString>& stack)>;

// The two of the SDK's process-wide hook slots that concern its log: the redaction switch
// (set: every message passes redactSensitiveText first) and the sink (none: records dropped).
void installSdkLogRedaction(bool enabled);
void installSdkLogSink(SdkLogSink sink);
bool sdkLogRedactionInstalled();

void sdkLogDebug(const QString& message, const std::optional<QString>& error = std::nullopt,
                 const std::optional<QString>& stack = std::nullopt);
void sdkLogInfo(const QString& message, const std::optional<QString>& error = std::nullopt,
                const std::optional<QString>& stack = std::nullopt);
void sdkLogWarning(const QString& message, const std::optional<QString>& error = std::nullopt,
                   const std::optional<QString>& stack = std::nullopt);
void sdkLogError(const QString& message, const std::optional<QString>& error = std::nullopt,
                 const std::optional<QString>& stack = std::nullopt);

}  // namespace vusk::board
