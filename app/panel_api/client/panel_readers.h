#pragma once

// Readers of the answers some endpoints give: check-in result and status, the online-device
// count, the signed-in device lists of both flavours and this device's session id.

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/app_state.h"
#include "models/record.h"

namespace vusk::panel_api {

// Lenient readings (any JSON value in).
bool readLenientBool(const Json& value);
std::int64_t readLenientInt(const Json& value);
std::optional<QString> readNonEmptyText(const Json& value);
// An integer, a truncated number, or a text parsed as an integer; none otherwise.
std::optional<std::int64_t> readIntOrNone(const Json& value);

struct CheckInResult {
  bool success = false;
  std::optional<QString> message;
  std::optional<std::int64_t> streak;
  std::optional<QString> traffic;
  bool operator==(const CheckInResult&) const = default;
};
struct CheckInStatus {
  bool enabled = false;
  bool checkedToday = false;
  std::int64_t streak = 0;
  std::optional<QString> reason;
  bool operator==(const CheckInStatus&) const = default;
};
struct OnlineDeviceCount {
  std::int64_t online = 0;
  std::optional<std::int64_t> limit;
  bool operator==(const OnlineDeviceCount&) const = default;
};

CheckInResult checkInResult(const Json& data, const std::optional<QString>& envelopeMessage);
CheckInStatus checkInStatus(const Json& data);
std::optional<OnlineDeviceCount> onlineDevices(const Json& data);

// The XBoard session list (names "vuskdev1|<ip>|<user agent>"), newest first.
std::vector<DeviceSession> deviceList(const Json& data);
// The V2Board session map; this device's session marked through the stored auth value.
std::vector<DeviceSession> parseActiveSessions(const Json& data,
                                               const std::optional<QString>& storedAuth);
// The "session" of the auth value's middle (Base64URL JSON) part; none on any doubt.
std::optional<QString> currentSessionIdFromToken(const std::optional<QString>& authValue);

}  // namespace vusk::panel_api
