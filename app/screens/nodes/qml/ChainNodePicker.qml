import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit

// The node picker of one chain slot: the title, the own nodes with the add button, then the
// subscription's nodes, in one lazily built list. Adding opens the own-node sheet over this one.
Item {
    id: root
    objectName: "chainNodePicker"

    required property QtObject model
    readonly property var texts: model.texts
    signal closeRequested()

    implicitWidth: 380
    implicitHeight: 520

    Connections {
        target: root.model
        function onCloseRequested() { root.closeRequested() }
    }

    // The list's rows: section headers, empty boxes and nodes, in order.
    readonly property var rows: {
        const out = [{ kind: "ownHeader" }];
        const own = root.model.ownNodes;
        if (own.length === 0) out.push({ kind: "empty", text: root.texts.noCustomNodesHint });
        for (const n of own) out.push({ kind: "own", node: n });
        out.push({ kind: "providerHeader" });
        const provider = root.model.providerNodes;
        if (provider.length === 0) out.push({ kind: "empty", text: root.texts.noAirportNodesHint });
        for (const n of provider) out.push({ kind: "provider", node: n });
        return out;
    }

    Text {
        id: title
        objectName: "chainNodePickerTitle"
        x: 16
        y: 14
        width: root.width - 32
        text: root.model.title
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Theme.textPrimaryColor
        elide: Text.ElideRight
    }

    ListView {
        id: list
        objectName: "chainNodeList"
        anchors.top: title.bottom
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        clip: true
        spacing: 8
        model: root.rows
        boundsBehavior: Flickable.StopAtBounds
        delegate: Loader {
            required property var modelData
            width: list.width
            sourceComponent: modelData.kind === "ownHeader" ? ownHeader
                           : modelData.kind === "providerHeader" ? providerHeader
                           : modelData.kind === "empty" ? emptyBox : nodeRow
            property var row: modelData
        }
    }

    Component {
        id: ownHeader
        RowLayout {
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: root.texts.myNodes.toUpperCase()
                font.pixelSize: 12
                font.letterSpacing: 0.6
                font.weight: Font.DemiBold
                color: Theme.textSecondaryColor
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "chainAddOwnNode"
                background: null
                contentItem: RowLayout {
                    spacing: 4
                    KitIcon { icon: "add"; size: 18; color: Theme.accentColor }
                    Text {
                        text: root.texts.addYourNode
                        font.pixelSize: 13
                        color: Theme.accentColor
                    }
                }
                onClicked: formPopup.openForm()
            }
        }
    }
    Component {
        id: providerHeader
        Text {
            topPadding: 8
            text: root.texts.airportNodes.toUpperCase()
            font.pixelSize: 12
            font.letterSpacing: 0.6
            font.weight: Font.DemiBold
            color: Theme.textSecondaryColor
            elide: Text.ElideRight
        }
    }
    Component {
        id: emptyBox
        Rectangle {
            objectName: "chainNodeEmpty"
            implicitHeight: emptyText.implicitHeight + 24
            radius: Theme.remapRadius(12)
            color: "transparent"
            border.width: 1
            border.color: Theme.borderColor
            Text {
                id: emptyText
                anchors.fill: parent
                anchors.margins: 12
                text: parent.parent && parent.parent.row ? parent.parent.row.text : ""
                wrapMode: Text.Wrap
                font.pixelSize: 13
                color: Theme.textSecondaryColor
            }
        }
    }
    Component {
        id: nodeRow
        ChainNodeRow {
            readonly property var entry: parent && parent.row ? parent.row
                                                              : ({ kind: "", node: {} })
            objectName: (entry.kind === "own" ? "chainOwnNode_" : "chainProviderNode_")
                        + (entry.node.name || "")
            name: entry.node.name || ""
            subtitle: entry.node.subtitle || ""
            own: entry.kind === "own"
            rowEnabled: entry.node.enabled === true
            badgeText: root.texts.customBadge
            renameText: root.texts.rename
            onPicked: (n) => root.model.pick(n)
            onRenameRequested: (n) => root.model.renameNode(n)
            onDeleteRequested: (n) => root.model.deleteNode(n)
        }
    }

    // The own-node sheet over the picker, from the bottom.
    ChainSheet {
        id: formPopup
        objectName: "customNodeSheet"
        property QtObject form: null
        function openForm() {
            form = root.model.newCustomNodeForm();
            open();
        }
        initialFraction: 0.78
        minFraction: 0.25
        maxFraction: 0.95
        Loader {
            anchors.fill: parent
            active: formPopup.form !== null
            sourceComponent: CustomNodeForm {
                model: formPopup.form
            }
        }
        Connections {
            target: formPopup.form
            ignoreUnknownSignals: true
            function onCloseRequested() { formPopup.close() }
        }
        onClosed: {
            const f = form;
            form = null;
            root.model.releaseCustomNodeForm(f);
        }
    }
}
