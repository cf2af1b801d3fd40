#pragma once

// The add and edit rule dialog: one rule line edited as its type, content or provider, target
// or sub-rule set, and the two options, over the choices the profile's configuration offers.
// The dialog view draws a RuleEditorModel; Confirm answers with the finished rule.

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <variant>

#include "core/override_editor.h"
#include "models/proxy_group.h"
#include "models/rule_line.h"

namespace vusk::ui {
class RootNavigatorState;
}

namespace vusk::screens::settings {

// The dialog kind that editOverrideRule sends to the navigator.
inline constexpr const char* kRuleEditorDialogKind = "overrideRuleEditor";

// Makes the navigator show "overrideRuleEditor" contents in the rule dialog, over a model built
// from the content's "snippet" and "rule" (their JSON texts; a rule is absent for a new one);
// the model's answer closes the dialog.
void installRuleEditorDialog(ui::RootNavigatorState& navigator);

struct RuleEditorState {
  RuleAction type = RuleAction::DOMAIN;
  QString content;
  QString target;
  QString provider;
  QString subRule;
  bool noResolve = false;
  bool src = false;
  QStringList targetChoices;    // the proxy groups in order, then DIRECT and REJECT
  QStringList providerChoices;  // the rule providers
  QStringList subRuleChoices;   // the sub-rule sets
};

// The form's fields as the dialog shows them for a type.
struct RuleEditorFields {
  bool provider = false;  // RULE_SET: the provider drop-down instead of Content
  bool subRule = false;   // SUB_RULE: the sub-rule drop-down instead of the target
  bool options = false;   // the Source IP and No resolve IP cards
};
RuleEditorFields ruleEditorFields(RuleAction type);

// The state of a new rule (`rule` none) or of the rule being edited.
RuleEditorState initRuleEditor(const std::optional<ClashConfigSnippet>& snippet,
                               const std::optional<Rule>& rule);

// The messages under the shown fields that are empty ("Content cannot be empty" …).
struct RuleEditorErrors {
  QString content, target, provider, subRule;
  bool any() const {
    return !content.isEmpty() || !target.isEmpty() || !provider.isEmpty() || !subRule.isEmpty();
  }
};
// Confirm: the finished rule (the edited one keeps its id; a new one gets a fresh id), or the
// messages of the empty shown fields.
std::variant<Rule, RuleEditorErrors> submitRuleEditor(const RuleEditorState& state,
                                                      const std::optional<Rule>& editing);

class RuleEditorModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
  Q_PROPERTY(QString typeName READ typeName NOTIFY changed)
  Q_PROPERTY(bool showsProvider READ showsProvider NOTIFY changed)
  Q_PROPERTY(bool showsSubRule READ showsSubRule NOTIFY changed)
  Q_PROPERTY(bool showsOptions READ showsOptions NOTIFY changed)
  Q_PROPERTY(QString contentText READ contentText NOTIFY changed)
  Q_PROPERTY(QString targetText READ targetText NOTIFY changed)
  Q_PROPERTY(QString providerText READ providerText NOTIFY changed)
  Q_PROPERTY(QString subRuleText READ subRuleText NOTIFY changed)
  Q_PROPERTY(bool noResolve READ noResolve NOTIFY changed)
  Q_PROPERTY(bool src READ src NOTIFY changed)
  Q_PROPERTY(QStringList targetChoices READ targetChoices CONSTANT)
  Q_PROPERTY(QStringList providerChoices READ providerChoices CONSTANT)
  Q_PROPERTY(QStringList subRuleChoices READ subRuleChoices CONSTANT)
  Q_PROPERTY(QString contentError READ contentError NOTIFY changed)
  Q_PROPERTY(QString targetError READ targetError NOTIFY changed)
  Q_PROPERTY(QString providerError READ providerError NOTIFY changed)
  Q_PROPERTY(QString subRuleError READ subRuleError NOTIFY changed)
  Q_PROPERTY(QString contentLabel READ contentLabel CONSTANT)
  Q_PROPERTY(QString targetLabel READ targetLabel CONSTANT)
  Q_PROPERTY(QString providerLabel READ providerLabel CONSTANT)
  Q_PROPERTY(QString subRuleLabel READ subRuleLabel CONSTANT)
  Q_PROPERTY(QString srcLabel READ srcLabel CONSTANT)
  Q_PROPERTY(QString noResolveLabel READ noResolveLabel CONSTANT)
 public:
  RuleEditorModel(std::optional<ClashConfigSnippet> snippet, std::optional<Rule> rule,
                  QObject* parent = nullptr);

  const RuleEditorState& state() const { return state_; }
  // The picker the type button opens (the kit's options dialog unless replaced).
  void setTypePicker(OptionsDialog picker) { picker_ = std::move(picker); }

  QString title() const;
  QString confirmText() const;
  QString typeName() const;
  bool showsProvider() const { return ruleEditorFields(state_.type).provider; }
  bool showsSubRule() const { return ruleEditorFields(state_.type).subRule; }
  bool showsOptions() const { return ruleEditorFields(state_.type).options; }
  QString contentText() const { return state_.content; }
  QString targetText() const { return state_.target; }
  QString providerText() const { return state_.provider; }
  QString subRuleText() const { return state_.subRule; }
  bool noResolve() const { return state_.noResolve; }
  bool src() const { return state_.src; }
  QStringList targetChoices() const { return state_.targetChoices; }
  QStringList providerChoices() const { return state_.providerChoices; }
  QStringList subRuleChoices() const { return state_.subRuleChoices; }
  QString contentError() const { return errors_.content; }
  QString targetError() const { return errors_.target; }
  QString providerError() const { return errors_.provider; }
  QString subRuleError() const { return errors_.subRule; }
  QString contentLabel() const;
  QString targetLabel() const;
  QString providerLabel() const;
  QString subRuleLabel() const;
  QString srcLabel() const;
  QString noResolveLabel() const;

  // Opens the type picker; a chosen type redraws the form, a dismissal keeps the type.
  Q_INVOKABLE void pickType();
  QCoro::Task<void> pickTypeAndWait();
  // Sets the type directly (the form keeps every text and both flags).
  void setType(RuleAction type);
  Q_INVOKABLE void setContentText(const QString& text);
  Q_INVOKABLE void setTargetText(const QString& text);
  Q_INVOKABLE void setProviderText(const QString& text);
  Q_INVOKABLE void setSubRuleText(const QString& text);
  Q_INVOKABLE void toggleSrc();
  Q_INVOKABLE void toggleNoResolve();
  // Confirm: closes with the rule unless a shown field is empty.
  Q_INVOKABLE void confirm();

  // The rule the dialog closed with; none while open.
  const std::optional<Rule>& result() const { return result_; }

 signals:
  void changed();
  // The dialog's answer: the rule as its JSON text.
  void finished(const QVariant& result);

 private:
  std::optional<ClashConfigSnippet> snippet_;
  std::optional<Rule> rule_;
  RuleEditorState state_;
  RuleEditorErrors errors_;
  OptionsDialog picker_;
  std::optional<Rule> result_;
};

}  // namespace vusk::screens::settings
