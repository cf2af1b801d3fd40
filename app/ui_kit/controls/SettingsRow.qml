import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// One settings row. Without a skin icon style it is a standard list row; with one it is the
// style's menu tile, and the input, options and sub-page rows without a trailing view of their
// own get the style's forward chevron. A switch row shows its switch at the end, a radio row
// its radio at the start. A sub-page row opens its page itself: full screen in the mobile
// layout, else in a side sheet at most 360 wide.
Item {
    id: row

    // "plain", "input", "options", "subPage", "switch" or "radio"
    property string kind: "plain"
    property string title
    property string subtitle
    // At most this many subtitle lines, the last cut with an ellipsis (0: all of it).
    property int subtitleMaxLines: 0
    property string leadingIcon
    property Component leading
    property Component trailing
    // The switch's value, or whether this radio is the group's choice.
    property bool checked: false
    // A switch or radio without a handler shows its control as given and ignores taps.
    property bool interactive: true
    property real horizontalPadding: 16
    property real spacingValue: 16
    property bool dark: Theme.drawsDark
    // sub-page rows
    property string subPageTitle: title
    property Component subPage
    property bool subPageBarrier: true
    signal tapped()
    signal toggled(bool value)

    readonly property bool styled: (Theme.revision, Controls.iconStyle() !== "none")
    readonly property bool systemStyle: (Theme.revision, Controls.iconStyle() === "system")
    readonly property var chevron: (Theme.revision, Controls.rowChevron(kind, trailing !== null, dark))
    readonly property var chevronGlyph: (Theme.revision, Theme.icon("chevron_right"))
    readonly property real viewWidth: Window.window ? Window.window.width : width

    implicitWidth: 360
    implicitHeight: styled ? tileLoader.implicitHeight : Math.max(56, plainRow.implicitHeight + 16)

    function activate() {
        if ((kind === "switch" || kind === "radio") && !interactive)
            return
        if (kind === "switch")
            row.toggled(!row.checked)
        if (kind === "subPage" && subPage)
            openSubPage()
        row.tapped()
    }

    function openSubPage() {
        if (Controls.subPageMode(viewWidth) === "fullScreen")
            fullScreenPage.open()
        else
            sideSheet.open()
    }

    Component {
        id: chevronView
        Text {
            objectName: "rowChevron"
            text: row.chevronGlyph.glyph !== undefined ? row.chevronGlyph.glyph : "\u203a"
            font.family: row.chevronGlyph.family !== undefined ? row.chevronGlyph.family : ""
            font.pixelSize: row.chevron.size
            color: row.chevron.color
        }
    }
    Component {
        id: switchView
        SettingSwitch {
            objectName: "rowSwitch"
            value: row.checked
            enabled: row.interactive
            dark: row.dark
            onValueToggled: (value) => row.toggled(value)
        }
    }
    Component {
        id: radioView
        RadioButton {
            objectName: "rowRadio"
            checked: row.checked
            enabled: row.interactive
            // The ring and its dot in the page's colours, not the stock light ones.
            palette.base: "transparent"
            palette.text: Theme.accentColor
            palette.mid: Theme.textSecondaryColor
            palette.windowText: Theme.textPrimaryColor
            onClicked: {
                checked = Qt.binding(() => row.checked)
                row.tapped()
            }
        }
    }

    readonly property Component shownTrailing: kind === "switch" ? switchView
                                               : (trailing ? trailing
                                                  : (chevron.size !== undefined ? chevronView : null))

    Loader {
        id: tileLoader
        active: row.styled
        width: parent.width
        sourceComponent: MenuTile {
            width: row.width
            title: row.title
            subtitle: row.subtitle
            subtitleMaxLines: row.subtitleMaxLines
            leadingIcon: row.kind === "radio" ? "" : row.leadingIcon
            leading: row.kind === "radio" ? radioView : row.leading
            trailing: row.shownTrailing
            dark: row.dark
            onTapped: row.activate()
        }
    }

    Item {
        id: plainBox
        visible: !row.styled
        anchors.fill: parent
        Rectangle {
            anchors.fill: parent
            color: Controls.alpha(Theme.textPrimaryColor, plainArea.pressed ? 20 : (plainArea.containsMouse ? 10 : 0))
        }
        Row {
            id: plainRow
            x: row.horizontalPadding
            width: parent.width - 2 * row.horizontalPadding
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Loader {
                id: plainLeading
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: row.kind === "radio" ? radioView : row.leading
                visible: item !== null
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: plainRow.width - (plainLeading.visible ? plainLeading.width + 12 : 0)
                       - (plainTrailing.visible ? plainTrailing.width + 12 : 0)
                Text {
                    objectName: "rowTitle"
                    width: parent.width
                    // A long title takes a second line in a narrow window.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    text: row.title
                    font.pixelSize: 16
                    color: Theme.textPrimaryColor
                }
                Text {
                    visible: row.subtitle.length > 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    maximumLineCount: row.subtitleMaxLines > 0 ? row.subtitleMaxLines : 100000
                    elide: row.subtitleMaxLines > 0 ? Text.ElideRight : Text.ElideNone
                    text: row.subtitle
                    font.pixelSize: 13
                    color: Theme.textSecondaryColor
                }
            }
            Loader {
                id: plainTrailing
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: row.kind === "switch" ? switchView : row.trailing
                visible: item !== null
            }
        }
        MouseArea {
            id: plainArea
            anchors.fill: parent
            z: -1
            hoverEnabled: true
            onClicked: row.activate()
        }
    }

    // The sub-page, full screen: it fades in over the window.
    ModalSheet {
        id: fullScreenPage
        objectName: "subPageFullScreen"
        parent: Overlay.overlay
        x: 0
        y: 0
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0
        padding: 0
        closePolicy: Popup.CloseOnEscape
        enter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Controls.subPageTransitionMs } }
        exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: Controls.subPageTransitionMs } }
        background: Rectangle { color: Theme.pageBackgroundColor }
        contentItem: Loader {
            active: fullScreenPage.visible
            sourceComponent: AdaptivePage {
                scaffold: PageScaffoldState { title: row.subPageTitle }
                body: row.subPage
                leading: Component {
                    AppBarIconButton {
                        objectName: "subPageClose"
                        icon: "close"
                        onClicked: fullScreenPage.close()
                    }
                }
                onCloseRequested: fullScreenPage.close()
            }
        }
    }

    SideSheet {
        id: sideSheet
        objectName: "subPageSideSheet"
        barrier: row.subPageBarrier
        label: row.subPageTitle
        content: SheetPageView {
            implicitWidth: Controls.sideSheetMaxWidth
            type: "sideSheet"
            title: row.subPageTitle
            body: row.subPage
            onCloseRequested: sideSheet.close()
        }
    }
}
