/*
 * Turns Linux errno values into Win32-style codes with fixed English texts, and passes log lines
 * to a replaceable sink. Status::fromErrno is where the mapping and the texts meet: errno becomes
 * a code, the code becomes text, and an optional context goes in front. The log half is
 * independent of this and shares one mutex-guarded sink across threads.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/log.h"

namespace vusk::platform {

std::string systemMessage(int code) {
  static const std::map<int, const char*> kTexts = {
      {0, "The operation completed successfully."},
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {6, "The handle is invalid."},
      {13, "The data is invalid."},
      {31, "A device attached to the system is not functioning."},
      {33,
       "The process cannot access the file because another process has locked a portion of the "
       "file."},
      {87, "The parameter is incorrect."},
      {112, "There is not enough space on the disk."},
      {120, "This function is not supported on this system."},
      {183, "Cannot create a file when that file already exists."},
      {231, "All pipe instances are busy."},
      {258, "The wait operation timed out."},
      {995,
       "The I/O operation has been aborted because of either a thread exit or an application "
       "request."},
      {1052, "The requested control is not valid for this service."},
      {1053, "The service did not respond to the start or control request in a timely fashion."},
      {1056, "An instance of the service is already running."},
      {1060, "The specified service does not exist as an installed service."},
      {1061, "The service cannot accept control messages at this time."},
      {1062, "The service has not been started."},
      {1063, "The service process could not connect to the service controller."},
      {1066, "The service has returned a service-specific error code."},
      {1067, "The process terminated unexpectedly."},
      {1072, "The specified service has been marked for deletion."},
      {1073, "The specified service already exists."},
      {1077, "No attempts to start the service have been made since the last boot."},
      {1083,
       "The executable program that this service is configured to run in does not implement "
       "the service."},
      {1223, "The operation was canceled by the user."},
      {1338, "The security descriptor structure is invalid."},
      {1630, "Data of this type is not supported."},
  };
  auto it = kTexts.find(code);
  // Codes outside the table still give a sentence: 4 becomes "Unknown error 4."
  if (it != kTexts.end()) return it->second;
  return "Unknown error " + std::to_string(code) + ".";
}

std::string systemErrorText(int code) {
  // Code 2 gives "The system cannot find the file specified. (os error 2)".
  return systemMessage(code) + " (os error " + std::to_string(code) + ")";
}

// The mapping loses detail, since several errno values share one code, so errno cannot be
// recovered from the result. Callers such as the credential store branch on these codes, so moving
// a case changes their behaviour.
int win32FromErrno(int err) {
  switch (err) {
    case 0:
      return win32::kSuccess;
    case ENOENT:
      return win32::kFileNotFound;
    case ENOTDIR:
      return win32::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return win32::kAccessDenied;
    case EBADF:
      return win32::kInvalidHandle;
    case EEXIST:
      return win32::kAlreadyExists;
    case EINVAL:
      return win32::kInvalidParameter;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return win32::kDiskFull;
    case EAGAIN:
      return win32::kPipeBusy;
    case ETIMEDOUT:
      return win32::kWaitTimeout;
    case ECANCELED:
      return win32::kOperationAborted;
    // A refused connection gets the same code as ENOENT, so callers cannot tell the two apart.
    case ECONNREFUSED:
      return win32::kFileNotFound;
    default:
      return win32::kGenFailure;
  }
}

Status Status::fromErrno(int err, const std::string& context) {
  const int code = win32FromErrno(err);
  std::string text = systemErrorText(code);
  // The generic code would hide the cause, so the strerror text replaces the table text. The
  // number printed is still the mapped code, not errno.
  if (code == win32::kGenFailure)
    text = std::string(std::strerror(err)) + " (os error " + std::to_string(code) + ")";
  return Status{code, context.empty() ? text : context + ": " + text};
}

namespace {
// Function-local statics are built on first use, so logging works even from another file's static
// initialisers.
std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}
LogSink& sinkRef() {
  static LogSink sink;
  return sink;
}
}  // namespace

void setLogSink(LogSink sink) {
  std::lock_guard lock(sinkMutex());
  sinkRef() = std::move(sink);
}

void logLine(const std::string& line) {
  LogSink sink;
  {
    std::lock_guard lock(sinkMutex());
    // The sink is copied under the lock and called after it is released, so a sink may itself call
    // logLine or setLogSink without deadlocking. A sink that was just replaced can therefore still
    // receive a line already under way.
    sink = sinkRef();
  }
  if (sink) {
    sink(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace vusk::platform
