#pragma once

// The per-app routing page: the rules as rows (sorted by process name, case mattering), the
// strip that warns outside rule mode, the empty state, and the two dialogs the add and pick
// steps show (the process name and the target picker). The page keeps nothing of its own: the
// rules, the installed applications, the mode and the groups come from their holders, so a
// change made by any caller shows at once. Its actions go to the settings actions (add, pick,
// delete) and the app controller (the mode).

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/app_routing.h"
#include "foundation/state/state_container.h"
#include "models/enums.h"

namespace vusk {
class SettingsActions;
}

namespace vusk::screens::nodes {

// ---- rows ----

struct AppRoutingRowData {
  std::string process;
  std::optional<std::string> label;  // the installed application's label
  std::string target;
  bool targetGone = false;
  bool operator==(const AppRoutingRowData&) const = default;
};
// One row per rule in code-unit order of the process names.
std::vector<AppRoutingRowData> appRoutingRows(const TextMap<std::string>& rules,
                                              const TextMap<std::string>& labels,
                                              const std::vector<Group>& groups);

// The strip's text outside rule mode ({mode} is the member name); empty in rule mode.
QString appRoutingModeWarningText(Mode mode);

// The stock icons the page itself draws (the rows and the empty state draw theirs); the views
// draw each through the active skin's remapping.
inline constexpr const char* kRoutingAddIcon = "add";
inline constexpr const char* kRoutingWarningIcon = "warning_amber_rounded";

// The routing page's rows (QML reads them as the page's `rules` list model).
class AppRoutingRulesModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // The label is empty when the process has none.
  enum Role { ProcessRole = Qt::UserRole + 1, LabelRole, TargetRole, GoneRole };
  explicit AppRoutingRulesModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // The same processes in the same order: one dataChanged per changed row; otherwise rows
  // are inserted and removed around the unchanged ones.
  void setRows(std::vector<AppRoutingRowData> rows);
  const std::vector<AppRoutingRowData>& rows() const { return rows_; }
  int resets() const { return resets_; }

 private:
  std::vector<AppRoutingRowData> rows_;
  int resets_ = 0;
};

// ---- page ----

// Where the page's taps go. `mounted` is false once the page has gone.
struct AppRoutingPageActions {
  std::function<void(std::function<bool()> mounted)> addRule;
  std::function<void(std::string process, std::function<bool()> mounted)> pickTarget;
  std::function<void(std::string process)> removeRule;
  std::function<void(Mode)> changeOutboundMode;
};
// The settings actions' add, pick and delete with the controller's mode change.
AppRoutingPageActions appRoutingPageActions(SettingsActions& actions,
                                            std::function<void(Mode)> changeOutboundMode);

class AppRoutingPageModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("built with its holders and actions")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QAbstractListModel* rules READ rulesList CONSTANT)
  Q_PROPERTY(bool hasRules READ hasRules NOTIFY pageChanged)
  Q_PROPERTY(bool showModeWarning READ showModeWarning NOTIFY pageChanged)
  Q_PROPERTY(QString modeWarningText READ modeWarningText NOTIFY pageChanged)
  Q_PROPERTY(QString addIcon READ addIcon CONSTANT)
  Q_PROPERTY(QString warningIcon READ warningIcon CONSTANT)
 public:
  AppRoutingPageModel(state::Container& container, AppRoutingPageActions actions,
                      QObject* parent = nullptr);
  ~AppRoutingPageModel() override;

  QString title() const;
  AppRoutingRulesModel* rules() { return &rules_; }
  QAbstractListModel* rulesList() { return &rules_; }
  bool hasRules() const { return rules_.rowCount() > 0; }
  bool showModeWarning() const { return mode_ != Mode::rule; }
  QString modeWarningText() const { return appRoutingModeWarningText(mode_); }
  QString addIcon() const { return kRoutingAddIcon; }
  QString warningIcon() const { return kRoutingWarningIcon; }

  // The floating "+" and the empty state's button.
  Q_INVOKABLE void add();
  // A row's tap and its delete button.
  Q_INVOKABLE void pick(const QString& process);
  Q_INVOKABLE void remove(const QString& process);
  // The strip's tap.
  Q_INVOKABLE void switchToRuleMode();

 signals:
  void pageChanged();

 private:
  void rebuild();
  std::function<bool()> mountedCheck() const;

  state::Container& container_;
  AppRoutingPageActions actions_;
  AppRoutingRulesModel rules_;
  Mode mode_ = Mode::rule;
  std::vector<state::Subscription> watches_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// ---- the process-name dialog ----

// The dialog's view-model: the field's text, Cancel (none) and Confirm (the text trimmed).
class ProcessNameDialogModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by showProcessNameDialog")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
  Q_PROPERTY(QString hint READ hint CONSTANT)
  Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
  Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
 public:
  explicit ProcessNameDialogModel(QObject* parent = nullptr) : QObject(parent) {}
  QString title() const;
  QString placeholder() const { return QStringLiteral("chrome.exe"); }
  QString hint() const;
  QString cancelText() const;
  QString confirmText() const;
  QString text() const { return text_; }
  void setText(const QString& t);

  Q_INVOKABLE void confirm();
  Q_INVOKABLE void cancel();
  const std::optional<QString>& result() const { return result_; }

 signals:
  void textChanged();
  void closeRequested();

 private:
  QString text_;
  std::optional<QString> result_;
};

inline constexpr const char* kProcessNameDialogKind = "appRoutingProcess";
inline constexpr const char* kRoutingTargetPickerKind = "routingTargetPicker";

// Opens the dialog on the root navigator: the trimmed text on Confirm, none on Cancel or
// dismissal (or without a navigator).
QCoro::Task<std::optional<QString>> showProcessNameDialog();

// ---- the target picker ----

class RoutingTargetPickerModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("opened by showRoutingTargetPicker")
  Q_PROPERTY(QString groupsHeader READ groupsHeader CONSTANT)
  Q_PROPERTY(QString nodesHeader READ nodesHeader CONSTANT)
  Q_PROPERTY(QStringList targets READ targets CONSTANT)
  // [{"name", "type"}]
  Q_PROPERTY(QVariantList nodes READ nodes CONSTANT)
  Q_PROPERTY(bool hasNodes READ hasNodes CONSTANT)
  // The share of the available height the sheet opens at, and its drag range.
  Q_PROPERTY(double initialSize READ initialSize CONSTANT)
  Q_PROPERTY(double minSize READ minSize CONSTANT)
  Q_PROPERTY(double maxSize READ maxSize CONSTANT)
 public:
  explicit RoutingTargetPickerModel(RoutingTargets targets, QObject* parent = nullptr);
  QString groupsHeader() const;
  QString nodesHeader() const;
  QStringList targets() const;
  QVariantList nodes() const;
  bool hasNodes() const { return !targets_.nodes.empty(); }
  double initialSize() const { return hasNodes() ? 0.8 : 0.5; }
  double minSize() const { return 0.25; }
  double maxSize() const { return 1.0; }

  Q_INVOKABLE void choose(const QString& name);
  Q_INVOKABLE void dismiss();
  const std::optional<std::string>& result() const { return result_; }

 signals:
  void closeRequested();

 private:
  RoutingTargets targets_;
  std::optional<std::string> result_;
};

// Opens the picker on the root navigator: the chosen name, none when it is closed otherwise.
QCoro::Task<std::optional<std::string>> showRoutingTargetPicker(RoutingTargets targets);

}  // namespace vusk::screens::nodes
