/*
 * Loads the fault file from the core's home directory and turns its JSON into a Faults value.
 * readFaults does the reading and parsing, then Faults::fromJson picks out the recognised keys
 * through small typed readers, so a key of the wrong type leaves its default standing. Nothing is
 * cached: every call of readFaults reads the file again and can also hand back the raw text.
 */
#include "fault_control.h"

#include <fstream>
#include <sstream>

namespace vusk::testbed {

namespace {

std::optional<int> intOf(const Json& j, const char* key) {
  // The presence check has to come first, because a const Json must not be indexed with a missing
  // key.
  if (!j.contains(key) || !j[key].is_number_integer()) return std::nullopt;
  const long long v = j[key].get<long long>();
  // The bounds keep the narrowing cast below exact: 3000000000 gives no value instead of a wrapped
  // int.
  if (v < -1000000000LL || v > 1000000000LL) return std::nullopt;
  return static_cast<int>(v);
}

bool boolOf(const Json& j, const char* key) {
  return j.contains(key) && j[key].is_boolean() && j[key].get<bool>();
}

}  // namespace

Faults Faults::fromJson(const Json& j) {
  Faults f;
  if (!j.is_object()) return f;
  f.exitAfterMs = intOf(j, "exitAfterMs");
  if (auto c = intOf(j, "exitCode")) f.exitCode = *c;
  f.versionHangs = boolOf(j, "versionHangs");
  f.tcpControllerHangs = boolOf(j, "tcpControllerHangs");
  f.quiet = boolOf(j, "quiet");
  f.patchConfigsStatus = intOf(j, "patchConfigsStatus");
  f.selectStatus = intOf(j, "selectStatus");
  if (auto d = intOf(j, "defaultDelay")) f.defaultDelay = *d;
  if (j.contains("delays") && j["delays"].is_object()) {
    for (auto it = j["delays"].begin(); it != j["delays"].end(); ++it) {
      DelayAnswer a;
      const Json& v = it.value();
      if (v.is_number_integer()) {
        a.value = static_cast<int>(v.get<long long>());
        // The number 503 is a second way to write "error"; the value stays 503 beside the error
        // kind.
        if (a.value == 503) a.kind = DelayAnswer::Kind::error;
      } else if (v == "error") {
        a.kind = DelayAnswer::Kind::error;
      } else if (v == "timeout") {
        a.kind = DelayAnswer::Kind::timeout;
      } else if (v == "hang") {
        a.kind = DelayAnswer::Kind::hang;
      } else {
        // Other values, such as true or 12.5, add no entry for that node.
        continue;
      }
      f.delays[it.key()] = a;
    }
  }
  if (auto p = intOf(j, "putConfigsDelayMs")) f.putConfigsDelayMs = *p;
  if (j.contains("logLines") && j["logLines"].is_array()) {
    for (const auto& l : j["logLines"]) {
      FaultLogLine line;
      if (l.is_string()) {
        line.payload = l.get<std::string>();
      } else if (l.is_object()) {
        // An object may leave out either key: the level then stays "info", and a missing payload
        // still adds a line with empty text.
        if (l.contains("level") && l["level"].is_string()) line.level = l["level"];
        if (l.contains("payload") && l["payload"].is_string()) line.payload = l["payload"];
      } else {
        continue;
      }
      f.logLines.push_back(line);
    }
  }
  f.ruleMatchMissing = boolOf(j, "ruleMatchMissing");
  f.diagEmpty = boolOf(j, "diagEmpty");
  if (j.contains("failHealthcheck") && j["failHealthcheck"].is_array())
    for (const auto& n : j["failHealthcheck"])
      if (n.is_string()) f.failHealthcheck.push_back(n);
  f.recordInvocation = boolOf(j, "recordInvocation");
  if (auto t = intOf(j, "testHangMs")) f.testHangMs = *t;
  if (auto w = intOf(j, "weightsDelayMs")) f.weightsDelayMs = *w;
  f.memoryWithoutOslimit = boolOf(j, "memoryWithoutOslimit");
  if (j.contains("connections") && j["connections"].is_array())
    for (const auto& c : j["connections"])
      if (c.is_object()) f.extraConnections.push_back(c);
  return f;
}

Faults readFaults(const std::filesystem::path& home, std::string* text, std::string* error) {
  std::ifstream in(home / kFaultFileName, std::ios::binary);
  if (!in) {
    // Clearing keeps the text of an earlier read from passing for the content of an absent file.
    if (text) text->clear();
    return {};
  }
  std::stringstream buf;
  buf << in.rdbuf();
  if (text) *text = buf.str();
  try {
    // Malformed JSON, an empty file included, throws here after `text` was filled, so the caller
    // gets defaults, the raw text and the reason together.
    return Faults::fromJson(Json::parse(buf.str()));
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return {};
  }
}

}  // namespace vusk::testbed
