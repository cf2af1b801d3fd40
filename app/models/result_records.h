#pragma once

// Small result records: deciphering and fetching an enciphered subscription, and one
// service-unlock test.

#include <optional>
#include <string>

#include "models/enums.h"
#include "models/record.h"

namespace vusk {

// The key that opened a subscription never appears in the text forms.
struct DecryptResult {
  bool success = false;
  std::string content;
  std::optional<std::string> keyUsed;
  std::string message;
  static constexpr std::string_view kName = "DecryptResult";
  static constexpr auto fields() {
    using R = DecryptResult;
    return std::tuple{field("success", &R::success), field("content", &R::content, kSecret),
                      field("keyUsed", &R::keyUsed, kSecret), field("message", &R::message)};
  }
};

struct SubscriptionResult {
  bool success = false;
  std::optional<std::string> content;
  bool encryption = false;
  std::optional<std::string> keyUsed;
  Json response;
  std::optional<std::string> error;
  static constexpr std::string_view kName = "SubscriptionResult";
  static constexpr auto fields() {
    using R = SubscriptionResult;
    return std::tuple{field("success", &R::success),
                      field("content", &R::content, kSecret),
                      field("encryption", &R::encryption),
                      field("keyUsed", &R::keyUsed, kSecret),
                      field("response", &R::response, kSecret),
                      field("error", &R::error)};
  }
};

struct UnlockResult {
  UnlockService service = UnlockService::netflix;
  UnlockStatus status = UnlockStatus::unchecked;
  std::optional<std::string> region;
  std::optional<UnlockReason> reason;
  std::optional<std::string> detail;
  static std::string textForm(const UnlockResult& r);
  static constexpr std::string_view kName = "UnlockResult";
  static constexpr auto fields() {
    using R = UnlockResult;
    return std::tuple{field("service", &R::service), field("status", &R::status),
                      field("region", &R::region), field("reason", &R::reason),
                      field("detail", &R::detail)};
  }
};

}  // namespace vusk
