#pragma once

// The per-skin screen pieces (home shell, navigation bar, plan card, sign-in layout, page
// wrapper) are QML components found by skin id. Screens register theirs at start-up; a skin
// without a registered piece answers none and the screen shows its generic view.

#include <QUrl>
#include <optional>
#include <string_view>

namespace vusk::ui {

enum class SkinScreenPart { homeShell, navigationBar, planCard, signInLayout, pageWrapper };
std::optional<SkinScreenPart> skinScreenPartFromName(std::string_view name);

// Replaces any earlier registration of that skin's part; an empty address removes it.
void registerSkinComponent(std::string_view skinId, SkinScreenPart part, const QUrl& component);
std::optional<QUrl> skinComponent(std::string_view skinId, SkinScreenPart part);
// The active skin's piece.
std::optional<QUrl> activeSkinComponent(SkinScreenPart part);
void clearSkinComponents();

}  // namespace vusk::ui
