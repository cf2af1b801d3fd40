#pragma once

#include <optional>
#include <string>
#include <utility>

namespace vusk::platform {

// System error codes as the Windows callers expect them. The local backend maps its own
// failures (errno) onto these, so callers branch on the same numbers on every machine.
namespace win32 {
inline constexpr int kSuccess = 0;
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kInvalidData = 13;
inline constexpr int kGenFailure = 31;
inline constexpr int kLockViolation = 33;
inline constexpr int kInvalidParameter = 87;
inline constexpr int kDiskFull = 112;
inline constexpr int kCallNotImplemented = 120;
inline constexpr int kAlreadyExists = 183;
inline constexpr int kPipeBusy = 231;
inline constexpr int kWaitTimeout = 258;
inline constexpr int kOperationAborted = 995;
inline constexpr int kInvalidServiceControl = 1052;
inline constexpr int kServiceRequestTimeout = 1053;
inline constexpr int kServiceAlreadyRunning = 1056;
inline constexpr int kServiceDoesNotExist = 1060;
inline constexpr int kServiceCannotAcceptCtrl = 1061;
inline constexpr int kServiceNotActive = 1062;
inline constexpr int kFailedServiceControllerConnect = 1063;
inline constexpr int kServiceSpecificError = 1066;
inline constexpr int kProcessAborted = 1067;
inline constexpr int kServiceMarkedForDelete = 1072;
inline constexpr int kServiceExists = 1073;
inline constexpr int kServiceNeverStarted = 1077;
inline constexpr int kServiceNotInExe = 1083;
inline constexpr int kCancelled = 1223;
inline constexpr int kInvalidSecurityDescriptor = 1338;
inline constexpr int kUnsupportedType = 1630;
}  // namespace win32

// The system's message for a code ("Access is denied." for 5), without the code.
std::string systemMessage(int code);
// The message followed by " (os error <code>)", the form the callers log and show.
std::string systemErrorText(int code);
// Maps an errno value onto the nearest system error code above.
int win32FromErrno(int err);

// Outcome of an operation that has no value: code 0 is success; otherwise `message`
// holds the error text (usually systemErrorText of the code, sometimes with context).
struct Status {
  int code = 0;
  std::string message;

  bool ok() const { return code == 0; }
  explicit operator bool() const { return ok(); }
  static Status success() { return {}; }
  static Status error(int code, std::string message = {}) {
    if (message.empty()) message = systemErrorText(code);
    return Status{code, std::move(message)};
  }
  // From an errno value, with a context prefix ("<context>: <system text>").
  static Status fromErrno(int err, const std::string& context = {});
  bool operator==(const Status&) const = default;
};

// A value or the error that prevented it. Never throws past the interface.
template <class T>
struct Result {
  std::optional<T> value;
  Status status;

  Result(T v) : value(std::move(v)) {}       // NOLINT(google-explicit-constructor)
  Result(Status s) : status(std::move(s)) {  // NOLINT(google-explicit-constructor)
    if (status.ok()) status = Status::error(win32::kGenFailure, "no value");
  }
  bool ok() const { return value.has_value(); }
  explicit operator bool() const { return ok(); }
  int code() const { return status.code; }
  T& operator*() { return *value; }
  const T& operator*() const { return *value; }
  T* operator->() { return &*value; }
  const T* operator->() const { return &*value; }
};

}  // namespace vusk::platform
