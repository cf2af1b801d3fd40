#pragma once

// The product token that begins the client's own User-Agent (see user_agent.h).
namespace vusk {
inline constexpr const char* kClientUserAgentProduct = "TolviClient";
}  // namespace vusk
