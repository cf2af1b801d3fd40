import QtQuick
import Vusk.UiKit

// The fake-ip exclusion list editor under a line that shows what an entry looks like.
Item {
    id: root
    objectName: "fakeIpExcludePage"

    // FakeIpExcludeEditor
    required property QtObject page

    Text {
        id: hintLine
        objectName: "fakeIpExcludeHint"
        x: 16
        y: 8
        width: parent.width - 32
        text: root.page.hint
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: (Theme.revision, Theme.textSecondaryColor)
    }

    KeyValueEditor {
        anchors.top: hintLine.bottom
        anchors.topMargin: 4
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: root.page.editor
    }
}
