#pragma once

// Small pieces the pages' registrations share.

#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include "foundation/state/state_container.h"

namespace vusk::gallery {

// A state container placed before a view-model base that takes it by reference:
//   class Owned : private OwnContainer, public SomeModel { Owned() : SomeModel(ownContainer) {} };
struct OwnContainer {
  state::Container ownContainer;
};

// Draws the shot under `skin` (null: the shot's own), set before the page loads: the views read
// the skin as they build. The gallery puts the shot's own skin back when the shot is done.
void drawUnderSkin(const char* skin);

// The item named `objectName` under `item`, searched through the visual tree, or null.
inline QQuickItem* findVisualItem(QQuickItem* item, const QString& objectName) {
  if (!item) return nullptr;
  if (item->objectName() == objectName) return item;
  for (QQuickItem* child : item->childItems())
    if (QQuickItem* found = findVisualItem(child, objectName)) return found;
  return nullptr;
}

// The item named `objectName` in the page's window (popups sit in its overlay), or null.
inline QQuickItem* findPageItem(QObject* root, const QString& objectName) {
  QQuickItem* top = qobject_cast<QQuickItem*>(root);
  if (top && top->window()) top = top->window()->contentItem();
  return findVisualItem(top, objectName);
}

}  // namespace vusk::gallery
