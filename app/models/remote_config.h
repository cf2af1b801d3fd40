#pragma once

// The build-time panel configuration, result records and the exceptions of the panel SDK,
// the subscription download, the core start, the update check and the helper pipe.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// ---------------------------------------------------------------------------------------------
// Build-time configuration (read from the decoded configuration file).

struct RemoteConfigSource {
  std::string name;
  std::string url;
  std::optional<TextMap<std::string>> headers;
  std::optional<std::chrono::seconds> timeout;
  static std::string textForm(const RemoteConfigSource& s);
};

struct RemoteConfigSettings {
  std::vector<RemoteConfigSource> sources;
  std::int64_t maxRetries = 3;
  std::chrono::seconds timeout{10};
  std::chrono::seconds retryDelay{2};
};

struct SubscriptionSettings {
  bool preferEncrypt = false;
};

struct LogSettings {
  bool enabled = true;
  std::string level = "info";
  std::string prefix = "[Tolvi]";
};

struct ConfigSettings {
  std::string provider = "xboard";
  std::string apiPrefix = "/api/v1";
  RemoteConfigSettings remoteConfig;
  SubscriptionSettings subscription;
  LogSettings log;
};

// Reads the decoded file ("panel_type", else "provider"; "api_prefix"; "remote_config",
// "subscription", "log" objects). A value of the wrong kind fails with JsonReadError.
ConfigSettings configSettingsFromJson(const Json& json);
// The diagnostic JSON form ("currentProvider", "apiPrefix", "remoteConfig", ...).
Json configSettingsToJson(const ConfigSettings& s);
std::string toString(const ConfigSettings& s);
std::string toString(const SubscriptionSettings& s);
bool operator==(const RemoteConfigSource& a, const RemoteConfigSource& b);
bool operator==(const RemoteConfigSettings& a, const RemoteConfigSettings& b);
bool operator==(const SubscriptionSettings& a, const SubscriptionSettings& b);
bool operator==(const LogSettings& a, const LogSettings& b);
bool operator==(const ConfigSettings& a, const ConfigSettings& b);

// ---------------------------------------------------------------------------------------------
// Results.

// The key that opened a subscription never appears in the text forms.
struct DecryptResult {
  bool success = false;
  std::string content;
  std::optional<std::string> keyUsed;
  std::string message;
  static constexpr std::string_view kName = "DecryptResult";
  static constexpr auto fields() {
    using R = DecryptResult;
    return std::tuple{field("success", &R::success), field("content", &R::content, kSecret),
                      field("keyUsed", &R::keyUsed, kSecret), field("message", &R::message)};
  }
};

struct SubscriptionResult {
  bool success = false;
  std::optional<std::string> content;
  bool encryption = false;
  std::optional<std::string> keyUsed;
  Json response;
  std::optional<std::string> error;
  static constexpr std::string_view kName = "SubscriptionResult";
  static constexpr auto fields() {
    using R = SubscriptionResult;
    return std::tuple{field("success", &R::success),
                      field("content", &R::content, kSecret),
                      field("encryption", &R::encryption),
                      field("keyUsed", &R::keyUsed, kSecret),
                      field("response", &R::response, kSecret),
                      field("error", &R::error)};
  }
};

struct ImportResult {
  bool success = false;
  std::string message;
  static constexpr std::string_view kName = "ImportResult";
  static constexpr auto fields() {
    return std::tuple{field("success", &ImportResult::success),
                      field("message", &ImportResult::message)};
  }
};
inline ImportResult importFailure(std::string message) { return {false, std::move(message)}; }

// The base entry of the remote configuration. Equal to any entry (or a subtype) with the same
// url and description; metadata takes no part.
struct ConfigEntry {
  std::string url;
  std::string description;
  std::optional<Json> metadata;
  static std::string textForm(const ConfigEntry& e) {
    return "ConfigEntry(url: " + maskUrlForText(e.url) + ", description: " + e.description + ")";
  }
  static constexpr bool kXorHash = true;
  static constexpr std::string_view kName = "ConfigEntry";
  static constexpr auto fields() {
    return std::tuple{field("url", &ConfigEntry::url),
                      field("description", &ConfigEntry::description),
                      field("metadata", &ConfigEntry::metadata, kNoEquality)};
  }
};

// ---------------------------------------------------------------------------------------------
// Exceptions.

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

class ConfigurationParseException : public TextFormError {
 public:
  explicit ConfigurationParseException(const std::string& message)
      : TextFormError("ConfigurationParseException: " + message) {}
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

struct ValidationError {
  std::string field;
  std::string message;
  ValidationErrorType type = ValidationErrorType::missingField;
  static std::string textForm(const ValidationError& e) {
    return "ValidationError(field: " + e.field + ", message: " + e.message +
           ", type: " + enumTextForm(e.type) + ")";
  }
  static constexpr std::string_view kName = "ValidationError";
  static constexpr auto fields() {
    return std::tuple{vusk::field("field", &ValidationError::field),
                      vusk::field("message", &ValidationError::message),
                      vusk::field("type", &ValidationError::type)};
  }
};

}  // namespace vusk
