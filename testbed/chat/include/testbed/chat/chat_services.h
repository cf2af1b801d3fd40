#pragma once

// Stand-ins for the three outside chat services, over HTTPS on a test CA, that record what a
// page calls on them:
//   GET /packs/js/sdk.js       Chatwoot's SDK: chatwootSDK.run(...) makes $chatwoot (toggle,
//                              setUser, setCustomAttributes), shows the chat window and fires
//                              "chatwoot:ready"
//   GET /ss/chat.js            SaleSmartly's script: the `ssq` function with its push queue and
//                              the chat window; "onReady" handlers run soon after
//   GET /chat/embed/           Crisp's embed page: the chat window, $crisp with push, at once or
//                              after the configured delay (a late $crisp)
//   GET /robots.txt, HEAD any  200 (the warm-up)
//   GET /record?e=&d=          what the scripts report; read with calls()
// Every other path answers 404. The chat window each service shows is a plain box over the page
// with kChatWindowText, as a user would read it.

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

// The text of the stand-in's chat window.
inline constexpr const char* kChatWindowText = "Stand-in support chat: how can we help you?";

struct ChatCall {
  std::string event;  // "run", "toggle", "setUser", "setCustomAttributes", "ssq", "crisp"
  std::string data;   // the arguments as JSON
};

class ChatServices : public HttpStandIn {
 public:
  explicit ChatServices(std::shared_ptr<TestCa> ca = nullptr);
  ~ChatServices() override;

  // The Crisp page creates $crisp this long after it loaded (0: at once).
  void setCrispDelay(std::chrono::milliseconds delay);
  std::vector<ChatCall> calls() const;
  std::vector<ChatCall> calls(const std::string& event) const;
  void clearCalls();

 protected:
  Answer handle(const Incoming& in) override;

 private:
  mutable std::mutex mutex_;
  std::vector<ChatCall> calls_;
  std::chrono::milliseconds crispDelay_{0};
};

}  // namespace vusk::testbed
