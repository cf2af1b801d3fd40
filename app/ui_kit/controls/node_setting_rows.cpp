/*
 * Free functions choose the texts of both rows. The models store the inputs alone and work out
 * each changing text anew at every read, so no derived text can go stale. The setters come from
 * one macro: an equal value is ignored, another is stored and announced through the model's single
 * changed signal, on which QML reads the dependent properties again.
 */
#include "ui_kit/controls/node_setting_rows.h"

#include "foundation/user_messages.h"

namespace vusk::ui {

AppRoutingRuleRowText appRoutingRuleRowText(const QString& processName, const QString& label,
                                            const QString& target, bool targetGone) {
  const QString sep = QStringLiteral(" · ");
  AppRoutingRuleRowText out;
  const bool labelled = !label.isEmpty();
  out.title = labelled ? label : processName;
  if (targetGone) {
    out.subtitle = target + sep +
                   userMessage("appRoutingTargetGone",
                               "This outbound no longer exists (renamed or removed by a "
                               "subscription update) — rule inactive, tap to re-pick");
    out.subtitleLines = 4;
    out.warning = true;
    return out;
  }
  // With label "Mail", process "mail.exe" and target "Proxy" the subtitle is "Proxy · mail.exe".
  // Without a label it is "Proxy" alone, because the title already shows the process name.
  out.subtitle = labelled ? target + sep + processName : target;
  return out;
}

QString routeSelectorValue(const QString& chosenLine) {
  if (!chosenLine.isEmpty()) return chosenLine;
  return userMessage("nodeLineDefault", "Default route");
}

#define VUSK_ROW_SETTER(Class, Name, Type, member) \
  void Class::Name(Type v) {                       \
    if (member == v) return;                       \
    member = v;                                    \
    emit changed();                                \
  }
VUSK_ROW_SETTER(AppRoutingRuleRowModel, setProcessName, const QString&, processName_)
VUSK_ROW_SETTER(AppRoutingRuleRowModel, setLabel, const QString&, label_)
VUSK_ROW_SETTER(AppRoutingRuleRowModel, setTarget, const QString&, target_)
VUSK_ROW_SETTER(AppRoutingRuleRowModel, setTargetGone, bool, targetGone_)
VUSK_ROW_SETTER(RouteSelectorRowModel, setChosenLine, const QString&, chosenLine_)
#undef VUSK_ROW_SETTER

AppRoutingRuleRowText AppRoutingRuleRowModel::text() const {
  return appRoutingRuleRowText(processName_, label_, target_, targetGone_);
}

QString AppRoutingRuleRowModel::deleteText() const { return userMessage("delete", "Delete"); }

QString RouteSelectorRowModel::title() const { return userMessage("nodeLine", "Route"); }

}  // namespace vusk::ui
