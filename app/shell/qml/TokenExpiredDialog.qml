import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The "Login Expired" dialog: a title, one sentence and the one way on, "Login Again". Its
// model is a TokenExpiredDialogModel.
Pane {
    id: dialog

    required property QtObject model

    width: 340
    padding: 20
    background: Rectangle {
        color: dialog.model.darkMode ? "transparent" : "white"
        radius: 12
    }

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
            objectName: "content"
            Layout.fillWidth: true
            text: dialog.model.content
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "relogin"
            Layout.alignment: Qt.AlignRight
            highlighted: true
            text: dialog.model.reloginText
            onClicked: dialog.model.relogin()
        }
    }
}
