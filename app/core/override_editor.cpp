/*
 * Loads a profile's configuration sections and override data into one state holder and changes
 * that state after a dialog. Both functions that write the holder read a copy, change it and set
 * it back, and they take the copy after their last wait, so edits made meanwhile are kept.
 * followOverrideEdits listens to the same holder and tells an edit from a load by whether the
 * sections stayed equal.
 */
#include "core/override_editor.h"

#include <algorithm>

#include "foundation/user_messages.h"
#include "models/proxy_group.h"
#include "state/app_holders.h"
#include "state/views.h"

namespace vusk {

// Built once, in the order of enumValues. pickRuleType exchanges positions in this list with the
// dialog, so labels and choices must share that order.
const std::vector<RuleAction>& ruleActionChoices() {
  static const std::vector<RuleAction> choices = [] {
    std::vector<RuleAction> out;
    for (RuleAction a : enumValues<RuleAction>()) out.push_back(a);
    return out;
  }();
  return choices;
}

QString deleteMultipTipText(const QString& label) {
  return userMessage("deleteMultipTip", "Are you sure you want to delete the selected {1}?", label);
}

OverrideData withoutRules(OverrideData data, const std::set<std::string>& ids) {
  auto drop = [&ids](std::vector<Rule>& rules) {
    std::erase_if(rules, [&ids](const Rule& r) { return ids.count(r.id) != 0; });
  };
  drop(data.rule.overrideRules);
  drop(data.rule.addedRules);
  return data;
}

QCoro::Task<void> loadOverrideEditor(state::Container& container, OverrideEditorPage page,
                                     ProfileConfigReader readConfig) {
  Json config = Json::object();
  try {
    if (readConfig) {
      QCoro::Task<Json> reading = readConfig(page.profileId);
      config = co_await std::move(reading);
    }
  } catch (...) {
    config = Json::object();
  }
  // The page may have been closed during the read; the shared editor state is then left alone.
  if (page.shown && !page.shown()) co_return;
  ClashConfigSnippet snippet;
  try {
    snippet = extractOverrideSections(config.is_object() ? config : Json::object());
  } catch (...) {
    // Sections that cannot be extracted come out empty, but the override data below is still
    // loaded.
    snippet = ClashConfigSnippet{};
  }
  // When this holds no value, the editor's present override data stays.
  const std::optional<OverrideData> own =
      container.holder(holders::getProfileOverrideDataProvider, page.profileId).get();
  ProfileOverrideStateModel next = container.read(holders::profileOverrideStateProvider);
  next.snippet = std::move(snippet);
  // Only the empty default: the editor keeps the data it holds. A fresh editor takes even the
  // default, or it would never leave its progress indicator.
  if (own && (!next.overrideData || !stateValuesEqual(*own, OverrideData{})))
    next.overrideData = own;
  container.holder(holders::profileOverrideStateProvider).set(std::move(next));
}

QCoro::Task<void> confirmRuleEdit(state::Container& container, ConfirmDialog confirm) {
  if (!confirm) co_return;
  const QString title = userMessage("tip", "Tip");
  const QString text = deleteMultipTipText(userMessage("rule", "Rule"));
  QCoro::Task<std::optional<bool>> asking = confirm(title, text);
  const std::optional<bool> confirmed = co_await std::move(asking);
  // A dismissed dialog gives none, which differs from true just as false does.
  if (confirmed != true) co_return;
  ProfileOverrideStateModel next = container.read(holders::profileOverrideStateProvider);
  if (next.overrideData) next.overrideData = withoutRules(*next.overrideData, next.selectedRules);
  // The selection is cleared even when there is no override data to remove rules from.
  next.selectedRules.clear();
  container.holder(holders::profileOverrideStateProvider).set(std::move(next));
}

// The dialog state is written after the wait, so the caller must keep it alive until the task
// ends.
QCoro::Task<void> pickRuleType(RuleTypeDialogState& dialog, OptionsDialog choose) {
  const auto& choices = ruleActionChoices();
  QStringList labels;
  int current = 0;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The length is passed along, so the text need not end in a null character.
    labels << QString::fromLatin1(enumJsonText(choices[i]).data(),
                                  static_cast<qsizetype>(enumJsonText(choices[i]).size()));
    if (choices[i] == dialog.type) current = static_cast<int>(i);
  }
  std::optional<int> picked;
  if (choose) {
    const QString title = userMessage("ruleName", "Rule name");
    QCoro::Task<std::optional<int>> asking = choose(title, labels, current);
    picked = co_await std::move(asking);
  }
  // None, a negative index or one past the end keeps the present type; the redraw follows in any
  // case.
  if (picked && *picked >= 0 && *picked < static_cast<int>(choices.size()))
    dialog.type = choices[static_cast<std::size_t>(*picked)];
  if (dialog.redraw) dialog.redraw();
}

}  // namespace vusk

namespace vusk {

state::Subscription followOverrideEdits(state::Container& container,
                                        std::function<void()> rebuild) {
  return container.holder(holders::profileOverrideStateProvider)
      .listen([rebuild = std::move(rebuild)](const ProfileOverrideStateModel& previous,
                                             const ProfileOverrideStateModel& next) {
        // A load that changes sections and data together stops here and causes no rebuild.
        if (!state::detail::valuesEqual(previous.snippet, next.snippet)) return;
        if (state::detail::valuesEqual(previous.overrideData, next.overrideData)) return;
        if (rebuild) rebuild();
      });
}

}  // namespace vusk
