/*
 * Defines plain value records for the runtime state, from single proxies, connections and log
 * lines up to AppState, which gathers them. Each record lists its members in a static fields()
 * tuple that pairs them with JSON keys and, where needed, a required mark or a special reader. The
 * generic record code works from that tuple, so a member left out of it is invisible there. The
 * free functions read input that needs more than the field list, such as a time stamp from the
 * caller or a key chosen at run time.
 */
#pragma once

// The client's runtime state and the records of the core's controller (camelCase keys).

#include <optional>
#include <string>
#include <vector>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// A list that keeps at most kMax items, dropping the oldest first.
template <class T, std::size_t kMax>
struct BoundedList {
  // Oldest first, newest at the end. The vector is public and unchecked; the limit is applied only
  // by added().
  std::vector<T> items;
  static constexpr std::size_t kMaxItems = kMax;
  // Returns a new list and leaves this one unchanged, so the caller has to store the result. With
  // a limit of 500 and 500 items held, keep is 499: the last 499 are copied and the new one
  // follows, making 500 again. A list filled beyond the limit from elsewhere is cut back in the
  // same step. kMax must be at least 1, since kMax - 1 would wrap around for 0.
  BoundedList added(T item) const {
    BoundedList out;
    const std::size_t keep = items.size() + 1 > kMax ? kMax - 1 : items.size();
    out.items.reserve(keep + 1);
    out.items.insert(out.items.end(), items.end() - static_cast<std::ptrdiff_t>(keep), items.end());
    out.items.push_back(std::move(item));
    return out;
  }
  std::size_t size() const { return items.size(); }
  static constexpr std::string_view kName = "BoundedList";
  // As a record the list is an object with one "items" field, not a bare array.
  static constexpr auto fields() { return std::tuple{field("items", &BoundedList::items)}; }
};

// Name and type are marked required, while now is optional and can be told apart from an empty
// text.
struct Proxy {
  std::string name;
  std::string type;
  std::optional<std::string> now;
  static constexpr std::string_view kName = "Proxy";
  static constexpr auto fields() {
    return std::tuple{field("name", &Proxy::name, kRequired),
                      field("type", &Proxy::type, kRequired), field("now", &Proxy::now)};
  }
};

// The optional members keep absent apart from a set value: hidden can be missing, false or true,
// and testUrl can be missing or empty. Code that needs a plain answer has to choose what missing
// means.
struct Group {
  // The field is marked required, so this default serves groups made in code.
  GroupType type = GroupType::Selector;
  SharedList<Proxy> all;  // shared by the copies of the group
  std::optional<std::string> now;
  std::optional<bool> hidden;
  std::optional<std::string> testUrl;
  std::string icon;
  std::string name;
  static constexpr std::string_view kName = "Group";
  static constexpr auto fields() {
    return std::tuple{field("type", &Group::type, kRequired),
                      field("all", &Group::all),
                      field("now", &Group::now),
                      field("hidden", &Group::hidden),
                      field("testUrl", &Group::testUrl),
                      field("icon", &Group::icon),
                      field("name", &Group::name, kRequired)};
  }
};

// The value has three cases: empty for no result, -1 for an unreadable reply, and otherwise a
// time. Code that compares or sorts delays must sort out the first two, or -1 would rank as the
// fastest.
struct Delay {
  std::string name;
  std::string url;
  std::optional<std::int64_t> value;  // milliseconds; -1 when the reply could not be read
  static constexpr std::string_view kName = "Delay";
  static constexpr auto fields() {
    return std::tuple{field("name", &Delay::name, kRequired), field("url", &Delay::url, kRequired),
                      field("value", &Delay::value)};
  }
};

// The JSON keys "LogLevel" and "Payload" are capitalised, unlike the member names, so they are
// spelled out in the field list. The member order matters as well, because newAppLogEntry fills
// the record by position.
struct Log {
  LogLevel logLevel = LogLevel::app;
  std::string payload;
  std::string dateTime;
  static constexpr std::string_view kName = "Log";
  static constexpr auto fields() {
    // dateTime is marked write-only: it goes out with the record but is not taken from input,
    // which is why logFromJson sets it after reading.
    return std::tuple{field("logLevel", "LogLevel", &Log::logLevel),
                      field("payload", "Payload", &Log::payload),
                      fieldWith("dateTime", "dateTime", &Log::dateTime, WriteOnly{})};
  }
};

// Reads a line of the core's log stream; any time in the input is ignored and the entry is
// stamped with `entryTime` (the moment of arrival).
Log logFromJson(const Json& json, std::string entryTime);
// Makes an entry of level app directly from its texts, without going through JSON.
Log newAppLogEntry(std::string text, std::string entryTime);
// "Log(logLevel: <level>, payload: <text>, dateTime: <time>)": one line of an exported log.
std::string logLineText(const Log& log);

// Its logs are a plain vector without a limit, unlike the bounded list in AppState.
struct LogsState {
  std::vector<Log> logs;
  std::vector<std::string> keywords;
  std::string query;
  bool loading = false;
  static constexpr std::string_view kName = "LogsState";
  static constexpr auto fields() {
    return std::tuple{field("logs", &LogsState::logs), field("keywords", &LogsState::keywords),
                      field("query", &LogsState::query), field("loading", &LogsState::loading)};
  }
};

// All the fields are marked required, so a host or process that is not known has to arrive as an
// empty text, not as a missing key. The ports are texts, while uid is a number.
struct Metadata {
  std::int64_t uid = 0;
  std::string network;
  std::string sourceIP;
  std::string sourcePort;
  std::string destinationIP;
  std::string destinationPort;
  std::string host;
  std::string process;
  std::string remoteDestination;
  static constexpr std::string_view kName = "Metadata";
  static constexpr auto fields() {
    return std::tuple{field("uid", &Metadata::uid, kRequired),
                      field("network", &Metadata::network, kRequired),
                      field("sourceIP", &Metadata::sourceIP, kRequired),
                      field("sourcePort", &Metadata::sourcePort, kRequired),
                      field("destinationIP", &Metadata::destinationIP, kRequired),
                      field("destinationPort", &Metadata::destinationPort, kRequired),
                      field("host", &Metadata::host, kRequired),
                      field("process", &Metadata::process, kRequired),
                      field("remoteDestination", &Metadata::remoteDestination, kRequired)};
  }
};

// A JSON number kept as read (integer or real); null means none.
struct NumberAsRead {
  // Copies the JSON number without converting it, so 5 stays an integer and 5.0 a real. Any value
  // that is not a number throws, and out is then left untouched.
  void read(const Json& j, Json& out, const JsonOptions&) const {
    if (!j.is_number()) detail::throwKind("a number", j);
    out = j;
  }
};

// The identifying fields are marked required, but the two counters are not, so a connection can be
// read without them.
struct Connection {
  std::string id;
  // A default Json is null, so a counter that was not read stays null and differs from a counter
  // of 0. Check for a number before doing arithmetic.
  Json upload;    // number or null
  Json download;  // number or null
  Timestamp start;
  Metadata metadata;
  std::vector<std::string> chains;
  static constexpr std::string_view kName = "Connection";
  static constexpr auto fields() {
    return std::tuple{field("id", &Connection::id, kRequired),
                      fieldWith("upload", "upload", &Connection::upload, NumberAsRead{}),
                      fieldWith("download", "download", &Connection::download, NumberAsRead{}),
                      field("start", &Connection::start, kRequired),
                      field("metadata", &Connection::metadata, kRequired),
                      field("chains", &Connection::chains, kRequired)};
  }
};

// Wraps a byte count in a type of its own, so that it carries its own text form instead of
// printing as a bare integer.
struct TrafficAmount {
  std::int64_t value = 0;
  // 1536 -> "1.5KB", 512 -> "512B": the largest unit the count exceeds, two decimals at most.
  static std::string textForm(const TrafficAmount& a);
  static constexpr std::string_view kName = "TrafficAmount";
  static constexpr auto fields() { return std::tuple{field("value", &TrafficAmount::value)}; }
};

struct TrafficSample {
  // 0 means the sample has not been stamped. trafficSampleFromJson sets it from its argument and
  // does not look at a time in the input.
  std::int64_t time = 0;  // epoch seconds when the sample was made
  TrafficAmount up;
  TrafficAmount down;
  static constexpr bool kXorHash = true;
  static std::string textForm(const TrafficSample& s);
  static constexpr std::string_view kName = "TrafficSample";
  static constexpr auto fields() {
    return std::tuple{field("time", &TrafficSample::time), field("up", &TrafficSample::up),
                      field("down", &TrafficSample::down)};
  }
};

// Reads "up" and "down" (integers, 0 when absent); stamped with `nowSeconds`.
TrafficSample trafficSampleFromJson(const Json& json, std::int64_t nowSeconds);

// The payload stays raw JSON, because its shape is not fixed by this record. Only type is marked
// required; data stays null when absent.
struct AppMessage {
  AppMessageType type = AppMessageType::log;
  Json data;
  static constexpr std::string_view kName = "AppMessage";
  static constexpr auto fields() {
    return std::tuple{field("type", &AppMessage::type, kRequired),
                      field("data", &AppMessage::data)};
  }
};

// The field list uses the fixed key "countryCode", while ipInfoFromJson takes the country key from
// its caller, so answers with different key names end up in the same record.
struct IpInfo {
  std::string ip;
  std::string countryCode;
  static std::string textForm(const IpInfo& i) {
    return "IpInfo{ip: " + i.ip + ", countryCode: " + i.countryCode + "}";
  }
  static constexpr std::string_view kName = "IpInfo";
  static constexpr auto fields() {
    return std::tuple{field("ip", &IpInfo::ip), field("countryCode", &IpInfo::countryCode)};
  }
};

// Lookup answers: {"ip", countryKey} both texts, else a format error "invalid json".
IpInfo ipInfoFromJson(const Json& json, std::string_view countryKey);

// A default value reads as transport other, outbound direct and reason other. The JSON form keeps
// the three parts separate, whereas summaryText joins them with slashes into one text.
struct DialFailure {
  DialTransport transport = DialTransport::other;
  DialOutbound outbound = DialOutbound::direct;
  DialReason reason = DialReason::other;
  // "tcp/proxy/io_timeout"
  std::string summaryText() const;
  static constexpr std::string_view kName = "DialFailure";
  static constexpr auto fields() {
    return std::tuple{field("transport", &DialFailure::transport),
                      field("outbound", &DialFailure::outbound),
                      field("reason", &DialFailure::reason)};
  }
};

struct TrafficUsage {
  std::int64_t used = 0;
  std::int64_t total = 0;
  TrafficSource source = TrafficSource::none;
  // A total below 1 is no usable quota, so the answer is false even when nothing is used. The
  // limit itself still counts as within: for a total of 100, a use of 100 gives true and 101 gives
  // false.
  bool withinQuota() const { return total >= 1 && used <= total; }
  static std::string textForm(const TrafficUsage& u);
  static constexpr std::string_view kName = "TrafficUsage";
  static constexpr auto fields() {
    return std::tuple{field("used", &TrafficUsage::used), field("total", &TrafficUsage::total),
                      field("source", &TrafficUsage::source)};
  }
};

// Only the id is sure to be there after parsing; the details are optional because the input may
// lack them.
struct DeviceSession {
  std::string id;
  std::optional<std::string> ip;
  std::optional<std::string> userAgent;
  std::optional<Timestamp> loginAt;
  std::optional<Timestamp> lastSeenAt;
  // parseDeviceSession sets this on each session it returns. In a session made another way it may
  // be empty, which compareDeviceSessions treats as false.
  std::optional<bool> isCurrent;
  static constexpr std::string_view kName = "DeviceSession";
  static constexpr auto fields() {
    return std::tuple{field("id", &DeviceSession::id),
                      field("ip", &DeviceSession::ip),
                      field("userAgent", &DeviceSession::userAgent),
                      field("loginAt", &DeviceSession::loginAt),
                      field("lastSeenAt", &DeviceSession::lastSeenAt),
                      field("isCurrent", &DeviceSession::isCurrent)};
  }
};

// One entry (key, value) of the panel's session map; none when the id is empty.
std::optional<DeviceSession> parseDeviceSession(const std::string& key, const Json& value,
                                                const std::optional<std::string>& currentSessionId,
                                                const std::optional<std::string>& currentAuth);
// The whole map, in map order.
std::vector<DeviceSession> parseDeviceSessions(const Json& map,
                                               const std::optional<std::string>& currentSessionId,
                                               const std::optional<std::string>& currentAuth);
// Strict weak ordering: the current session first, then newer loginAt first, sessions without a
// time last.
bool compareDeviceSessions(const DeviceSession& a, const DeviceSession& b);
// Positive number: epoch seconds; text: trimmed integer seconds or a date-time; else none.
std::optional<Timestamp> parseSessionTime(const Json& value);

// The record name is "Size", not the C++ type name, so renaming the type must leave kName as it
// is.
struct ViewSize {
  double width = 0;
  double height = 0;
  static constexpr std::string_view kName = "Size";
  static constexpr auto fields() {
    return std::tuple{field("width", &ViewSize::width), field("height", &ViewSize::height)};
  }
};

// The limits are template arguments of the lists in AppState, so lists with different limits are
// different types. Since added() copies the items it keeps, a higher limit also makes each
// addition dearer.
inline constexpr std::size_t kMaxRequests = 500;
inline constexpr std::size_t kMaxLogs = 500;
inline constexpr std::size_t kMaxTraffics = 30;

// Plain data without locks or change notices; a copy of the state copies its vectors too. Use
// fresh() for a new state, as a default-made one has version 0 and unstamped totals.
struct AppState {
  bool isInit = false;
  bool backBlock = false;
  // Kept as raw JSON, so readers have to check the shape of each element themselves.
  std::vector<Json> packages;
  ViewSize viewSize;
  // Two levels of text keys lead to an optional number. An inner key can be present without a
  // value, so finding the key does not yet mean there is a delay.
  TextMap<TextMap<std::optional<std::int64_t>>> delayMap;
  std::vector<Group> groups;
  std::int64_t checkIpNum = 0;
  // Empty means that no brightness is known, which is different from either setting.
  std::optional<Brightness> brightness;
  // Empty and 0 are different states; test has_value() and do not treat 0 as missing.
  std::optional<std::int64_t> runTime;
  // To add an entry, assign the list that added() returns back to this member; calling it alone
  // changes nothing. The same holds for logs and traffics.
  BoundedList<Connection, kMaxRequests> requests;
  // The operating system's version as passed to fresh(), not the version of the program.
  std::int64_t version = 0;
  BoundedList<Log, kMaxLogs> logs;
  BoundedList<TrafficSample, kMaxTraffics> traffics;
  // A single running sample, kept apart from the bounded history in traffics, so totals are not
  // lost when old samples are dropped.
  TrafficSample totalTraffic;
  std::string proxiesQuery;
  bool realTunEnable = false;

  // A fresh state for the operating system's version; the totals are stamped with `nowSeconds`.
  static AppState fresh(std::int64_t osVersion, std::int64_t nowSeconds);

  static constexpr std::string_view kName = "AppState";
  // Lists each data member once under its own name. A member added to the struct needs an entry
  // here as well, or the record code will not see it.
  static constexpr auto fields() {
    return std::tuple{field("isInit", &AppState::isInit),
                      field("backBlock", &AppState::backBlock),
                      field("packages", &AppState::packages),
                      field("viewSize", &AppState::viewSize),
                      field("delayMap", &AppState::delayMap),
                      field("groups", &AppState::groups),
                      field("checkIpNum", &AppState::checkIpNum),
                      field("brightness", &AppState::brightness),
                      field("runTime", &AppState::runTime),
                      field("requests", &AppState::requests),
                      field("version", &AppState::version),
                      field("logs", &AppState::logs),
                      field("traffics", &AppState::traffics),
                      field("totalTraffic", &AppState::totalTraffic),
                      field("proxiesQuery", &AppState::proxiesQuery),
                      field("realTunEnable", &AppState::realTunEnable)};
  }
};

}  // namespace vusk
