/*
 * Turns one rule line into form state and back, and runs the dialog around it.
 * installRuleEditorDialog registers a view and a model factory; the factory reads two JSON texts,
 * and the model's constructor builds state_ from them through initRuleEditor. The setters change
 * state_ and emit changed on a real difference. confirm passes state_ to submitRuleEditor:
 * messages keep the dialog open, while a rule is stored and sent as JSON text through finished,
 * which the factory has connected to the navigator's finish.
 */
#include "screens/settings/rules/rule_editor.h"

#include <QPointer>
#include <QUrl>

#include "foundation/settings_list_items.h"
#include "foundation/started_task.h"
#include "foundation/toasts.h"
#include "foundation/user_messages.h"
#include "models/record.h"
#include "foundation/state/state_container.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::screens::settings {

namespace {

QString fromStd(const std::optional<std::string>& s) {
  return s ? QString::fromStdString(*s) : QString();
}

QString emptyTip(const QString& label) {
  return userMessage("emptyTip", "{1} cannot be empty", label);
}

// Empty text, malformed JSON and a failing conversion all give none, so a rule that cannot be read
// opens the dialog in its new-rule state instead of throwing out of the factory.
template <typename T>
std::optional<T> readJsonText(const QVariant& v) {
  const QString text = v.toString();
  if (text.isEmpty()) return std::nullopt;
  try {
    return fromJson<T>(Json::parse(text.toStdString()));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

void installRuleEditorDialog(ui::RootNavigatorState& navigator) {
  const QString kind = QString::fromLatin1(kRuleEditorDialogKind);
  navigator.setDialogView(kind,
                          QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/RuleEditorDialog.qml")));
  ui::RootNavigatorState* nav = &navigator;
  // nav is also the connection's context object, so Qt drops the connection when the navigator is
  // destroyed. The model is created without a parent; its lifetime is up to whoever calls the
  // factory.
  navigator.setDialogModelFactory(kind, [nav](const QVariantMap& p) -> QObject* {
    auto* model =
        new RuleEditorModel(readJsonText<ClashConfigSnippet>(p.value(QStringLiteral("snippet"))),
                            readJsonText<Rule>(p.value(QStringLiteral("rule"))));
    // The navigator gives the view only the model: the model's answer closes the dialog.
    QObject::connect(model, &RuleEditorModel::finished, nav,
                     [nav](const QVariant& result) { nav->finish(result); });
    return model;
  });
}

// The values are positional: provider, subRule, options. RULE_SET still shows a target and
// SUB_RULE still shows the content. submitRuleEditor checks by this same result, which keeps its
// messages on fields that are on screen.
RuleEditorFields ruleEditorFields(RuleAction type) {
  return {type == RuleAction::RULE_SET, type == RuleAction::SUB_RULE,
          ruleTypeSupportsNoResolve(type)};
}

RuleEditorState initRuleEditor(const std::optional<ClashConfigSnippet>& snippet,
                               const std::optional<Rule>& rule) {
  RuleEditorState s;
  if (snippet) {
    for (const auto& g : snippet->proxyGroups) s.targetChoices << QString::fromStdString(g.name);
    for (const auto& p : snippet->ruleProvider) s.providerChoices << QString::fromStdString(p.name);
    for (const auto& r : snippet->subRules) s.subRuleChoices << QString::fromStdString(r.name);
  }
  // Added even without a snippet, so front() below has an element. With groups A and B the list is
  // A, B, DIRECT, REJECT and a new rule starts on A; without groups it starts on DIRECT.
  s.targetChoices << QStringLiteral("DIRECT") << QStringLiteral("REJECT");
  if (!rule) {
    s.target = s.targetChoices.front();
    if (!s.providerChoices.isEmpty()) s.provider = s.providerChoices.front();
    if (!s.subRuleChoices.isEmpty()) s.subRule = s.subRuleChoices.front();
    return s;
  }
  // An edited rule takes no defaults: a part missing from its line becomes an empty text, which
  // Confirm reports if the field is shown.
  const ParsedRule parsed = parseRuleLine(rule->value);
  s.type = parsed.ruleAction;
  s.content = fromStd(parsed.content);
  s.target = fromStd(parsed.ruleTarget);
  s.provider = fromStd(parsed.ruleProvider);
  s.subRule = fromStd(parsed.subRule);
  s.noResolve = parsed.noResolve;
  s.src = parsed.src;
  return s;
}

std::variant<Rule, RuleEditorErrors> submitRuleEditor(const RuleEditorState& state,
                                                      const std::optional<Rule>& editing) {
  const RuleEditorFields shown = ruleEditorFields(state.type);
  RuleEditorErrors errors;
  if (shown.provider) {
    if (state.provider.isEmpty())
      errors.provider = emptyTip(userMessage("ruleProviders", "Rule providers"));
  } else if (state.content.isEmpty()) {
    errors.content = emptyTip(userMessage("content", "Content"));
  }
  if (shown.subRule) {
    if (state.subRule.isEmpty()) errors.subRule = emptyTip(userMessage("subRule", "Sub rule"));
  } else if (state.target.isEmpty()) {
    errors.target = emptyTip(userMessage("ruleTarget", "Rule target"));
  }
  if (errors.any()) return errors;

  // Texts of hidden fields go in too, since the form keeps them when the type changes. An unused
  // one arrives as an empty string, not as none.
  ParsedRule parsed;
  parsed.ruleAction = state.type;
  parsed.content = state.content.toStdString();
  parsed.ruleTarget = state.target.toStdString();
  parsed.ruleProvider = state.provider.toStdString();
  parsed.subRule = state.subRule.toStdString();
  parsed.noResolve = state.noResolve;
  parsed.src = state.src;
  const std::string line = formatRuleLine(parsed);
  if (editing) return Rule{editing->id, line};
  return ruleFromText(line);
}

// state_ is built from snippet_ and rule_ after they are moved in. Members are initialized in
// declaration order, so state_ must stay declared after both.
RuleEditorModel::RuleEditorModel(std::optional<ClashConfigSnippet> snippet,
                                 std::optional<Rule> rule, QObject* parent)
    : QObject(parent),
      snippet_(std::move(snippet)),
      rule_(std::move(rule)),
      state_(initRuleEditor(snippet_, rule_)) {
  // The lambda captures nothing and takes its parameters by value, so they live in the coroutine
  // frame while the dialog is open. A dismissal and an answer that is not a number both give none.
  picker_ = [](QString title, QStringList labels, int current) -> QCoro::Task<std::optional<int>> {
    const std::optional<QVariant> picked =
        co_await showGlobalDialog(optionsDialogContent(title, labels, current));
    if (!picked) co_return std::nullopt;
    bool ok = false;
    const int index = picked->toInt(&ok);
    if (!ok) co_return std::nullopt;
    co_return index;
  };
}

QString RuleEditorModel::title() const { return userMessage("addRule", "Add rule"); }
QString RuleEditorModel::confirmText() const { return userMessage("confirm", "Confirm"); }
QString RuleEditorModel::typeName() const {
  const std::string_view name = enumName(state_.type);
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
QString RuleEditorModel::contentLabel() const { return userMessage("content", "Content"); }
QString RuleEditorModel::targetLabel() const { return userMessage("ruleTarget", "Rule target"); }
QString RuleEditorModel::providerLabel() const {
  return userMessage("ruleProviders", "Rule providers");
}
QString RuleEditorModel::subRuleLabel() const { return userMessage("subRule", "Sub rule"); }
QString RuleEditorModel::srcLabel() const { return userMessage("sourceIp", "Source IP"); }
QString RuleEditorModel::noResolveLabel() const {
  return userMessage("noResolve", "No resolve IP");
}

void RuleEditorModel::pickType() {
  startDetached(pickTypeAndWait());
}

QCoro::Task<void> RuleEditorModel::pickTypeAndWait() {
  QPointer<RuleEditorModel> self(this);
  // The dialog state and the copy of picker_ belong to this coroutine, so they outlive an editor
  // that closes meanwhile. The model itself may be gone after the wait, hence the test of self.
  auto dialog = std::make_shared<RuleTypeDialogState>();
  dialog->type = state_.type;
  OptionsDialog picker = picker_;
  QCoro::Task<void> picking = vusk::pickRuleType(*dialog, picker);
  co_await std::move(picking);
  if (self) self->setType(dialog->type);
}

void RuleEditorModel::setType(RuleAction type) {
  if (state_.type == type) return;
  state_.type = type;
  emit changed();
}

// An equal text emits nothing, so a view that writes back what it was just told does not start a
// loop of changed signals. Messages of the last Confirm stay until the next one.
void RuleEditorModel::setContentText(const QString& text) {
  if (state_.content == text) return;
  state_.content = text;
  emit changed();
}
void RuleEditorModel::setTargetText(const QString& text) {
  if (state_.target == text) return;
  state_.target = text;
  emit changed();
}
void RuleEditorModel::setProviderText(const QString& text) {
  if (state_.provider == text) return;
  state_.provider = text;
  emit changed();
}
void RuleEditorModel::setSubRuleText(const QString& text) {
  if (state_.subRule == text) return;
  state_.subRule = text;
  emit changed();
}
void RuleEditorModel::toggleSrc() {
  state_.src = !state_.src;
  emit changed();
}
void RuleEditorModel::toggleNoResolve() {
  state_.noResolve = !state_.noResolve;
  emit changed();
}

void RuleEditorModel::confirm() {
  auto outcome = submitRuleEditor(state_, rule_);
  if (auto* errors = std::get_if<RuleEditorErrors>(&outcome)) {
    errors_ = *errors;
    emit changed();
    return;
  }
  // The old messages are cleared and result_ is set before finished goes out, because its handler
  // tells the navigator to finish the dialog. Nothing here touches the model after that emit.
  errors_ = {};
  result_ = std::get<Rule>(outcome);
  emit changed();
  emit finished(QString::fromStdString(toJson(*result_).dump()));
}

}  // namespace vusk::screens::settings
