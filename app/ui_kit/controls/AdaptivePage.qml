import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The frame of a secondary page: the app bar drawn from its PageScaffoldState (title, search
// field or selection count; leading control; search icon and actions), the busy bar under it,
// the removable keyword chips, the body and the floating button. The back key leaves the
// search and selection modes first; the page closes (`closeRequested`) only when neither is on.
Item {
    id: page

    // PageScaffoldState; attached to this item so that the content finds it.
    required property QtObject scaffold
    property Component body
    property Component leading
    property Component customAppBar
    property color backgroundColor: "transparent"
    property bool dark: Theme.drawsDark
    signal closeRequested()

    function back() {
        if (page.scaffold.handleBack())
            page.closeRequested()
    }

    focus: true
    Keys.onBackPressed: page.back()
    Keys.onEscapePressed: page.back()
    Component.onCompleted: page.scaffold.attach(page)
    Component.onDestruction: if (page.scaffold) page.scaffold.detach()

    Rectangle {
        anchors.fill: parent
        color: page.backgroundColor
    }

    Loader {
        id: bar
        objectName: "appBar"
        width: parent.width
        sourceComponent: page.customAppBar ? page.customAppBar : builtBar
    }

    Component {
        id: builtBar
        Rectangle {
            id: barRoot
            readonly property bool searching: page.scaffold.searching
            // While searching the bar is a card of the skin, its icons in the muted text colour.
            readonly property color foreground: searching ? (Theme.revision,
                                                             Theme.textSecondaryColor)
                                                          : Theme.textPrimaryColor
            height: 56
            color: searching ? (Theme.revision, Theme.cardColor) : "transparent"

            Row {
                id: leadingSlot
                anchors.left: parent.left
                anchors.leftMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                AppBarIconButton {
                    objectName: "appBarSelectionClose"
                    visible: page.scaffold.leadingKind === "close"
                    icon: "close"
                    colour: barRoot.foreground
                    onClicked: page.scaffold.exitSelection()
                }
                AppBarIconButton {
                    objectName: "appBarSearchBack"
                    visible: page.scaffold.leadingKind === "back"
                    icon: "arrow_back"
                    colour: barRoot.foreground
                    onClicked: page.scaffold.leaveSearch()
                }
                Loader {
                    visible: page.scaffold.leadingKind === "page"
                    sourceComponent: page.leading
                }
            }
            Item {
                anchors.left: leadingSlot.right
                anchors.leftMargin: 12
                anchors.right: actionRow.left
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                Text {
                    objectName: "appBarTitle"
                    visible: page.scaffold.titleMode !== "search"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    elide: Text.ElideRight
                    text: page.scaffold.titleText
                    font.pixelSize: 20
                    // A long title (the selected count in a narrow window) shrinks to fit.
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: 14
                    font.weight: Font.Medium
                    color: Theme.textPrimaryColor
                }
                TextField {
                    objectName: "appBarSearchField"
                    visible: page.scaffold.titleMode === "search"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    text: page.scaffold.searchText
                    placeholderText: page.scaffold.searchHint
                    font.pixelSize: 16
                    color: Theme.textPrimaryColor
                    placeholderTextColor: (Theme.revision, Theme.textSecondaryColor)
                    background: null
                    onTextEdited: page.scaffold.searchText = text
                    onVisibleChanged: if (visible) forceActiveFocus()
                }
            }
            Row {
                id: actionRow
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                AppBarIconButton {
                    objectName: "appBarSearchClose"
                    visible: page.scaffold.searching
                    icon: "close"
                    colour: barRoot.foreground
                    onClicked: page.scaffold.closeSearch()
                }
                AppBarIconButton {
                    objectName: "appBarSearchIcon"
                    visible: page.scaffold.showsSearchIcon
                    icon: "search"
                    onClicked: page.scaffold.openSearch()
                }
                Repeater {
                    model: page.scaffold.actions
                    Loader {
                        sourceComponent: modelData
                    }
                }
            }
            ProgressBar {
                objectName: "appBarBusy"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 3
                indeterminate: true
                visible: page.scaffold.busy
            }
        }
    }

    Flow {
        id: keywordRow
        objectName: "keywordRow"
        anchors.top: bar.bottom
        width: parent.width
        padding: page.scaffold.keywords.length > 0 ? 16 : 0
        spacing: 8
        Repeater {
            model: page.scaffold.keywords
            TagChip {
                kind: "delete"
                label: modelData
                onTriggered: page.scaffold.removeKeyword(modelData)
            }
        }
    }

    // Clipped at the bar: what scrolls goes under the bar's edge, never over the bar.
    Loader {
        objectName: "pageBody"
        clip: true
        anchors.top: keywordRow.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        sourceComponent: page.body
    }

    // A change of button scales and fades from the bottom-right corner; none is an empty box.
    FloatingButtonSwitcher {
        objectName: "floatingButtonSlot"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        child: page.scaffold.floatingButton instanceof Component
               ? page.scaffold.floatingButton : null
    }
}
