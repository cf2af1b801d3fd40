/*
 * Lists the routes in a dialog and applies the one picked. `showNodeLinePicker` makes the model,
 * gives it to the dialog's view, waits for the dialog to end, then marks the model closed and
 * deletes it. In between, a choice goes through `pick` to the settings actions together with a
 * liveness check and a close callback. The shared holder decides which entry is marked, and its
 * changes make the entries be read again.
 */
#include "screens/settings/network/node_line_picker.h"

#include <QHostAddress>
#include <QPointer>
#include <QUrl>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "settings_actions/settings_actions.h"
#include "ui_kit/controls/dialogs.h"
#include "ui_kit/controls/root_navigator.h"
#include "ui_kit/theme/brand_colour.h"

namespace vusk::screens::settings {

QString maskNodeHost(const NodeLine& line) {
  const QString host = QString::fromStdString(line.host);
  QHostAddress address;
  if (address.setAddress(host)) {
    const QChar separator = address.protocol() == QAbstractSocket::IPv6Protocol ? u':' : u'.';
    const qsizetype at = host.indexOf(separator);
    if (at >= 0) return host.left(at) + separator + QStringLiteral("***");
  }
  const qsizetype dot = host.indexOf(u'.');
  // For "node.example.net" the dot is at 4, giving "no***.example.net". A dot at 0 is left out,
  // since the rest would then be the whole host.
  const QString rest = dot > 0 ? host.mid(dot) : QString();
  return host.left(2) + QStringLiteral("***") + rest;
}

QColor nodeLineAccent(const QColor& background, bool dark, double tint) {
  return QColor::fromRgba(ui::brandColorOn(dark, background.rgba(), tint));
}

NodeLinePickerModel::NodeLinePickerModel(SettingsActions& actions, std::vector<NodeLine> lines,
                                         QObject* parent)
    : QObject(parent),
      actions_(&actions),
      lines_(std::move(lines)),
      holder_(actions.nodeLineHolder()) {
  watch_ = holder_->listen([this](const std::optional<NodeLine>&) { emit entriesChanged(); });
}

NodeLinePickerModel::~NodeLinePickerModel() {
  *open_ = false;
  // The listener captures a bare `this`, and the shared holder may live on.
  holder_->unlisten(watch_);
}

QString NodeLinePickerModel::title() const { return userMessage("nodeLine", "Route"); }

QString NodeLinePickerModel::hint() const {
  return userMessage("nodeLineHint",
                     "All nodes connect through this route's entry address (ports unchanged). "
                     "Switch here when the default entry is unstable.");
}

QVariantList NodeLinePickerModel::entries() const {
  const std::optional<NodeLine>& current = holder_->line();
  // An empty string stands for no choice and so marks the default entry. Lines are matched by host
  // alone, so a line whose name has changed stays marked.
  const QString chosen = current ? QString::fromStdString(current->host) : QString();
  QVariantList out;
  out.push_back(QVariantMap{
      {QStringLiteral("title"), userMessage("nodeLineDefault", "Default route")},
      {QStringLiteral("subtitle"),
       userMessage("nodeLineDefaultDesc", "Use the node addresses from the subscription as-is")},
      {QStringLiteral("value"), QString()},
      {QStringLiteral("selected"), chosen.isEmpty()}});
  for (const NodeLine& line : lines_) {
    const QString host = QString::fromStdString(line.host);
    out.push_back(QVariantMap{{QStringLiteral("title"), QString::fromStdString(line.name)},
                              {QStringLiteral("subtitle"), maskNodeHost(line)},
                              {QStringLiteral("value"), host},
                              {QStringLiteral("selected"), host == chosen}});
  }
  return out;
}

QCoro::Task<void> NodeLinePickerModel::pick(int index) {
  // The upper bound is inclusive because entry 0 is the default route: with 3 lines the indexes 0
  // to 3 are valid, and 3 picks `lines_[2]`.
  if (busy_ || !*open_ || index < 0 || index > static_cast<int>(lines_.size())) co_return;
  busy_ = true;
  emit busyChanged();
  std::optional<NodeLine> line;
  // Index 0 leaves `line` empty, which is how the default route is passed on.
  if (index > 0) line = lines_[static_cast<std::size_t>(index - 1)];
  // The sheet may close and the model be deleted while the choice is being applied, so what the
  // callbacks need is copied out here and `self` is checked before `busy_` is touched again.
  QPointer<NodeLinePickerModel> self(this);
  std::shared_ptr<bool> open = open_;
  SettingsActions* actions = actions_;
  std::function<bool()> mounted = [open] { return *open; };
  std::function<void()> close = [self] {
    if (self) emit self->closeRequested();
  };
  QCoro::Task<void> applying = actions->onNodeLinePicked(line, mounted, close);
  co_await std::move(applying);
  if (!self) co_return;
  self->busy_ = false;
  emit self->busyChanged();
}

void NodeLinePickerModel::choose(int index) { startDetached(pick(index)); }

// Only asks for the close; `open_` stays true until `markClosed` runs after the dialog has ended.
void NodeLinePickerModel::dismiss() { emit closeRequested(); }

void NodeLinePickerModel::markClosed() { *open_ = false; }

QCoro::Task<void> showNodeLinePicker(SettingsActions& actions, std::vector<NodeLine> lines) {
  auto model = std::make_unique<NodeLinePickerModel>(actions, std::move(lines));
  DialogContent content;
  content.kind = QString::fromLatin1(kNodeLinePickerKind);
  // The view gets a plain pointer; ownership stays with this coroutine, which keeps the model
  // until the dialog has returned.
  content.properties.insert(QStringLiteral("model"),
                            QVariant::fromValue(static_cast<QObject*>(model.get())));
  QCoro::Task<std::optional<QVariant>> shown = ui::showAppDialog(std::move(content));
  co_await std::move(shown);
  // Comes before the deferred deletion, so a choice still being applied sees `mounted` as false at
  // once.
  model->markClosed();
  // The close may come from inside the model's own signal: it goes once that has returned.
  model.release()->deleteLater();
}

void registerNodeLinePickerView(ui::RootNavigatorState& navigator) {
  // The kind must equal the one `showNodeLinePicker` puts in its content, as it ties the dialog to
  // this view.
  navigator.setDialogView(
      QString::fromLatin1(kNodeLinePickerKind),
      QUrl(QStringLiteral("qrc:/Vusk/Screens/Settings/qml/NodeLinePicker.qml")));
}

}  // namespace vusk::screens::settings
