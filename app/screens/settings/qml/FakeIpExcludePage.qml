import QtQuick
import Vusk.UiKit

// The fake-ip exclusion list editor under a line that shows what an entry looks like.
Item {
    id: root
    objectName: "fakeIpExcludePage"

    // FakeIpExcludeEditor
    required property QtObject page

    // A line of help, marked as one so that it does not read as an empty field.
    Row {
        id: hintLine
        x: 16
        y: 8
        width: parent.width - 32
        spacing: 6
        KitIcon {
            icon: "info_outline"
            size: 16
            color: (Theme.revision, Theme.textSecondaryColor)
        }
        Text {
            objectName: "fakeIpExcludeHint"
            width: hintLine.width - 16 - hintLine.spacing
            text: root.page.hint
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: (Theme.revision, Theme.textSecondaryColor)
        }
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
