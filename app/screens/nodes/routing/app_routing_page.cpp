/*
 * Turns the per-app routing rules into list rows and runs the two dialogs that ask for a process
 * name and a target. The page model listens to the rules, packages, config and groups; a change in
 * one of them rebuilds the rows from all four, and the list model applies the difference row by
 * row. Edits do not touch the rows: they go out through the page's actions, and the list follows
 * when the rules holder changes. Each dialog keeps its answer in a model that its coroutine owns
 * until the dialog has closed.
 */
#include "screens/nodes/routing/app_routing_page.h"

#include <algorithm>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "settings_actions/settings_actions.h"
#include "state/app_holders.h"
#include "ui_kit/controls/dialogs.h"

namespace vusk::screens::nodes {

// ---- rows ----

std::vector<AppRoutingRowData> appRoutingRows(const TextMap<std::string>& rules,
                                              const TextMap<std::string>& labels,
                                              const std::vector<Group>& groups) {
  std::vector<AppRoutingRowData> rows;
  // The sorted order matters beyond display: setRows compares old and new rows by process name and
  // relies on it.
  for (const auto& [process, target] : sortedAppRoutingRules(rules)) {
    AppRoutingRowData row;
    row.process = process;
    // A process without a known label keeps the label unset; the display role then falls back to
    // the process name.
    if (const auto it = labels.find(process); it != labels.end()) row.label = it->second;
    row.target = target;
    row.targetGone = isRoutingTargetGone(target, groups);
    rows.push_back(std::move(row));
  }
  return rows;
}

QString appRoutingModeWarningText(Mode mode) {
  // Rule mode needs no warning, which the empty text tells the page.
  if (mode == Mode::rule) return {};
  return userMessage(
      "appRoutingRuleModeOnly",
      "Per-app routing does nothing in {1} mode — only rule mode consults rules. "
      "Tap to switch back to rule mode.",
      QString::fromUtf8(enumName(mode).data(), static_cast<qsizetype>(enumName(mode).size())));
}

int AppRoutingRulesModel::rowCount(const QModelIndex& parent) const {
  // A flat list: a row has no children, so a valid parent gives 0.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant AppRoutingRulesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
  const AppRoutingRowData& row = rows_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case ProcessRole:
      return QString::fromStdString(row.process);
    case Qt::DisplayRole:
      return QString::fromStdString(row.label ? *row.label : row.process);
    case LabelRole:
      return row.label ? QString::fromStdString(*row.label) : QString();
    case TargetRole:
      return QString::fromStdString(row.target);
    case GoneRole:
      return row.targetGone;
    default:
      return {};
  }
}

QHash<int, QByteArray> AppRoutingRulesModel::roleNames() const {
  return {{ProcessRole, "process"},
          {LabelRole, "label"},
          {TargetRole, "target"},
          {GoneRole, "targetGone"}};
}

// Both lists must ascend by process name, without duplicates. Old rows a, c and new rows b, c: a
// is removed at 0, b is inserted at 0, and c is then compared with c. Changing rows one by one,
// rather than resetting the model, lets views keep their place and their delegates.
void AppRoutingRulesModel::setRows(std::vector<AppRoutingRowData> rows) {
  // Walk both sorted lists: a process only in the old list goes, one only in the new list
  // comes in at its place, one in both changes in place when its data changed.
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < rows_.size() || j < rows.size()) {
    const int at = static_cast<int>(i);
    if (j >= rows.size() || (i < rows_.size() && rows_[i].process < rows[j].process)) {
      beginRemoveRows({}, at, at);
      // The index stays put, since the next old row has just moved into this place.
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
      endRemoveRows();
    } else if (i >= rows_.size() || rows[j].process < rows_[i].process) {
      beginInsertRows({}, at, at);
      rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(i), rows[j]);
      endInsertRows();
      // Steps past the row just inserted; otherwise it would be taken for an old row, found
      // smaller than the next new one and removed again.
      ++i;
      ++j;
    } else {
      if (!(rows_[i] == rows[j])) {
        rows_[i] = rows[j];
        // Sent without a list of roles, which tells views that all of the row's roles may have
        // changed.
        emit dataChanged(index(at), index(at));
      }
      ++i;
      ++j;
    }
  }
}

// ---- page ----

AppRoutingPageActions appRoutingPageActions(SettingsActions& actions,
                                            std::function<void(Mode)> changeOutboundMode) {
  // The functions below capture this plain pointer, so the settings actions must outlive the
  // returned struct.
  SettingsActions* a = &actions;
  AppRoutingPageActions out;
  out.addRule = [a](std::function<bool()> mounted) {
    startDetached(a->addAppRoutingRule(std::move(mounted)));
  };
  out.pickTarget = [a](std::string process, std::function<bool()> mounted) {
    startDetached(a->pickAppRoutingTarget(std::move(process), std::move(mounted)));
  };
  // Removing a rule is setting its target to nothing.
  out.removeRule = [a](std::string process) { a->setAppRoutingTarget(process, std::nullopt); };
  out.changeOutboundMode = std::move(changeOutboundMode);
  return out;
}

AppRoutingPageModel::AppRoutingPageModel(state::Container& container, AppRoutingPageActions actions,
                                         QObject* parent)
    : QObject(parent), container_(container), actions_(std::move(actions)) {
  // Generic parameters let one lambda listen to holders of four different types. It ignores the
  // values it is given because rebuild reads all the holders again.
  auto again = [this](const auto&, const auto&) { rebuild(); };
  watches_.push_back(container_.holder(holders::appRoutingRulesHolder).listen(again));
  watches_.push_back(container_.holder(holders::packagesProvider).listen(again));
  watches_.push_back(container_.holder(holders::patchClashConfigProvider).listen(again));
  watches_.push_back(container_.holder(holders::groupsProvider).listen(again));
  rebuild();
}

AppRoutingPageModel::~AppRoutingPageModel() {
  *alive_ = false;
  watches_.clear();
}

QString AppRoutingPageModel::title() const { return userMessage("appRouting", "Per-app route"); }

void AppRoutingPageModel::rebuild() {
  // Taken before the update so that both can be compared after it. The page signal covers the mode
  // and whether there are rules at all; changes of single rows reach the views through the list
  // model's own signals.
  const bool hadRules = hasRules();
  const Mode before = mode_;
  mode_ = container_.read(holders::patchClashConfigProvider).mode;
  rules_.setRows(appRoutingRows(container_.read(holders::appRoutingRulesHolder),
                                installedAppLabels(container_.read(holders::packagesProvider)),
                                container_.read(holders::groupsProvider)));
  if (hadRules != hasRules() || before != mode_) emit pageChanged();
}

// The check holds the flag weakly and does not use the model, so a dialog that outlasts the page
// can still call it and gets false.
std::function<bool()> AppRoutingPageModel::mountedCheck() const {
  return [alive = std::weak_ptr<bool>(alive_)] {
    const auto on = alive.lock();
    return on && *on;
  };
}

void AppRoutingPageModel::add() {
  if (actions_.addRule) actions_.addRule(mountedCheck());
}

void AppRoutingPageModel::pick(const QString& process) {
  if (actions_.pickTarget) actions_.pickTarget(process.toStdString(), mountedCheck());
}

void AppRoutingPageModel::remove(const QString& process) {
  if (actions_.removeRule) actions_.removeRule(process.toStdString());
}

void AppRoutingPageModel::switchToRuleMode() {
  // Does nothing when rule mode is already on.
  if (mode_ != Mode::rule && actions_.changeOutboundMode) actions_.changeOutboundMode(Mode::rule);
}

// ---- the process-name dialog ----

QString ProcessNameDialogModel::title() const {
  return userMessage("appRoutingAddProcess", "Add process");
}

QString ProcessNameDialogModel::hint() const {
  return userMessage("appRoutingProcessHint",
                     "Executable name. Windows: chrome.exe. macOS: the CFBundleExecutable from "
                     "the app's Info.plist (not the display name, not the bundle id)");
}

QString ProcessNameDialogModel::cancelText() const { return userMessage("cancel", "Cancel"); }
QString ProcessNameDialogModel::confirmText() const { return userMessage("confirm", "Confirm"); }

void ProcessNameDialogModel::setText(const QString& t) {
  if (t == text_) return;
  text_ = t;
  emit textChanged();
}

void ProcessNameDialogModel::confirm() {
  // Blank input is confirmed as an empty string, which a caller can tell from the missing value
  // that cancel leaves. " chrome.exe " becomes "chrome.exe".
  result_ = text_.trimmed();
  emit closeRequested();
}

void ProcessNameDialogModel::cancel() {
  result_.reset();
  emit closeRequested();
}

QCoro::Task<std::optional<QString>> showProcessNameDialog() {
  // The model is the dialog's field: made here, released once the dialog has closed.
  auto model = std::make_unique<ProcessNameDialogModel>();
  DialogContent content;
  content.kind = QString::fromLatin1(kProcessNameDialogKind);
  content.properties.insert(QStringLiteral("model"),
                            QVariant::fromValue(static_cast<QObject*>(model.get())));
  // The properties carry a bare pointer to the model, so the model has to live in this coroutine
  // across the wait below.
  QCoro::Task<std::optional<QVariant>> shown = ui::showAppDialog(std::move(content));
  co_await std::move(shown);
  // The answer comes from the model; what the dialog itself returns is dropped. A dialog closed
  // without confirm therefore gives no value.
  co_return model->result();
}

// ---- the target picker ----

RoutingTargetPickerModel::RoutingTargetPickerModel(RoutingTargets targets, QObject* parent)
    : QObject(parent), targets_(std::move(targets)) {}

QString RoutingTargetPickerModel::groupsHeader() const {
  return userMessage("proxyGroup", "Proxy group");
}

QString RoutingTargetPickerModel::nodesHeader() const {
  return userMessage("appRoutingNodes", "Nodes");
}

QStringList RoutingTargetPickerModel::targets() const {
  QStringList out;
  for (const auto& t : targets_.targets) out.push_back(QString::fromStdString(t));
  return out;
}

QVariantList RoutingTargetPickerModel::nodes() const {
  QVariantList out;
  for (const auto& n : targets_.nodes)
    out.push_back(QVariantMap{{QStringLiteral("name"), QString::fromStdString(n.name)},
                              {QStringLiteral("type"), QString::fromStdString(n.type)}});
  return out;
}

void RoutingTargetPickerModel::choose(const QString& name) {
  // Stored before the close request, because the waiting coroutine reads the result once the
  // dialog has closed.
  result_ = name.toStdString();
  emit closeRequested();
}

void RoutingTargetPickerModel::dismiss() {
  // Clears an earlier choice, so closing this way means no target was picked.
  result_.reset();
  emit closeRequested();
}

// Takes the targets by value and moves them into the model: the picker shows the lists as they
// were when it opened, and later changes of the groups do not reach it.
QCoro::Task<std::optional<std::string>> showRoutingTargetPicker(RoutingTargets targets) {
  auto model = std::make_unique<RoutingTargetPickerModel>(std::move(targets));
  DialogContent content;
  content.kind = QString::fromLatin1(kRoutingTargetPickerKind);
  content.properties.insert(QStringLiteral("model"),
                            QVariant::fromValue(static_cast<QObject*>(model.get())));
  QCoro::Task<std::optional<QVariant>> shown = ui::showAppDialog(std::move(content));
  co_await std::move(shown);
  co_return model->result();
}

}  // namespace vusk::screens::nodes
