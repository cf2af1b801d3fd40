/*
 * Turns the view's add, edit, delete and move actions into whole new lists and hands them to the
 * owner's callback. The model does not change its own items when it reports; the view sees a
 * change only once the owner calls setValues. Adding and editing run as detached coroutines around
 * a dialog, which may finish after this object is gone.
 */
#include "ui_kit/controls/list_editor_model.h"

#include "foundation/started_task.h"
#include "foundation/user_messages.h"

namespace vusk::ui {

KeyValueEditorModel::KeyValueEditorModel(ListEditorTile tile, QObject* parent)
    : QObject(parent), tile_(std::move(tile)) {}

// Callbacks of dialogs still open share this flag, so clearing it drops their late results.
KeyValueEditorModel::~KeyValueEditorModel() { *alive_ = false; }

QString KeyValueEditorModel::emptyText() const { return userMessage("noData", "No data"); }

void KeyValueEditorModel::setValues(QStringList values) {
  // An equal list emits nothing, so bindings are not re-evaluated needlessly.
  if (values == tile_.items) return;
  tile_.items = std::move(values);
  emit valuesChanged();
}

void KeyValueEditorModel::report(QStringList next) {
  if (tile_.onChanged) tile_.onChanged(std::move(next));
}

QCoro::Task<void> KeyValueEditorModel::editItem(std::optional<QString> value) {
  // The dialog outlives nothing of ours: the tile is copied and the owner is told only while
  // this editor is still shown.
  ListEditorTile tile = tile_;
  std::shared_ptr<bool> alive = alive_;
  tile.onChanged = [alive, owner = tile_.onChanged](QStringList next) {
    if (*alive && owner) owner(std::move(next));
  };
  QCoro::Task<void> editing = editListEditorItem(std::move(tile), std::move(value));
  co_await std::move(editing);
}

void KeyValueEditorModel::add() { startDetached(editItem(std::nullopt)); }

void KeyValueEditorModel::edit(int index) {
  if (index < 0 || index >= tile_.items.size()) return;
  // The value is copied out now, so a later setValues cannot shift which item the dialog edits.
  startDetached(editItem(tile_.items.at(index)));
}

void KeyValueEditorModel::remove(int index) {
  if (index < 0 || index >= tile_.items.size()) return;
  report(withListItemDeleted(tile_.items, tile_.items.at(index)));
}

void KeyValueEditorModel::move(int from, int to) {
  if (from < 0 || from >= tile_.items.size()) return;
  report(withListItemMoved(tile_.items, from, to));
}

}  // namespace vusk::ui
