#pragma once

// The list-of-values editor as its view reads it: the values, "No data" when there are none,
// and the add, edit, delete and move actions, each reported to the owner as a whole new list.
// It keeps no list of its own beyond the one it was last given.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>
#include <memory>

#include <qcoro/qcorotask.h>

#include "foundation/settings_list_items.h"

namespace vusk::ui {

class KeyValueEditorModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the owning page")
  Q_PROPERTY(QString title READ title CONSTANT)
  Q_PROPERTY(QStringList values READ values NOTIFY valuesChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY valuesChanged)
  Q_PROPERTY(QString emptyText READ emptyText CONSTANT)

 public:
  explicit KeyValueEditorModel(ListEditorTile tile, QObject* parent = nullptr);
  ~KeyValueEditorModel() override;

  QString title() const { return tile_.title; }
  QStringList values() const { return tile_.items; }
  bool empty() const { return tile_.items.isEmpty(); }
  QString emptyText() const;
  // The owner's new list (it rebuilds the editor with each change).
  void setValues(QStringList values);

  // The floating add button and a tap on a row: the dialog opens; its outcome goes to the owner.
  Q_INVOKABLE void add();
  Q_INVOKABLE void edit(int index);
  Q_INVOKABLE void remove(int index);
  // `to` is counted after the row at `from` has been taken out.
  Q_INVOKABLE void move(int from, int to);
  // The same as add/edit, awaitable.
  QCoro::Task<void> editItem(std::optional<QString> value);

 signals:
  void valuesChanged();

 private:
  void report(QStringList next);

  ListEditorTile tile_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vusk::ui
