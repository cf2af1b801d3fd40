import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The download failure dialog: what went wrong, "Handle later" and, when there is a link to
// fall back on, "Download in browser". Its model is an UpdateFailureModel.
Pane {
    id: dialog

    required property QtObject model

    width: 360
    padding: 20

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        Label {
            objectName: "title"
            text: dialog.model.title
            font.bold: true
            font.pixelSize: 18
        }
        Label {
            objectName: "detail"
            Layout.fillWidth: true
            text: dialog.model.detailText
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Button {
                objectName: "later"
                flat: true
                text: dialog.model.laterText
                onClicked: dialog.model.later()
            }
            Button {
                objectName: "openInBrowser"
                visible: dialog.model.showBrowser
                highlighted: true
                text: dialog.model.browserText
                onClicked: dialog.model.openInBrowser()
            }
        }
    }
}
