#pragma once

// The home screen's outbound-mode controls as view-models. OutboundModeBinding hands a mode
// control (segments, pills) the current mode and a change callback without the control
// knowing where the mode lives; BoardOutboundModeModel is the mode tile with its bottom sheet;
// HomeModeSegmentsModel adds the TUN segment's tap. The controls offer rule and global only;
// direct has a label and icons but is never offered.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/state/state_container.h"
#include "models/enums.h"
#include "state/clash_patch.h"
#include "panel_api/screen_actions/home_actions.h"

namespace vusk {
class AppController;
class SettingsControl;
}  // namespace vusk

namespace vusk::screens::home {

// "Mode.rule", "Mode.global", "Mode.direct": the mode's text form in log lines.
QString modeTextForm(Mode mode);
// The member name ("rule") and back; none for any other text.
QString modeName(Mode mode);
std::optional<Mode> modeFromName(const QString& name);
// The modes every control here offers, in order.
inline constexpr Mode kOfferedModes[] = {Mode::rule, Mode::global};

enum class ModeIconSet { sheet, pills };
// The mode's stock icon in the sheet of the mode tile or in the pills.
QString modeIcon(ModeIconSet set, Mode mode);

// Where a mode change goes (the app controller's changeOutboundMode).
class OutboundModeControl {
 public:
  virtual ~OutboundModeControl() = default;
  virtual void changeOutboundMode(Mode mode) = 0;
};

class AppControllerOutboundMode final : public OutboundModeControl {
 public:
  explicit AppControllerOutboundMode(AppController& controller) : controller_(controller) {}
  void changeOutboundMode(Mode mode) override;

 private:
  AppController& controller_;
};

// Watches only the mode of the core-configuration overrides: `modeChanged` fires when it
// changes, not for other changes of the overrides.
class OutboundModeBinding : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString mode READ modeNameText NOTIFY modeChanged)
  // The offered modes: [{"mode", "label", "pillIcon"}].
  Q_PROPERTY(QVariantList modes READ modes CONSTANT)
 public:
  // Both outlive the binding.
  OutboundModeBinding(state::Container& container, OutboundModeControl& control,
                      QObject* parent = nullptr);
  ~OutboundModeBinding() override;

  Mode mode() const { return mode_; }
  QString modeNameText() const { return modeName(mode_); }
  QVariantList modes() const;

  // The change callback: nothing for the mode in force; any other is logged and handed to
  // changeOutboundMode without waiting.
  void change(Mode mode);
  // The same by member name; an unknown name does nothing.
  Q_INVOKABLE void change(const QString& mode);

 signals:
  void modeChanged();

 private:
  OutboundModeControl& control_;
  Mode mode_ = Mode::rule;
  state::Subscription watch_;
};

// The TUN segment of HomeModeSegments: its tap asks for the opposite of what it shows.
class HomeModeSegmentsModel : public QObject {
  Q_OBJECT
 public:
  // `control` outlives the model.
  explicit HomeModeSegmentsModel(SettingsControl& control, QObject* parent = nullptr);

  // `shownOn`: the segment's on state (tunSwitchOnProvider) when tapped.
  Q_INVOKABLE void tapTun(bool shownOn);

 private:
  SettingsControl& control_;
};

// The mode sheet shown in QML: showModeSheet opens it and completes when it closes.
class QuickModeSheetPresenter : public QObject, public panel_api::ModeSheetPresenter {
  Q_OBJECT
  Q_PROPERTY(bool open READ open NOTIFY openChanged)
  Q_PROPERTY(QString title READ title NOTIFY openChanged)
  Q_PROPERTY(double topCornerRadius READ topCornerRadius NOTIFY openChanged)
 public:
  explicit QuickModeSheetPresenter(QObject* parent = nullptr);
  ~QuickModeSheetPresenter() override;

  bool open() const { return open_; }
  QString title() const { return request_.title; }
  double topCornerRadius() const { return request_.topCornerRadius; }

  QCoro::Task<void> showModeSheet(panel_api::ModeSheetRequest request) override;
  // The sheet went away (a row was picked, or it was dismissed).
  Q_INVOKABLE void close();

 signals:
  void openChanged();
  void closed();

 private:
  bool open_ = false;
  panel_api::ModeSheetRequest request_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The mode tile: the current mode as its subtitle; a tap opens the mode sheet whose marks are
// those of the mode current at that moment.
class BoardOutboundModeModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QString subtitle READ subtitle NOTIFY modeChanged)
  Q_PROPERTY(QString mode READ modeNameText NOTIFY modeChanged)
  // The rows of the sheet: [{"mode", "label", "icon", "current"}], fixed when it opens.
  Q_PROPERTY(QVariantList sheetRows READ sheetRows NOTIFY sheetRowsChanged)
 public:
  // Each outlives the model.
  BoardOutboundModeModel(state::Container& container, OutboundModeControl& control,
                         panel_api::ModeSheetPresenter& sheets, QObject* parent = nullptr);
  ~BoardOutboundModeModel() override;

  QString title() const;
  QString subtitle() const { return modeLabel(mode_); }
  Mode mode() const { return mode_; }
  QString modeNameText() const { return modeName(mode_); }
  QVariantList sheetRows() const;
  // The mode current when the sheet last opened.
  std::optional<Mode> sheetMode() const { return sheetMode_; }

  // The tile's tap: opens the sheet (openModePicker) and completes when it closes.
  QCoro::Task<void> openSheet();
  Q_INVOKABLE void tap();
  // A row's tap: logged, handed to changeOutboundMode (also for the current mode), then the
  // sheet is asked to close.
  void pickRow(Mode mode);
  Q_INVOKABLE void pickRow(const QString& mode);

 signals:
  void modeChanged();
  void sheetRowsChanged();
  void closeSheetRequested();

 private:
  OutboundModeControl& control_;
  panel_api::ModeSheetPresenter& sheets_;
  Mode mode_ = Mode::rule;
  std::optional<Mode> sheetMode_;
  state::Subscription watch_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::screens::home
