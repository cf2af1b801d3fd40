#pragma once

// The exceptions of the panel SDK, the subscription download, the core start, the update check
// and the helper pipe, with their text forms.

#include <optional>
#include <stdexcept>
#include <string>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// The panel SDK's error family. Two of them are equal when code and message are equal,
// whichever of the three each is.
class BoardException : public std::runtime_error {
 public:
  BoardException(std::string code, std::string message);
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }
  virtual std::string toString() const = 0;
  friend bool operator==(const BoardException& a, const BoardException& b) {
    return a.code_ == b.code_ && a.message_ == b.message_;
  }
  std::size_t hash() const;

 private:
  std::string code_;
  std::string message_;
};

class BoardParseException : public BoardException {
 public:
  BoardParseException(std::string code, std::string message, std::string dataType);
  const std::string& dataType() const { return dataType_; }
  std::string toString() const override;

 private:
  std::string dataType_;
};

class BoardStorageException : public BoardException {
 public:
  BoardStorageException(std::string code, std::string message, std::string operation,
                        std::string key);
  const std::string& operation() const { return operation_; }
  const std::string& key() const { return key_; }
  std::string toString() const override;

 private:
  std::string operation_;
  std::string key_;
};

class BoardConfigException : public BoardException {
 public:
  using BoardException::BoardException;
  std::string toString() const override;
};

// An error whose text is its text form.
class TextFormError : public std::runtime_error {
 public:
  explicit TextFormError(const std::string& text) : std::runtime_error(text) {}
  std::string toString() const { return what(); }
};

class SdkNotReadyException : public TextFormError {
 public:
  SdkNotReadyException() : TextFormError("SdkNotReadyException: panel SDK not initialized") {}
};
class SdkBuildSuperseded : public TextFormError {
 public:
  SdkBuildSuperseded() : TextFormError("SDK 构建已被取代") {}
};
class CancelledException : public TextFormError {
 public:
  CancelledException() : TextFormError("CancelledException") {}
};
class SubscriptionRefreshFailed : public TextFormError {
 public:
  explicit SubscriptionRefreshFailed(const std::string& message)
      : TextFormError("SubscriptionRefreshFailed: " + message) {}
};
class WireProtocolException : public TextFormError {
 public:
  explicit WireProtocolException(const std::string& message)
      : TextFormError("WireProtocolException: " + message) {}
};
class CoreSetupException : public TextFormError {
 public:
  explicit CoreSetupException(std::optional<std::string> message = std::nullopt)
      : TextFormError("CoreSetupException(" + message.value_or("unknown") + ")"),
        message_(std::move(message)) {}
  const std::optional<std::string>& message() const { return message_; }

 private:
  std::optional<std::string> message_;
};
class UpdateCheckException : public TextFormError {
 public:
  UpdateCheckException(UpdateCheckFailure kind, const std::string& message)
      : TextFormError("UpdateCheckException(" + enumTextForm(kind) + ": " + message + ")"),
        kind_(kind) {}
  UpdateCheckFailure kind() const { return kind_; }

 private:
  UpdateCheckFailure kind_;
};
// "pipe_<stage>_not_found" (2), "_access_denied" (5), "_busy" (231), else "_win32_<code>".
class PipeWorkerError : public TextFormError {
 public:
  PipeWorkerError(std::string stage, int code);
  const std::string& stage() const { return stage_; }
  int code() const { return code_; }

 private:
  std::string stage_;
  int code_;
};

}  // namespace vusk
