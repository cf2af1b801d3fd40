/*
 * Turns node data into display text and colours without keeping any state: results depend on the
 * arguments and, for worded texts, on the message lookup. The tile chip and the card grade a delay
 * on separate scales, so a change to one leaves the other as it was. The description line is
 * chosen by precedence, with the upper-cased type as the last resort.
 */
#include "screens/nodes/cards/node_card_rules.h"

#include <cmath>

#include "core/delay_tests.h"
#include "foundation/user_messages.h"

namespace vusk::screens::nodes {

// 0 and -1 both read as a time-out, since only -2 stands for a failed test; 120 with the default
// suffix gives "120 ms".
QString delayLabel(std::int64_t value, const QString& suffix) {
  if (value > 0) return QString::number(value) + suffix;
  if (value == -2) return delayFailedText();
  return userMessage("timeout", "timeout");
}

QString delayFailedText() { return userMessage("delayFailed", "failed"); }

QString notSelectableText() {
  return userMessage("notSelectedTip", "The current proxy group cannot be selected.");
}

QString smartCannotPinText() {
  return userMessage("smartCannotPin",
                     "Smart picks a node per site automatically and can't be pinned. To pin a "
                     "node, choose it in another group");
}

// The single-node test's time-out is the one the latency service uses for a tap.

bool isGroupNode(const Proxy& node) {
  // The whole lower-cased type must equal a kind, so "URLTest" matches while a longer type that
  // merely contains "relay" does not.
  const QString type = QString::fromStdString(node.type).toLower();
  for (const char* kind : {"selector", "urltest", "fallback", "loadbalance", "relay", "smart"})
    if (type == QLatin1String(kind)) return true;
  return false;
}

bool showsDelay(const Proxy& node) { return isTestableNode(node); }

DelayTone delayChipTone(std::optional<std::int64_t> shown) {
  // Each test relies on the ones before it: once none, 0 and negatives are gone, the upper bounds
  // alone are enough.
  if (!shown || *shown == 0) return DelayTone::secondary;
  if (*shown < 0) return DelayTone::danger;
  if (*shown < 300) return DelayTone::accent;
  if (*shown < 800) return DelayTone::warning;
  return DelayTone::danger;
}

QString toString(DelayTone tone) {
  switch (tone) {
    case DelayTone::accent:
      return QStringLiteral("accent");
    case DelayTone::warning:
      return QStringLiteral("warning");
    case DelayTone::danger:
      return QStringLiteral("danger");
    // Leaves the switch for the return below, which also gives any value outside the enum a name.
    case DelayTone::secondary:
      break;
  }
  return QStringLiteral("secondary");
}

QColor cardDelayColor(std::int64_t shown) {
  if (shown < 0) return QColor(0xF4, 0x43, 0x36);
  // The scale differs from the chip's: 400 is green here but already a warning there. 0 would come
  // out green, so callers keep it away.
  if (shown < 600) return QColor(0x4C, 0xAF, 0x50);
  return QColor(0xC5, 0x7F, 0x0A);
}

bool isFavoriteNode(const FavoritesMap& favorites, const std::optional<std::string>& profileId,
                    const std::string& name) {
  if (!profileId) return false;
  // A lookup with find adds no entry for a profile that has no favourites yet.
  const auto it = favorites.find(*profileId);
  return it != favorites.end() && it->second.count(name) > 0;
}

QString smartRankText(const std::optional<SmartRank>& rank, const QString& fallback) {
  if (!rank) return fallback;
  // std::llround rounds halves away from zero, as the weight is shown.
  return smartRankLabel(rank->rank - 1, rank->weight);
}

QString tileDescription(bool smartGroup, const std::optional<SmartRank>& rank, bool groupNode,
                        const QString& groupDescription, const Proxy& node) {
  const QString upperType = QString::fromStdString(node.type).toUpper();
  // Smart is tested first, so a group nested in a Smart group shows its rank or type, not its own
  // description.
  if (smartGroup) return smartRankText(rank, upperType);
  if (groupNode && !groupDescription.isEmpty()) return groupDescription;
  return upperType;
}

QColor descriptionAccent(const QColor& accent, bool dark) {
  // rgb() leaves alpha out, so a translucent default accent is replaced too, and by an opaque
  // colour.
  if (accent.rgb() == QColor(0x7C, 0x6C, 0xF0).rgb())
    return dark ? QColor(0xB3, 0xA8, 0xFF) : QColor(0x5B, 0x4B, 0xD6);
  return accent;
}

}  // namespace vusk::screens::nodes
