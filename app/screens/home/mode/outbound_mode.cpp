#include "screens/home/mode/outbound_mode.h"

#include <QVariantMap>

#include "core/app_controller.h"
#include "core/controller_seams.h"
#include "foundation/gate.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "models/clash_config.h"
#include "state/app_holders.h"

namespace vusk::screens::home {

namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("board_outbound_mode"));
  return l;
}

// Follows the mode of the overrides only.
state::Subscription watchMode(state::Container& container, std::function<void(Mode)> onMode) {
  return container.holder(holders::patchClashConfigProvider)
      .listen([onMode = std::move(onMode)](const ClashConfig& previous, const ClashConfig& next) {
        if (previous.mode != next.mode) onMode(next.mode);
      });
}

}  // namespace

QString modeName(Mode mode) {
  switch (mode) {
    case Mode::global:
      return QStringLiteral("global");
    case Mode::direct:
      return QStringLiteral("direct");
    case Mode::rule:
      break;
  }
  return QStringLiteral("rule");
}

std::optional<Mode> modeFromName(const QString& name) {
  for (Mode m : {Mode::rule, Mode::global, Mode::direct})
    if (modeName(m) == name) return m;
  return std::nullopt;
}

QString modeTextForm(Mode mode) { return QStringLiteral("Mode.") + modeName(mode); }

QString modeIcon(ModeIconSet set, Mode mode) {
  switch (mode) {
    case Mode::global:
      return QStringLiteral("public");
    case Mode::direct:
      return set == ModeIconSet::sheet ? QStringLiteral("bolt_outlined")
                                       : QStringLiteral("arrow_forward_rounded");
    case Mode::rule:
      break;
  }
  return set == ModeIconSet::sheet ? QStringLiteral("auto_awesome")
                                   : QStringLiteral("call_split_rounded");
}

void AppControllerOutboundMode::changeOutboundMode(Mode mode) {
  controller_.changeOutboundMode(mode);
}

// ---------------------------------------------------------------- binding

OutboundModeBinding::OutboundModeBinding(state::Container& container, OutboundModeControl& control,
                                         QObject* parent)
    : QObject(parent),
      control_(control),
      mode_(container.read(holders::patchClashConfigProvider).mode) {
  watch_ = watchMode(container, [this](Mode mode) {
    mode_ = mode;
    emit modeChanged();
  });
}

OutboundModeBinding::~OutboundModeBinding() = default;

QVariantList OutboundModeBinding::modes() const {
  QVariantList out;
  for (Mode m : kOfferedModes)
    out.push_back(QVariantMap{{QStringLiteral("mode"), modeName(m)},
                              {QStringLiteral("label"), modeLabel(m)},
                              {QStringLiteral("pillIcon"), modeIcon(ModeIconSet::pills, m)}});
  return out;
}

void OutboundModeBinding::change(Mode mode) {
  if (mode == mode_) return;
  log().logTaggedDebug(QString::fromUtf8("[OutboundModeBinding] 切换模式到: ") +
                       modeTextForm(mode));
  control_.changeOutboundMode(mode);
}

void OutboundModeBinding::change(const QString& mode) {
  if (const auto m = modeFromName(mode)) change(*m);
}

// ---------------------------------------------------------------- TUN segment

HomeModeSegmentsModel::HomeModeSegmentsModel(SettingsControl& control, QObject* parent)
    : QObject(parent), control_(control) {}

void HomeModeSegmentsModel::tapTun(bool shownOn) {
  const bool wanted = !shownOn;
  log().logTaggedDebug(QStringLiteral("[HomeModeSegments] TUN -> ") +
                       (wanted ? QStringLiteral("true") : QStringLiteral("false")));
  control_.setTunEnabled(wanted);
}

// ---------------------------------------------------------------- sheet

QuickModeSheetPresenter::QuickModeSheetPresenter(QObject* parent) : QObject(parent) {}

QuickModeSheetPresenter::~QuickModeSheetPresenter() {
  *alive_ = false;
  // A sheet still waited for ends with its presenter.
  emit closed();
}

QCoro::Task<void> QuickModeSheetPresenter::showModeSheet(panel_api::ModeSheetRequest request) {
  auto alive = alive_;
  auto gate = std::make_shared<Gate>();
  QMetaObject::Connection done =
      connect(this, &QuickModeSheetPresenter::closed, this, [gate] { gate->open(); });
  request_ = std::move(request);
  open_ = true;
  emit openChanged();
  co_await Gate::wait(gate);
  if (!*alive) co_return;
  disconnect(done);
}

void QuickModeSheetPresenter::close() {
  if (!open_) return;
  open_ = false;
  emit openChanged();
  emit closed();
}

// ---------------------------------------------------------------- tile

BoardOutboundModeModel::BoardOutboundModeModel(state::Container& container,
                                               OutboundModeControl& control,
                                               panel_api::ModeSheetPresenter& sheets,
                                               QObject* parent)
    : QObject(parent),
      control_(control),
      sheets_(sheets),
      mode_(container.read(holders::patchClashConfigProvider).mode) {
  watch_ = watchMode(container, [this](Mode mode) {
    mode_ = mode;
    emit modeChanged();
  });
}

BoardOutboundModeModel::~BoardOutboundModeModel() { *alive_ = false; }

QString BoardOutboundModeModel::title() const { return userMessage("mode", "Mode"); }

QVariantList BoardOutboundModeModel::sheetRows() const {
  QVariantList rows;
  for (Mode m : kOfferedModes) {
    rows.push_back(QVariantMap{{QStringLiteral("mode"), modeName(m)},
                               {QStringLiteral("label"), modeLabel(m)},
                               {QStringLiteral("icon"), modeIcon(ModeIconSet::sheet, m)},
                               {QStringLiteral("current"), sheetMode_ == m}});
  }
  return rows;
}

QCoro::Task<void> BoardOutboundModeModel::openSheet() {
  sheetMode_ = mode_;
  emit sheetRowsChanged();
  co_await panel_api::openModePicker(sheets_);
}

void BoardOutboundModeModel::tap() {
  // The sheet's presenter outlives the tile's task: nothing here runs after it resumes.
  startDetached(openSheet());
}

void BoardOutboundModeModel::pickRow(Mode mode) {
  log().logTaggedDebug(QString::fromUtf8("[BoardOutboundMode] 切换模式到: ") + modeTextForm(mode));
  control_.changeOutboundMode(mode);
  emit closeSheetRequested();
}

void BoardOutboundModeModel::pickRow(const QString& mode) {
  if (const auto m = modeFromName(mode)) pickRow(*m);
}

}  // namespace vusk::screens::home
