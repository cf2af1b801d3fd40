import QtQuick
import Vusk.UiKit

// One row of the network settings page: a settings row over the row's texts and switch, or the
// view of another module's tile over that tile's own model. Taps and flips go to the page.
Item {
    id: slot

    required property var row
    required property QtObject page

    readonly property bool external: slot.row.viewUrl.length > 0
    // A tile of another module may hide itself (the removal tile while the helper is silent).
    readonly property bool rowShown: !external || !slot.row.viewModel || slot.row.viewModel.shown !== false

    // A hidden tile takes no room either.
    implicitHeight: external ? (externalView.item && slot.rowShown ? externalView.item.implicitHeight : 0)
                             : settingsRow.implicitHeight
    height: implicitHeight

    SettingsRow {
        id: settingsRow
        objectName: "networkRow_" + slot.row.key
        visible: !slot.external
        width: slot.width
        kind: slot.row.kind
        title: slot.row.title
        subtitle: slot.row.subtitle
        subtitleMaxLines: slot.row.subtitleMaxLines
        checked: slot.row.checked
        interactive: slot.row.interactive
        readonly property bool busyRow: slot.row.busy === true
        leadingIcon: slot.row.icon !== undefined && !busyRow ? slot.row.icon : ""
        // The plain row draws no leading icon of its own: the icon comes as its leading part.
        leading: busyRow ? busyRing
                 : (slot.row.icon !== undefined && slot.row.icon.length > 0
                    && (Theme.revision, Controls.iconStyle() === "none") ? plainIcon : null)
        trailing: slot.row.swatch !== undefined && slot.row.swatch.length > 0 ? swatch : null
        onToggled: slot.page.tapRow(slot.row.key)
        onTapped: {
            if (slot.row.kind !== "switch")
                slot.page.tapRow(slot.row.key)
        }
    }
    // The tile's view takes its model as it is made.
    Loader {
        id: externalView
        objectName: "networkExternal_" + slot.row.key
        width: slot.width
    }
    function loadExternal() {
        if (slot.external)
            externalView.setSource(slot.row.viewUrl, { "model": slot.row.viewModel })
        else
            externalView.source = ""
    }
    onExternalChanged: loadExternal()
    Component.onCompleted: loadExternal()
    Component {
        id: swatch
        Rectangle {
            objectName: "rowSwatch_" + slot.row.key
            width: 22
            height: 22
            radius: 11
            color: slot.row.swatch
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
    Component {
        id: plainIcon
        KitIcon {
            icon: slot.row.icon
            size: 22
            color: (Theme.revision, Theme.textSecondaryColor)
        }
    }
    // The running action's ring, in a 24 by 24 box.
    Component {
        id: busyRing
        Item {
            objectName: "rowBusy_" + slot.row.key
            implicitWidth: 24
            implicitHeight: 24
            KitProgressRing {
                anchors.fill: parent
                stroke: 2
                color: (Theme.revision, Theme.accentColor)
            }
        }
    }
}
