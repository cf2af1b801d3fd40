#pragma once

// What the node tiles and cards show, as plain functions: the delay text and its colours, the
// description line and the favourites test. (A card's delay test waits as long as the core's
// single test does: singleTimeoutFor.) The shown delay itself
// (30 % of the stored value) comes from getDelayProvider, so every reader agrees on it.

#include <QColor>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>

#include "core/node_switch.h"
#include "models/app_state.h"
#include "subscription/node_favorites_store.h"

namespace vusk::screens::nodes {

// The value and the suffix when positive; "failed" for -2; "timeout" for any other value.
QString delayLabel(std::int64_t value, const QString& suffix = QStringLiteral(" ms"));
QString delayFailedText();
QString notSelectableText();
QString smartCannotPinText();

// The node's type names one of the six group kinds (case ignored).
bool isGroupNode(const Proxy& node);
// Built-in policies (DIRECT, REJECT, ...) by name or type have no delay chip or button.
bool showsDelay(const Proxy& node);

// The tile chip's palette tone for a shown delay: none and 0 the secondary text, below 0
// danger, 1..299 accent, 300..799 warning, 800 and above danger.
enum class DelayTone { secondary, accent, warning, danger };
DelayTone delayChipTone(std::optional<std::int64_t> shown);
QString toString(DelayTone tone);  // "secondary", "accent", "warning", "danger"
// The card's fixed colour for a shown delay that is neither none nor 0: red below 0, green
// from 1 to 599, amber from 600.
QColor cardDelayColor(std::int64_t shown);

// False without a profile id or a set for the profile; else whether the set holds the name.
bool isFavoriteNode(const FavoritesMap& favorites, const std::optional<std::string>& profileId,
                    const std::string& name);

// The rank text of a Smart group's node, "#2 · 13"; `fallback` when the node has no entry.
QString smartRankText(const std::optional<SmartRank>& rank, const QString& fallback);

// The tile's description: the rank text in Smart groups (fallback the type upper-cased), the
// group description for a group node (the upper-cased type when it is empty), else the type
// upper-cased.
QString tileDescription(bool smartGroup, const std::optional<SmartRank>& rank, bool groupNode,
                        const QString& groupDescription, const Proxy& node);
// The description pill's colour: the default accent #7C6CF0 is replaced by #B3A8FF on dark and
// #5B4BD6 on light themes; any other accent stays.
QColor descriptionAccent(const QColor& accent, bool dark);

}  // namespace vusk::screens::nodes
