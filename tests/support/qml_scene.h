#pragma once

// What the kit's offscreen QML tests share beside loading: the kit's file addresses, a walk of
// the visual tree, real-time waits for animations, scenes written from text, and the two
// window sizes every render check draws at (with VUSK_VIEW_SHOTS naming a folder, the pictures
// are written there).

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <array>
#include <functional>

#include "support/qml_load.h"

namespace vusk::test {

// qrc:/Vusk/UiKit/controls/<file>.qml and qrc:/Vusk/UiKit/views/<file>.qml.
QUrl kitControlUrl(const QString& file);
QUrl kitViewUrl(const QString& file);

// The first item of that name at or below `item` in the visual tree (a repeater's rows are
// items of its parent, not its object children); null when there is none or `item` is null.
QQuickItem* visualChild(QQuickItem* item, const QString& name);
// Every item under `root` (an item, itself included, or a window) whose objectName is `name`,
// in tree order (a repeater's rows are items of its parent, not its object children).
QList<QQuickItem*> itemsNamed(QObject* root, const QString& name);
// The first item of that name that is on screen (itself and every ancestor visible), or null.
QQuickItem* shown(QObject* root, const QString& name);
// How many items of that name are on screen.
int shownCount(QObject* root, const QString& name);

// Runs the event loop for `ms` of real time (animations run on it, not on the test's clock).
void settle(int ms = 300);
// Runs the event loop until `done` holds or `ms` of real time have passed.
void waitUntil(const std::function<bool()>& done, int ms = 3000);

// Writes `qml` to a file of its own (so the loader sees every warning it prints) in a folder
// that lives as long as the test binary; an empty URL when it cannot be written.
QUrl writeQmlScene(const QByteArray& qml);
// Writes `qml` as writeQmlScene does and loads it as loadQml does.
QmlLoadResult loadQmlText(QQmlEngine& engine, const QByteArray& qml,
                          const QVariantMap& initial = {});

// The wide desktop window and the narrow, tall one.
inline constexpr std::array<QSize, 2> kWindowSizes = {QSize(900, 680), QSize(400, 820)};

// Resizes the window, lets it lay out and draw once, and grabs it; the test fails when the
// picture is not of that size.
QImage grabAtSize(QQuickWindow& window, QSize size);

// Saves `picture` as <stem>-<width>x<height>.png in the folder VUSK_VIEW_SHOTS names; does
// nothing when it is not set.
void saveViewShot(const QImage& picture, const QString& stem);

}  // namespace vusk::test
