import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The node lists' "Sort & filter" menu: a compact icon button whose menu holds two check items
// 48 high (sort by latency, hide timed-out nodes). Its model is a NodeListOptionsModel; a choice
// flips the setting there.
ToolButton {
    id: root

    // Null once its owner let go of it (the page going away).
    required property QtObject model

    objectName: "nodeListOptionsButton"
    padding: 4
    implicitWidth: 36
    implicitHeight: 36
    ToolTip.visible: hovered
    ToolTip.text: root.model ? root.model.tooltip : ""
    ToolTip.delay: 500
    Accessible.name: root.model ? root.model.tooltip : ""
    background: IconButtonWash {}

    contentItem: KitIcon {
        // The filter-list glyph of the stock set; no skin replaces it.
        resolvedGlyph: ({"glyph": String.fromCodePoint(0xE152), "family": "Material Icons"})
        size: 20
        color: (Theme.revision, Theme.textPrimaryColor)
    }
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "nodeListOptionsMenu"
        y: root.height

        Instantiator {
            model: root.model ? root.model.entries : []
            delegate: MenuItem {
                required property var modelData
                objectName: "nodeListOption_" + modelData.value
                height: 48
                checkable: true
                checked: modelData.checked
                text: modelData.label
                onTriggered: if (root.model) root.model.choose(modelData.value)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object)
            onObjectRemoved: (index, object) => menu.removeItem(object)
        }
    }
}
