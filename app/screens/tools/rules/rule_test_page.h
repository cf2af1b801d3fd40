#pragma once

// The rule test page: what the user types becomes a host and a port (a URL, "host:port", an IPv4
// or IPv6 address with or without brackets), the running core is asked which rule and outbound
// it would use, and the answer becomes the centred note or the rows the page shows. Only the
// latest test's answer is shown; nothing is stored.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/proxy_groups.h"
#include "core/rule_pages.h"
#include "core/rules_view.h"
#include "foundation/started_task.h"

namespace vusk::screens::tools {

// The typed text as a rule-match target; none when it names no usable host or port.
std::optional<RuleTestTarget> parseRuleTestInput(const QString& text);

// One result row: a title (empty for the closing failure row) and its value, drawn in the
// row's style: "plain", "accent" (the final outbound), "small" or "smallError", or "error".
struct RuleResultRow {
  QString title;
  QString value;
  QString style = QStringLiteral("plain");
  bool operator==(const RuleResultRow&) const = default;
};

// What the result area shows: a centred note (intro, unsupported, not running, failure) or
// the rows of an answer.
struct RuleResultView {
  QString centredText;
  bool centredError = false;
  std::vector<RuleResultRow> rows;
  bool operator==(const RuleResultView&) const = default;
};

RuleResultView ruleMatchResultView(const std::optional<RuleMatchResult>& result);

class RuleTestPageModel : public QObject {
  Q_OBJECT
  // The field's text; a test run keeps the text it ran with.
  Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
  Q_PROPERTY(bool invalidInput READ invalidInput NOTIFY changed)
  Q_PROPERTY(bool loading READ loading NOTIFY changed)
  Q_PROPERTY(QString centredText READ centredText NOTIFY changed)
  Q_PROPERTY(bool centredError READ centredError NOTIFY changed)
  // Maps {"title", "value", "style"}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
  // The page's fixed texts in the interface language: hint, badInput, test, note.
  Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)
 public:
  // `core` answers the running core's controller client (none: no core runs).
  explicit RuleTestPageModel(ControllerSource core, QObject* parent = nullptr);
  ~RuleTestPageModel() override;

  QString input() const { return input_; }
  void setInput(const QString& text);
  bool invalidInput() const { return state_->invalidInput; }
  bool loading() const { return state_->loading; }
  QString centredText() const { return view_.centredText; }
  bool centredError() const { return view_.centredError; }
  QVariantList rows() const;
  QVariantMap texts() const;
  const RuleResultView& view() const { return view_; }

  // The Test button and the field's search key.
  Q_INVOKABLE void runTest(const QString& typed);
  QCoro::Task<void> runTestTask(QString typed);

 signals:
  void changed();
  void inputChanged();
  // The field gives up the keyboard focus.
  void focusCleared();

 private:
  void refresh();

  ControllerSource core_;
  std::shared_ptr<RuleTestPageState> state_ = std::make_shared<RuleTestPageState>();
  RuleResultView view_;
  QString input_;
  std::vector<StartedPtr<bool>> running_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::tools
