#pragma once

// Small helpers many parts lean on: the identifiers of the built-in skins and the operating
// system's build number.

#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace vusk {

// One identifier per built-in skin.
inline constexpr std::array<std::string_view, 7> kSkinIds = {"shield", "aurora", "ios",    "plain",
                                                             "brand",  "orb",    "classic"};
inline constexpr std::string_view kClassicSkinId = "classic";

// The skin whose identifier equals the build-time identifier, trimmed and in lower case; an
// unknown one falls back to "classic" so that a mistyped build setting still gives a usable look.
std::string_view activeSkin(std::string_view buildTimeSkinId);

// The build number in a version text of the form "<major>.<minor>.<build>[...]" (the third
// number), e.g. 19045 for "10.0.19045"; none when there is no such number.
std::optional<int> buildNumberFromVersionText(const QString& versionText);

// The device-information source of the build number (the runner binds the platform's; the
// default reads the kernel version). osBuildNumber gives 0 when the source knows none.
void setOsVersionSource(std::function<QString()> source);
int osBuildNumber();

}  // namespace vusk
