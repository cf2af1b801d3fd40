/*
 * Moves JSON messages over a file descriptor as newline-terminated lines. The writer turns a
 * message into one line and carries on after partial writes; the reader gathers chunks in a buffer
 * and cuts lines from it, polling only when no whole line is waiting.
 */
#include "channel.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace vusk::journeys {

namespace {
std::mutex& writeMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

bool writeLine(int fd, const nlohmann::json& message) {
  const std::string line =
      message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  // Held across the whole loop: one line may take several writes, and another thread's line must
  // not land between them.
  std::lock_guard<std::mutex> lock(writeMutex());
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::optional<nlohmann::json> LineReader::next(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      const std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
      if (parsed.is_discarded()) continue;  // nothing but our own lines travel here
      return parsed;
    }
    // Tested after the buffer, so whole lines that arrived before the end are still handed out; an
    // unfinished last line is dropped.
    if (closed_) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char chunk[8192];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closed_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace vusk::journeys
