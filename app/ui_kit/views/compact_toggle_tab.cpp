/*
 * Gives an edge tab its look, its chevron, its label and its tap action. Two flags drive it:
 * hover, written through the property, and mobile, read once from the container and then followed
 * by a listener. A change of either, or of the language, ends in the one changed signal, after
 * which the getters compute their values afresh from the flags.
 */
#include "ui_kit/views/compact_toggle_tab.h"

#include "core/controller_actions.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "l10n/app_locale.h"
#include "state/app_holders.h"
#include "ui_kit/skins/icon_remap.h"

namespace vusk::ui {

// At rest the chevron is at half strength: any fainter and it fades into the lighter dark
// backdrops.
CompactTabLook compactTabLook(bool hovered) {
  return hovered ? CompactTabLook{0.16, 0.85, 16} : CompactTabLook{0.07, 0.5, 13};
}

CompactToggleTabModel::CompactToggleTabModel(state::Container& container,
                                             CompactWindowToggle* toggle, QObject* parent)
    : QObject(parent), toggle_(toggle), mobile_(container.read(holders::isMobileViewProvider)) {
  mobileWatch_ = container.holder(holders::isMobileViewProvider).listen([this](bool, bool next) {
    mobile_ = next;
    emit changed();
  });
  connect(&LanguageChange::instance(), &LanguageChange::changed, this,
          &CompactToggleTabModel::changed);
}

void CompactToggleTabModel::setHovered(bool on) {
  // An equal value stops here, so bound views are not told to read everything again.
  if (hovered_ == on) return;
  hovered_ = on;
  emit changed();
}

namespace {
IconGlyph chevron(bool right) {
  const auto stock = stockIcon(right ? "chevron_right" : "chevron_left");
  // A name with no stock icon gives a default glyph instead of dereferencing an empty result.
  return stock ? remapIcon(*stock) : IconGlyph{};
}
}  // namespace

QString CompactToggleTabModel::iconText() const {
  const char32_t cp = chevron(mobile_).codePoint;
  return QString::fromUcs4(&cp, 1);
}

QString CompactToggleTabModel::iconFamily() const {
  const std::string_view family = chevron(mobile_).family;
  // A string_view need not end in a null byte, so its size is passed along.
  return QString::fromUtf8(family.data(), static_cast<qsizetype>(family.size()));
}

QString CompactToggleTabModel::label() const {
  return mobile_ ? userMessage("wideWindow", "Wide window")
                 : userMessage("compactWindow", "Compact window");
}

void CompactToggleTabModel::tap() {
  if (!toggle_) return;
  ++toggles_;
  startDetached(toggle_->toggleCompactWindow());
}

}  // namespace vusk::ui
