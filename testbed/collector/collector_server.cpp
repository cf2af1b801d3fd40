/*
 * Keeps posted JSON events in memory, in order of arrival, for others to read or wait for.
 * handle() checks route, key and body in that order, appends the event under the mutex and then
 * wakes waitForEvents(). Readers get copies, so they work on them without the lock.
 */
#include "testbed/collector/collector_server.h"

#include <regex>

namespace vusk::testbed {

using nlohmann::json;

CollectorServer::CollectorServer(std::string key) : key_(std::move(key)) {}

CollectorServer::~CollectorServer() { stop(); }

std::vector<CollectedEvent> CollectorServer::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

size_t CollectorServer::eventCount() const {
  std::lock_guard lock(mutex_);
  return events_.size();
}

void CollectorServer::clearEvents() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool CollectorServer::waitForEvents(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The condition is checked before sleeping, so a count already reached returns at once. It
  // compares the total held, which clearEvents() sets back to zero.
  return changed_.wait_for(lock, limit, [&] { return events_.size() >= count; });
}

namespace {
HttpStandIn::Answer jsonAnswer(int status, const json& body) {
  HttpStandIn::Answer answer;
  answer.status = status;
  answer.body = body.dump();
  return answer;
}
}  // namespace

HttpStandIn::Answer CollectorServer::handle(const Incoming& in) {
  static const std::regex route("^/api/([0-9]+)/events/?$");
  std::smatch match;
  const std::string& path = in.log.path;
  if (in.log.method != "POST" || !std::regex_match(path, match, route)) {
    return jsonAnswer(404, {{"message", "not found"}});
  }
  if (!key_.empty() && in.log.header(kKeyHeader) != key_) {
    return jsonAnswer(403, {{"message", "unknown key"}});
  }
  // With exceptions turned off, broken JSON comes back as a discarded value instead of throwing.
  json event = json::parse(in.log.body, nullptr, false);
  if (event.is_discarded() || !event.is_object()) throw BadRequest("the event is no JSON object");
  // Read before the event is moved away below; an event without an id is still recorded and
  // answered with "".
  const std::string id = event.value("event_id", std::string());
  {
    std::lock_guard lock(mutex_);
    events_.push_back({match[1].str(), std::move(event)});
  }
  changed_.notify_all();
  return jsonAnswer(200, {{"id", id}});
}

}  // namespace vusk::testbed
