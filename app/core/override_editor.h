#pragma once

// The data steps of a profile's own-rules editor: loading the profile's configuration sections
// and override data into the editor state, deleting the selected rules after a confirmation,
// and the rule-type picker of the add-rule dialog. Edits reach the core with the next
// configuration rebuild.

#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "models/profile.h"
#include "models/screen_state.h"

namespace vusk {

// The rule types the add-rule dialog offers, in its order (33 types).
const std::vector<RuleAction>& ruleActionChoices();

// "Are you sure you want to delete the selected <label>?"
QString deleteMultipTipText(const QString& label);

// The override data without the rules of `ids` (from both rule lists).
OverrideData withoutRules(OverrideData data, const std::set<std::string>& ids);

struct OverrideEditorPage {
  std::string profileId;
  std::function<bool()> shown;  // the page is still shown
};

// The profile's configuration map (an empty map when the file is missing, empty or not a map).
using ProfileConfigReader = std::function<QCoro::Task<Json>(std::string profileId)>;

// Fills "profileOverrideStateProvider" for the page's profile: the new sections, the profile's
// override data when it has its own, the selection unchanged. A configuration that cannot be
// read gives empty sections.
QCoro::Task<void> loadOverrideEditor(state::Container& container, OverrideEditorPage page,
                                     ProfileConfigReader readConfig);

// The confirm dialog (title, text): true, false or none.
using ConfirmDialog = std::function<QCoro::Task<std::optional<bool>>(QString title, QString text)>;
// Deletes the selected rules after "Tip" / deleteMultipTip("Rule") is confirmed, then clears the
// selection; anything else leaves the state as it is.
QCoro::Task<void> confirmRuleEdit(state::Container& container, ConfirmDialog confirm);

// The add-rule dialog's type picker.
struct RuleTypeDialogState {
  RuleAction type = RuleAction::DOMAIN;
  std::function<void()> redraw;
};
// The options dialog (title, labels, current index): the chosen index, none when dismissed.
using OptionsDialog =
    std::function<QCoro::Task<std::optional<int>>(QString title, QStringList labels, int current)>;
QCoro::Task<void> pickRuleType(RuleTypeDialogState& dialog, OptionsDialog choose);

// Calls `rebuild` whenever the editor's override data changes while its sections stay the same
// (an edit; loading another profile's sections does not count). Ends with the subscription.
state::Subscription followOverrideEdits(state::Container& container, std::function<void()> rebuild);

}  // namespace vusk
