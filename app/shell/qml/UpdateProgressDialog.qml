import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The download progress dialog: a progress bar (indeterminate while the size is not known), the
// status line and "Cancel". Its model is an UpdateProgressModel.
Pane {
    id: dialog

    required property QtObject model

    width: 340
    padding: 20

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            indeterminate: dialog.model.indeterminate
            value: dialog.model.indeterminate ? 0 : dialog.model.progress
        }
        Label {
            objectName: "status"
            Layout.fillWidth: true
            text: dialog.model.statusText
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "cancel"
            Layout.alignment: Qt.AlignRight
            flat: true
            text: dialog.model.cancelText
            onClicked: dialog.model.cancel()
        }
    }
}
