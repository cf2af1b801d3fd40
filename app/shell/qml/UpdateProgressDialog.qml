import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The download progress dialog: a progress bar (indeterminate while the size is not known), the
// status line and "Cancel". Its model is an UpdateProgressModel.
Pane {
    id: dialog

    required property QtObject model

    width: 340
    padding: 20
    // The skin's card and text colours, so the dialog follows the dark theme and a skin that
    // draws dark whatever the theme.
    palette.window: Theme.cardColor
    palette.windowText: Theme.textPrimaryColor
    palette.buttonText: Theme.textPrimaryColor
    background: Rectangle {
        color: Theme.cardColor
        radius: 12
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            // The track in the card's muted colour, not the stock white.
            palette.base: Theme.surfaceVariantColor
            palette.midlight: Theme.surfaceVariantColor
            palette.highlight: Theme.accentColor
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
        DialogButton {
            objectName: "cancel"
            Layout.alignment: Qt.AlignRight
            text: dialog.model.cancelText
            onClicked: dialog.model.cancel()
        }
    }
}
