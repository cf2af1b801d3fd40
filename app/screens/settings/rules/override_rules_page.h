#pragma once

// The custom-rules editor of one profile: the enable switch, the rule section header, the
// reorderable rule list with its selection, the edit and delete actions, and the script-mode
// tip. The page holds its editor state in a scope of its own, so every opening starts empty;
// every change of the override data is written into the profile at once and followed by a
// debounced core setup.

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/override_editor.h"
#include "foundation/clock.h"
#include "foundation/state/state_container.h"
#include "models/profile.h"
#include "models/screen_state.h"
#include "ui_kit/controls/cached_extent.h"

class QQuickItem;

namespace vusk::ui {
class PageScaffoldState;
}

namespace vusk::screens::settings {

inline constexpr Millis kOverrideLoadDelay{300};
// The rows' text is measured at the list's width less this (checkbox and paddings), plus 40.
inline constexpr double kRuleRowTextInset = 96;
inline constexpr double kRuleRowExtraHeight = 40;

// The page in its scaffold as the custom-rules tile opens it (property "page": the
// OverrideRulesPageModel).
QUrl overrideRulesSheetView();

// The active list with `transform` applied (kept when it gives none); the type and the other
// list unchanged.
OverrideRule updateActiveOverrideRules(
    OverrideRule rule,
    const std::function<std::optional<std::vector<Rule>>(const std::vector<Rule>&)>& transform);
// The rule at `from` moved so that it ends at `to` (clamped); the others keep their order.
std::vector<Rule> withRuleMoved(std::vector<Rule> rules, int from, int to);

// The page's profile when it exists, else the current profile when it exists, else none.
std::optional<std::string> resolveOverrideProfileId(state::Container& app,
                                                    const std::string& pageProfileId);
// Writes the data into the resolved profile; false when there is none.
bool saveOverrideDataToProfile(state::Container& app, const std::string& pageProfileId,
                               const OverrideData& data);

// The header's button.
enum class OverrideHeaderButton { add, selectAllTonal, selectAllFilled };
OverrideHeaderButton overrideHeaderButton(const ProfileOverrideStateModel& state);

struct OverrideRulesPageParts {
  state::Container& app;
  Clock& clock;
  ProfileConfigReader readConfig;          // the profile's configuration map
  std::function<void()> scheduleCoreSetup;  // the controller's debounced setup
  ConfirmDialog confirm;                    // none: the app's confirm dialog
  // The rule dialog over the page's scope; none: the settings actions' editor flow.
  std::function<QCoro::Task<void>(std::shared_ptr<state::Container> scope, std::optional<Rule>)>
      editRule;
  double textScale = 1.0;
  // Where the rule list keeps its row heights and scroll offset; none: the process's.
  GlobalAppState* global = nullptr;
};

// The rows of the active list: "ruleId", "value", "selected", "rowHeight".
class OverrideRuleListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  enum Role { IdRole = Qt::UserRole + 1, ValueRole, SelectedRole, HeightRole };
  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // `heightOf` gives the height of the row at an index of `rules`.
  void update(const std::vector<Rule>& rules, const std::set<std::string>& selected,
              const std::function<double(int row)>& heightOf,
              std::optional<std::pair<int, int>> move);
  const std::vector<Rule>& rules() const { return rules_; }
  double heightAt(int row) const { return heights_.at(static_cast<std::size_t>(row)); }

 private:
  std::vector<Rule> rules_;
  std::set<std::string> selected_;
  std::vector<double> heights_;
};

class OverrideRulesPageModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
  Q_PROPERTY(bool overrideEnabled READ overrideEnabled NOTIFY changed)
  Q_PROPERTY(QString switchTitle READ switchTitle CONSTANT)
  Q_PROPERTY(QString sectionTitle READ sectionTitle CONSTANT)
  Q_PROPERTY(QString modeText READ modeText NOTIFY changed)
  Q_PROPERTY(bool isOverride READ isOverride NOTIFY changed)
  Q_PROPERTY(QString headerButtonText READ headerButtonText NOTIFY changed)
  Q_PROPERTY(bool headerButtonFilled READ headerButtonFilled NOTIFY changed)
  Q_PROPERTY(bool listEmpty READ listEmpty NOTIFY changed)
  Q_PROPERTY(QString noDataText READ noDataText CONSTANT)
  Q_PROPERTY(QString originRulesText READ originRulesText CONSTANT)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(bool showsEdit READ showsEdit NOTIFY changed)
  Q_PROPERTY(bool showsDelete READ showsDelete NOTIFY changed)
  Q_PROPERTY(bool showsScriptTip READ showsScriptTip NOTIFY changed)
  Q_PROPERTY(QString scriptTipText READ scriptTipText CONSTANT)
  Q_PROPERTY(QString editText READ editText CONSTANT)
  Q_PROPERTY(QString deleteText READ deleteText CONSTANT)
  Q_PROPERTY(QObject* rules READ rules CONSTANT)
  // The rule list's row heights from the app-wide cache and its scroll memory.
  Q_PROPERTY(QObject* extents READ extents CONSTANT)
 public:
  OverrideRulesPageModel(OverrideRulesPageParts parts, std::string profileId,
                         QObject* parent = nullptr);
  ~OverrideRulesPageModel() override;

  const std::string& profileId() const { return profileId_; }
  state::Container& scope() { return *scope_; }
  const ProfileOverrideStateModel& editorState() const;

  QString title() const;
  bool loaded() const;
  bool overrideEnabled() const;
  QString switchTitle() const;
  QString sectionTitle() const;
  QString modeText() const;
  bool isOverride() const;
  QString headerButtonText() const;
  bool headerButtonFilled() const;
  bool listEmpty() const;
  QString noDataText() const;
  QString originRulesText() const;
  int selectedCount() const;
  bool showsEdit() const { return selectedCount() == 1; }
  bool showsDelete() const { return selectedCount() >= 1; }
  bool showsScriptTip() const;
  QString scriptTipText() const;
  QString editText() const;
  QString deleteText() const;
  QObject* rules() { return &list_; }
  OverrideRuleListModel& ruleList() { return list_; }
  QObject* extents() { return &extents_; }

  // After the page's first frame: the editor state loads 300 ms later.
  Q_INVOKABLE void afterFrame();
  // The page went away: nothing loads or shows after this.
  Q_INVOKABLE void closed();
  QCoro::Task<void> loadNow();

  Q_INVOKABLE void setOverrideEnabled(bool enable);
  Q_INVOKABLE void pressHeaderButton();
  Q_INVOKABLE void toggleRule(const QString& id);
  Q_INVOKABLE void moveRule(int from, int to);
  Q_INVOKABLE void getOriginalRules();
  Q_INVOKABLE void exitSelection();
  Q_INVOKABLE void setListWidth(double width);
  // The title bar of the page scaffold around `pageItem` gets the edit action (one selected)
  // and the delete action (one or more), and the selection count.
  Q_INVOKABLE void attachScaffold(QQuickItem* pageItem, const QVariant& editAction,
                                  const QVariant& deleteAction);
  Q_INVOKABLE void editSelected();
  Q_INVOKABLE void deleteSelected();
  QCoro::Task<void> addRuleAndWait();
  QCoro::Task<void> editSelectedAndWait();
  QCoro::Task<void> deleteSelectedAndWait();

  double rowHeightFor(const std::string& value) const;
  // The cache's key of a row: its text at the width it is laid out at.
  std::string rowKeyFor(const std::string& value) const;

 signals:
  void changed();

 private:
  void onStateChanged(const ProfileOverrideStateModel& previous,
                      const ProfileOverrideStateModel& next);
  // Saves a changed override data (and turns the override on when a rule was added while off).
  void onOverrideDataChanged(const std::optional<OverrideData>& previous,
                             const std::optional<OverrideData>& next);
  void setState(ProfileOverrideStateModel next);
  void refreshList(std::optional<std::pair<int, int>> move = std::nullopt);
  void updateScaffold();
  QCoro::Task<void> editRule(std::optional<Rule> rule);

  OverrideRulesPageParts parts_;
  std::string profileId_;
  std::shared_ptr<state::Container> scope_;
  std::shared_ptr<bool> shown_ = std::make_shared<bool>(true);
  state::Subscription stateSub_;
  state::Subscription scriptSub_;
  std::optional<Clock::TimerId> loadTimer_;
  OverrideRuleListModel list_;
  // The rows whose heights are being looked up (the list's next rows).
  std::vector<Rule> measuredRows_;
  ui::CachedExtentModel extents_;
  double listWidth_ = 0;
  std::optional<std::pair<int, int>> pendingMove_;
  QPointer<ui::PageScaffoldState> scaffold_;
  QVariant editAction_;
  QVariant deleteAction_;
};

}  // namespace vusk::screens::settings
