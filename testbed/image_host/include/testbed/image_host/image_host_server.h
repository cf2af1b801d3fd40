#pragma once

// Stand-in for the outside image host of ticket pictures: POST "/1/upload" with the query key
// `key` and a URL-encoded form whose field `image` is the picture in Base64. On success it
// answers {"success": true, "data": {"url": ...}} with an address of its own that serves the
// picture back (GET "/i/<n>.jpg"). A wrong key answers 400 {"success": false, "error": {...}}.
// The other answers tests need are modes: another status, 200 without success, or holding the
// answer longer than the client waits.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

class ImageHostServer : public HttpStandIn {
 public:
  static constexpr const char* kUploadPath = "/1/upload";

  enum class Mode {
    success,
    status,     // answers `status` with a small JSON body
    noSuccess,  // 200 with success false and, when set, an error message
    slow,       // holds the answer for `delay` (or until stopped), then succeeds
  };

  ImageHostServer();
  ~ImageHostServer() override;

  // A plain HTTP listener that takes form bodies of any size (what the host's uploads need).
  ListenerInfo addHost(const std::string& name = "http", const std::string& host = "127.0.0.1",
                       int port = 0);
  void setKey(std::string key);
  void setMode(Mode mode, int status = 500, std::string message = {},
               std::chrono::milliseconds delay = std::chrono::minutes(5));
  // The Base64 texts of the pictures received so far, in order.
  std::vector<std::string> uploads() const;
  // The picture address of upload `n` (0-based) on a listener.
  std::string pictureUrl(const std::string& listener, size_t n) const;

 protected:
  Answer handle(const Incoming& in) override;

 private:
  mutable std::mutex mutex_;
  std::string key_ = "test-upload-key";
  Mode mode_ = Mode::success;
  int status_ = 500;
  std::string message_;
  std::chrono::milliseconds delay_{0};
  std::vector<std::string> uploads_;
};

}  // namespace vusk::testbed
