import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The proxy-chain page's body: the locked card (when the saved nodes cannot be read), the
// inactive banner, the hint, the chain tabs and the current chain's diagram. It holds no state
// of its own; the picker of a slot opens as a sheet from the bottom.
Flickable {
    id: root
    objectName: "proxyChainPage"

    required property QtObject model
    readonly property var texts: model.texts
    property real bottomInset: 0

    implicitWidth: 400
    implicitHeight: 700
    clip: true
    contentWidth: width
    contentHeight: column.implicitHeight + 32 + bottomInset
    boundsBehavior: Flickable.StopAtBounds

    ColumnLayout {
        id: column
        x: 16
        y: 16
        width: root.width - 32
        spacing: 12

        ChainLockedCard {
            Layout.fillWidth: true
            visible: root.model.locked
            text: root.texts.chainDataLocked
            buttonText: root.texts.discardOldNodes
            onDiscardRequested: root.model.discardOldNodes()
        }
        ChainInactiveBanner {
            Layout.fillWidth: true
            model: root.model.banner
            margin: 0
        }
        Rectangle {
            objectName: "chainHintCard"
            Layout.fillWidth: true
            implicitHeight: hint.implicitHeight + 24
            radius: Theme.remapRadius(12)
            color: Theme.surfaceVariantColor
            Text {
                id: hint
                anchors.fill: parent
                anchors.margins: 12
                text: root.texts.pcHint
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.textSecondaryColor
            }
        }
        ChainTabs {
            Layout.fillWidth: true
            model: root.model
        }
        ChainDiagramCard {
            Layout.fillWidth: true
            model: root.model
            onOpenPicker: (isEntry) => pickerPopup.openPicker(isEntry)
        }
    }

    ChainSheet {
        id: pickerPopup
        objectName: "chainPickerSheet"
        property QtObject picker: null
        function openPicker(isEntry) {
            picker = root.model.newPicker(isEntry);
            open();
        }
        initialFraction: 0.7
        minFraction: 0.25
        maxFraction: 0.92
        Loader {
            anchors.fill: parent
            active: pickerPopup.picker !== null
            sourceComponent: ChainNodePicker {
                model: pickerPopup.picker
                onCloseRequested: pickerPopup.close()
            }
        }
        onClosed: {
            const p = picker;
            picker = null;
            root.model.releasePicker(p);
        }
    }
}
