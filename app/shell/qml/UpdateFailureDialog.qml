import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The download failure dialog: what went wrong, "Handle later" and, when there is a link to
// fall back on, "Download in browser". Its model is an UpdateFailureModel.
Pane {
    id: dialog

    required property QtObject model

    width: 360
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
        spacing: 12

        Label {
            objectName: "title"
            // A long title wraps inside the card rather than running past it.
            Layout.fillWidth: true
            wrapMode: Text.Wrap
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
        // The actions at the right; when their labels are too long for one line (some
        // languages), the main one stays at the right and the other goes under it.
        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            DialogButton {
                objectName: "openInBrowser"
                visible: dialog.model.showBrowser
                highlighted: true
                text: dialog.model.browserText
                onClicked: dialog.model.openInBrowser()
            }
            DialogButton {
                objectName: "later"
                text: dialog.model.laterText
                onClicked: dialog.model.later()
            }
        }
    }
}
