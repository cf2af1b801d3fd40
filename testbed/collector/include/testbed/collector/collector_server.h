#pragma once

// Stand-in for the crash-report collector: POST /api/<project>/events with one JSON event as
// the body and the public key in the "X-Report-Key" header. A known key and a JSON object are
// recorded and answered 200 {"id": <event id>}; a wrong key gets 403 and a body that is not a
// JSON object 400, neither recorded. Faults and the request log come from HttpStandIn.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

struct CollectedEvent {
  std::string project;
  nlohmann::json event;
};

class CollectorServer : public HttpStandIn {
 public:
  static constexpr const char* kKeyHeader = "x-report-key";

  // `key`: the public key the collector accepts (empty: any).
  explicit CollectorServer(std::string key = "");
  ~CollectorServer() override;

  const std::string& key() const { return key_; }
  std::vector<CollectedEvent> events() const;
  size_t eventCount() const;
  void clearEvents();
  // Blocks until at least `count` events were recorded or `limit` passed; true when they were.
  bool waitForEvents(size_t count, std::chrono::milliseconds limit);

 protected:
  Answer handle(const Incoming& in) override;

 private:
  std::string key_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<CollectedEvent> events_;
};

}  // namespace vusk::testbed
