// The QML components load cleanly offscreen; the section title wraps to two lines with an
// ellipsis while the trailing element stays whole.

#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include "support/qml_load.h"

// A statically linked plugin has to be referenced by name or its types are not registered. The
// macro declares a global symbol, so it stays outside the namespaces.
Q_IMPORT_QML_PLUGIN(Vusk_Foundation_ControlsPlugin)

namespace vusk {
namespace {

// Returns null when creation fails, with the reasons appended to problems. The caller owns the
// object and must keep the engine alive longer than it.
std::unique_ptr<QObject> build(QQmlEngine& engine, const QByteArray& qml, QStringList* problems) {
  // The module's qmldir and files are resources under qrc:/Vusk/Foundation/Controls.
  engine.addImportPath(QStringLiteral("qrc:/"));
  QQmlComponent component(&engine);
  // The URL is the base for relative references and the name shown in errors; the text itself
  // comes from qml.
  component.setData(qml, QUrl(QStringLiteral("qrc:/test/Inline.qml")));
  std::unique_ptr<QObject> object(component.create());
  for (const auto& e : component.errors()) *problems << e.toString();
  return object;
}

TEST(ControlsQml, ComponentsLoadClean) {
  test::expectQmlLoadsClean(
      QUrl(QStringLiteral("qrc:/Vusk/Foundation/Controls/SectionHeader.qml")));
}

TEST(ControlsQml, LongSectionTitleShowsTwoLinesAndTheTrailingElementStaysWhole) {
  // Declared before root, so it is destroyed after the objects it runs.
  QQmlEngine engine;
  QStringList problems;
  auto root = build(engine, R"(
    import QtQuick
    import Vusk.Foundation.Controls
    Item {
      width: 220; height: 200
      property alias header: header
      property alias bare: bare
      SectionHeader {
        id: header
        width: 220
        skin: "ios"
        title: "A section title that is long enough to need three lines of text in this row"
        trailing: Component { Rectangle { implicitWidth: 40; implicitHeight: 16 } }
      }
      SectionHeader { id: bare; width: 220; y: 100; title: "Short" }
    })",
                    &problems);
  // Stops before root is dereferenced and prints the collected errors.
  ASSERT_TRUE(root) << problems.join('\n').toStdString();
  auto* header = root->property("header").value<QQuickItem*>();
  auto* title = header->property("titleItem").value<QQuickItem*>();
  auto* trailing = header->property("trailingItem").value<QQuickItem*>();
  ASSERT_TRUE(title && trailing);
  EXPECT_EQ(title->property("lineCount").toInt(), 2);
  EXPECT_TRUE(title->property("truncated").toBool());
  EXPECT_EQ(trailing->width(), 40);
  // Mapping the right edge into the header's coordinates makes the check independent of how the
  // items are nested.
  const QPointF end = trailing->mapToItem(header, QPointF(trailing->width(), 0));
  EXPECT_DOUBLE_EQ(end.x(), 220 - 16);  // inside the ios padding, at the row's end
  // The title must end where the trailing element starts or before: 204 - 40 = 164, which leaves
  // it at most 148 after the left padding of 16.
  EXPECT_LE(title->mapToItem(header, QPointF(title->width(), 0)).x(),
            trailing->mapToItem(header, QPointF(0, 0)).x());
  EXPECT_EQ(title->mapToItem(header, QPointF(0, 0)).x(), 16);

  // This header sets neither skin nor trailing, so it covers the defaults. The trailing item still
  // exists but is hidden, and the title's full 220 shows that no space is kept for it.
  auto* bare = root->property("bare").value<QQuickItem*>();
  auto* bareTitle = bare->property("titleItem").value<QQuickItem*>();
  auto* bareTrailing = bare->property("trailingItem").value<QQuickItem*>();
  EXPECT_FALSE(bareTrailing->isVisible());
  EXPECT_EQ(bareTitle->width(), 220);  // plain: no side padding, the title alone in the row
  EXPECT_EQ(bareTitle->property("lineCount").toInt(), 1);
}

}  // namespace
}  // namespace vusk
