/*
 * Turns the unlock check's enum values into text and builds the result objects that carry a
 * service's answer. The name functions give fixed identifiers, which toString joins into one line,
 * while unlockServiceLabel gives display titles. unlockFailure suits a caller that already knows
 * the reason; unlockResultFor works the reason out from the status and an optional status code.
 * Nothing here keeps state between calls.
 */
#include "screens/tools/unlock/unlock_result.h"

#include "foundation/user_messages.h"

namespace vusk::screens::tools {

// The switch has no default branch, so a compiler that warns about unhandled enumerators can point
// to a newly added service. A value outside the enumerators falls through to a null string. The
// other switches here work the same way.
QString unlockServiceName(UnlockService s) {
  switch (s) {
    case UnlockService::netflix:
      return QStringLiteral("netflix");
    case UnlockService::disneyPlus:
      return QStringLiteral("disneyPlus");
    case UnlockService::youtubePremium:
      return QStringLiteral("youtubePremium");
    case UnlockService::chatgpt:
      return QStringLiteral("chatgpt");
    case UnlockService::claude:
      return QStringLiteral("claude");
    case UnlockService::gemini:
      return QStringLiteral("gemini");
    case UnlockService::tiktok:
      return QStringLiteral("tiktok");
    case UnlockService::primeVideo:
      return QStringLiteral("primeVideo");
    case UnlockService::spotify:
      return QStringLiteral("spotify");
    case UnlockService::bilibiliHkMcTw:
      return QStringLiteral("bilibiliHkMcTw");
    case UnlockService::bahamutAnime:
      return QStringLiteral("bahamutAnime");
  }
  return {};
}

QString unlockStatusName(UnlockStatus s) {
  switch (s) {
    case UnlockStatus::available:
      return QStringLiteral("available");
    case UnlockStatus::partial:
      return QStringLiteral("partial");
    case UnlockStatus::unavailable:
      return QStringLiteral("unavailable");
    case UnlockStatus::failed:
      return QStringLiteral("failed");
  }
  return {};
}

QString unlockReasonName(UnlockReason r) {
  switch (r) {
    case UnlockReason::httpStatus:
      return QStringLiteral("httpStatus");
    case UnlockReason::badResponse:
      return QStringLiteral("badResponse");
    case UnlockReason::network:
      return QStringLiteral("network");
    case UnlockReason::timeout:
      return QStringLiteral("timeout");
    case UnlockReason::regionUnsupported:
      return QStringLiteral("regionUnsupported");
    case UnlockReason::comingSoon:
      return QStringLiteral("comingSoon");
    case UnlockReason::originalsOnly:
      return QStringLiteral("originalsOnly");
    case UnlockReason::ipBanned:
      return QStringLiteral("ipBanned");
  }
  return {};
}

QString unlockServiceLabel(UnlockService s) {
  switch (s) {
    case UnlockService::netflix:
      return QStringLiteral("Netflix");
    case UnlockService::disneyPlus:
      return QStringLiteral("Disney+");
    case UnlockService::youtubePremium:
      return QStringLiteral("YouTube Premium");
    case UnlockService::chatgpt:
      return QStringLiteral("ChatGPT");
    case UnlockService::claude:
      return QStringLiteral("Claude");
    case UnlockService::gemini:
      return QStringLiteral("Gemini");
    case UnlockService::tiktok:
      return QStringLiteral("TikTok");
    case UnlockService::primeVideo:
      return QStringLiteral("Amazon Prime Video");
    case UnlockService::spotify:
      return QStringLiteral("Spotify");
    case UnlockService::bilibiliHkMcTw:
      return userMessage("unlockServiceBilibiliHkMcTw", "Bilibili HK/MO/TW");
    case UnlockService::bahamutAnime:
      return userMessage("unlockServiceBahamut", "Bahamut Anime");
  }
  return {};
}

// Absent optionals print as "none". A failed spotify result built by unlockResultFor with code 403
// and no region reads "UnlockResult(spotify, failed, region=none, reason=httpStatus, detail=403)".
QString UnlockResult::toString() const {
  const QString none = QStringLiteral("none");
  return QStringLiteral("UnlockResult(") + unlockServiceName(service) + QStringLiteral(", ") +
         unlockStatusName(status) + QStringLiteral(", region=") + region.value_or(none) +
         QStringLiteral(", reason=") + (reason ? unlockReasonName(*reason) : none) +
         QStringLiteral(", detail=") + detail.value_or(none) + QStringLiteral(")");
}

UnlockResult unlockFailure(UnlockService service, UnlockReason reason,
                           std::optional<QString> detail) {
  // The braces fill the fields in the order of their declaration. Region and detail have the same
  // type, so swapping those two in the struct would still compile and put the detail into the
  // region.
  return {service, UnlockStatus::failed, std::nullopt, reason, std::move(detail)};
}

UnlockResult unlockResultFor(UnlockService service, UnlockStatus status,
                             std::optional<QString> region, std::optional<int> statusCode) {
  UnlockResult r{service, status, std::move(region), std::nullopt, std::nullopt};
  // The code counts only for a failed status: failed with 503 gives httpStatus and "503", while
  // available with 200 leaves reason and detail empty.
  if (status == UnlockStatus::failed) {
    if (statusCode) {
      r.reason = UnlockReason::httpStatus;
      r.detail = QString::number(*statusCode);
    } else {
      r.reason = UnlockReason::network;
    }
  }
  return r;
}

std::optional<QString> normalizeRegion(const std::optional<QString>& text) {
  if (!text) return std::nullopt;
  const QString r = text->trimmed().toUpper();
  // Tested after trimming, so a text of blanks also yields no region, while " us " yields "US".
  if (r.isEmpty()) return std::nullopt;
  return r;
}

}  // namespace vusk::screens::tools
