/*
 * Supplies the controls that show the chosen route and open its picker. The model keeps a copy of
 * the offered lines, read through `read_`, and takes the current choice from a holder it shares
 * with the settings actions; a change on either side ends in the one `changed()` signal. Opening
 * goes through the settings actions, which receive a liveness check and a callback that shows the
 * picker.
 */
#include "screens/settings/network/node_line_entry.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "panel/board_config.h"
#include "screens/settings/network/node_line_picker.h"
#include "settings_actions/settings_actions.h"
#include "ui_kit/theme/colour_math.h"

namespace vusk::screens::settings {

std::vector<NodeLine> offeredNodeLines(const board::BoardConfig* config) {
  if (!config || config->status() != board::ConfigAccessorState::ready) return {};
  return config->fields().nodeLines;
}

NodeLineEntryModel::NodeLineEntryModel(SettingsActions& actions, board::BoardConfig* config,
                                       std::function<std::vector<NodeLine>()> lines,
                                       QObject* parent)
    : QObject(parent),
      actions_(&actions),
      config_(config),
      read_(std::move(lines)),
      holder_(actions.nodeLineHolder()) {
  if (!read_) {
    // The reader holds the guarded pointer, not a raw one, so a destroyed configuration reads as
    // null and yields an empty list.
    read_ = [config = config_] { return offeredNodeLines(config.data()); };
  }
  lines_ = read_();
  watch_ = holder_->listen([this](const std::optional<NodeLine>&) { emit changed(); });
  if (config) {
    connect(config, &board::BoardConfig::remoteConfigChanges, this, &NodeLineEntryModel::refresh);
    connect(config, &board::BoardConfig::statusStream, this, &NodeLineEntryModel::refresh);
  }
}

NodeLineEntryModel::~NodeLineEntryModel() {
  *alive_ = false;
  // The holder is shared and can outlive the model, while its listener captures a bare `this`.
  holder_->unlisten(watch_);
}

QString NodeLineEntryModel::title() const { return userMessage("nodeLine", "Route"); }

QString NodeLineEntryModel::choiceName() const {
  const std::optional<NodeLine>& line = holder_->line();
  if (line) return QString::fromStdString(line->name);
  return userMessage("nodeLineDefault", "Default route");
}

void NodeLineEntryModel::refresh() {
  std::vector<NodeLine> next = read_();
  // Status and configuration signals also come when the lines are the same; bindings are then left
  // alone.
  if (next == lines_) return;
  lines_ = std::move(next);
  emit changed();
}

QCoro::Task<void> NodeLineEntryModel::openPicker() {
  SettingsActions* actions = actions_;
  // The lambdas capture the shared flag and the actions pointer but never `this`, so `mounted` can
  // still be asked after the destructor and answers false.
  std::shared_ptr<bool> alive = alive_;
  std::function<bool()> mounted = [alive] { return *alive; };
  std::function<void(std::vector<NodeLine>)> show = [actions](std::vector<NodeLine> lines) {
    startDetached(showNodeLinePicker(*actions, std::move(lines)));
  };
  QCoro::Task<void> opening = actions->openNodeLinePicker(mounted, show);
  co_await std::move(opening);
}

void NodeLineEntryModel::open() { startDetached(openPicker()); }

QColor NodeLineEntryModel::accentOn(const QColor& background, bool dark, double tint) const {
  return nodeLineAccent(background, dark, tint);
}

QColor NodeLineEntryModel::accentOver(const QColor& layer, const QColor& base, bool dark) const {
  // The layer's opacity is applied once, through `alphaF()`, so its own alpha is forced to full
  // first: 0x80FF0000 becomes 0xFFFF0000 laid over the base at about 0.5.
  const QRgb opaque = layer.rgba() | 0xFF000000u;
  const QRgb surface = ui::tintOver(opaque, base.rgba() | 0xFF000000u, layer.alphaF());
  return nodeLineAccent(QColor::fromRgba(surface), dark, 0);
}

QColor NodeLineEntryModel::tintOver(const QColor& colour, const QColor& background,
                                    double opacity) const {
  return QColor::fromRgba(ui::tintOver(colour.rgba(), background.rgba(), opacity));
}

}  // namespace vusk::screens::settings
