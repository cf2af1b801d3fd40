#pragma once

// What the unlock check says about one service: which service, its status, the region the
// service revealed, why it failed and the detail of the failure.

#include <QString>
#include <array>
#include <optional>

namespace vusk::screens::tools {

// In the order of the page's rows and of the probe table.
enum class UnlockService {
  netflix,
  disneyPlus,
  youtubePremium,
  chatgpt,
  claude,
  gemini,
  tiktok,
  primeVideo,
  spotify,
  bilibiliHkMcTw,
  bahamutAnime,
};
inline constexpr std::array<UnlockService, 11> kUnlockServices = {
    UnlockService::netflix,        UnlockService::disneyPlus,  UnlockService::youtubePremium,
    UnlockService::chatgpt,        UnlockService::claude,      UnlockService::gemini,
    UnlockService::tiktok,         UnlockService::primeVideo,  UnlockService::spotify,
    UnlockService::bilibiliHkMcTw, UnlockService::bahamutAnime};

enum class UnlockStatus { available, partial, unavailable, failed };

enum class UnlockReason {
  httpStatus,
  badResponse,
  network,
  timeout,
  regionUnsupported,
  comingSoon,
  originalsOnly,
  ipBanned,
};

QString unlockServiceName(UnlockService s);  // the member name ("netflix")
QString unlockStatusName(UnlockStatus s);
QString unlockReasonName(UnlockReason r);
// What the page shows as the service's title (two of them are catalogue texts).
QString unlockServiceLabel(UnlockService s);

struct UnlockResult {
  UnlockService service = UnlockService::netflix;
  UnlockStatus status = UnlockStatus::failed;
  std::optional<QString> region;
  std::optional<UnlockReason> reason;
  std::optional<QString> detail;

  bool operator==(const UnlockResult&) const = default;
  // "UnlockResult(netflix, available, region=US, reason=none, detail=none)".
  QString toString() const;
};

// Status failed with that reason and detail.
UnlockResult unlockFailure(UnlockService service, UnlockReason reason,
                           std::optional<QString> detail = std::nullopt);
// A failed status becomes httpStatus with the code as detail (network without a code); any
// other status carries no reason.
UnlockResult unlockResultFor(UnlockService service, UnlockStatus status,
                             std::optional<QString> region,
                             std::optional<int> statusCode = std::nullopt);

// Trimmed and upper-cased; an empty text is no region.
std::optional<QString> normalizeRegion(const std::optional<QString>& text);

}  // namespace vusk::screens::tools
