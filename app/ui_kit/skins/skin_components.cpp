/*
 * Keeps one table from skin id to component addresses, with a slot for each screen part, and looks
 * pieces up in it. An empty address marks a free slot, so an unknown skin and an unfilled part
 * both answer none.
 */
#include "ui_kit/skins/skin_components.h"

#include <array>
#include <map>
#include <string>

#include "ui_kit/theme/skin.h"

namespace vusk::ui {

namespace {
constexpr std::size_t kPartCount = 5;
// Must follow the order of SkinScreenPart: a match's index is cast to the enum, whose value also
// picks the slot.
constexpr std::array<std::string_view, kPartCount> kPartNames = {
    "homeShell", "navigationBar", "planCard", "signInLayout", "pageWrapper"};

std::map<std::string, std::array<QUrl, kPartCount>, std::less<>>& registry() {
  // Built on first use, so a registration made during static initialisation finds it ready.
  static std::map<std::string, std::array<QUrl, kPartCount>, std::less<>> table;
  return table;
}
}  // namespace

std::optional<SkinScreenPart> skinScreenPartFromName(std::string_view name) {
  for (std::size_t i = 0; i < kPartCount; ++i)
    if (kPartNames[i] == name) return static_cast<SkinScreenPart>(i);
  return std::nullopt;
}

void registerSkinComponent(std::string_view skinId, SkinScreenPart part, const QUrl& component) {
  auto it = registry().find(skinId);
  if (it == registry().end())
    it = registry().emplace(std::string(skinId), std::array<QUrl, kPartCount>{}).first;
  it->second[static_cast<std::size_t>(part)] = component;
}

std::optional<QUrl> skinComponent(std::string_view skinId, SkinScreenPart part) {
  const auto it = registry().find(skinId);
  if (it == registry().end()) return std::nullopt;
  const QUrl& url = it->second[static_cast<std::size_t>(part)];
  if (url.isEmpty()) return std::nullopt;
  return url;
}

std::optional<QUrl> activeSkinComponent(SkinScreenPart part) {
  return skinComponent(activeSkin().id, part);
}

void clearSkinComponents() { registry().clear(); }

}  // namespace vusk::ui
