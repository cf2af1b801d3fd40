#pragma once

// The line channel between the journey and the client it drives: one JSON object a line over
// a Unix socket pair. The journey sends commands ({"id", "op", ...}); the client answers each
// with {"id", "ok", "error"} and sends events of its own ({"event": "warning" | "ready", ...}).

#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace vusk::journeys {

// The environment variable that names the client's end of the channel.
inline constexpr const char* kChannelFdVariable = "VUSK_JOURNEY_FD";
// The skin the client runs with, as a build of it for that skin would (empty: the build's own).
inline constexpr const char* kSkinVariable = "VUSK_JOURNEY_SKIN";
// Set: the client runs without the superuser's rights over file permissions.
inline constexpr const char* kFilePermissionsVariable = "VUSK_JOURNEY_FILE_PERMISSIONS";

// Writes one line; safe from any thread. False when the other end is gone.
bool writeLine(int fd, const nlohmann::json& message);

// The journey's end: blocking reads with a limit.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next message, or none when `limit` passed or the other end closed (then closed() holds).
  std::optional<nlohmann::json> next(std::chrono::milliseconds limit);
  bool closed() const { return closed_; }

 private:
  int fd_;
  std::string buffer_;
  bool closed_ = false;
};

}  // namespace vusk::journeys
