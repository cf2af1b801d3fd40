import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vusk.UiKit
import Vusk.Screens.Support

// The notice pop-up: the header with its counter and close button, one page per notice (a
// swipeable row of pages with a pager under it when there are two or more) and, when it opened
// on its own, the footer with the two check boxes and "I Understand". Its model is a
// NoticePopupModel; wording, paging and what is recorded live there.
Pane {
    id: popup
    objectName: "noticePopup"

    required property QtObject model
    readonly property var layout: popup.model.layoutFor(Window.width > 0 ? Window.width : 900,
                                                        Window.height > 0 ? Window.height : 680)
    readonly property real dialogWidth: popup.layout.maxWidth > 0 ? popup.layout.maxWidth : 560
    readonly property bool compact: popup.layout.compact
    readonly property bool paged: popup.model.count > 1
    // What the header, the pager and the footer leave of the height for the notice area.
    readonly property real chromeHeight: 64 + (popup.paged ? pager.implicitHeight + 4 : 0)
                                         + (popup.model.showActions ? footer.implicitHeight + 24 : 16)
    readonly property real areaRoom: Math.max(120, popup.layout.maxHeight - popup.chromeHeight)

    width: dialogWidth
    implicitHeight: frameColumn.implicitHeight
    height: Math.min(frameColumn.implicitHeight, popup.layout.maxHeight)
    padding: 0
    background: Rectangle {
        color: Theme.cardColor
        border.width: 1
        border.color: Theme.borderColor
        radius: Theme.remapRadius(20)
    }

    // The entrance: 300 ms, ease-in-out.
    opacity: 0
    scale: 0.96
    Component.onCompleted: entrance.start()
    ParallelAnimation {
        id: entrance
        NumberAnimation { target: popup; property: "opacity"; to: 1; duration: 300; easing.type: Easing.InOutQuad }
        NumberAnimation { target: popup; property: "scale"; to: 1; duration: 300; easing.type: Easing.InOutQuad }
    }

    Keys.onEscapePressed: popup.model.dismiss()

    AccentScope {
        anchors.fill: parent
        surfaceColor: Theme.cardColor

        // The header stays; the notice area and the footer under it scroll when the window is
        // too low for them: in a low window the notice area keeps its height (220, the pager
        // included) and the footer follows it, so that a notice shows more than its heading.
        ColumnLayout {
            id: frameColumn
            anchors.fill: parent
            spacing: 0

            // ---- header ----
            Item {
                objectName: "noticePopupHeader"
                Layout.fillWidth: true
                Layout.preferredHeight: 64

                Text {
                    objectName: "noticePopupCounter"
                    anchors.left: parent.left
                    anchors.leftMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    visible: popup.paged
                    text: popup.model.counterText
                    font.pixelSize: 13
                    color: Theme.textSecondaryColor
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Rectangle {
                        width: 30
                        height: 30
                        radius: Theme.remapRadius(9)
                        color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g,
                                       Theme.accentColor.b, 0.14)
                        KitIcon {
                            anchors.centerIn: parent
                            icon: "campaign_rounded"
                            size: 17
                            color: (Theme.revision, Styling.accentInk(Theme.accentColor,
                                                                      Theme.drawsDark))
                        }
                    }
                    Text {
                        objectName: "noticePopupTitle"
                        anchors.verticalCenter: parent.verticalCenter
                        text: popup.model.titleText
                        font.pixelSize: 18
                        font.bold: true
                        color: Theme.textPrimaryColor
                    }
                }
                RoundButton {
                    objectName: "noticePopupClose"
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 34
                    height: 34
                    flat: true
                    ToolTip.visible: hovered
                    ToolTip.text: popup.model.closeText
                    onClicked: popup.model.dismiss()
                    background: IconButtonWash {}
                    contentItem: KitIcon {
                        icon: "close_rounded"
                        size: 18
                        color: Theme.textSecondaryColor
                    }
                }
            }

            Flickable {
                id: outer
                objectName: "noticePopupScroll"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.preferredHeight: column.implicitHeight
                contentWidth: width
                contentHeight: column.implicitHeight
                interactive: contentHeight > height + 0.5
                clip: true
                boundsBehavior: Flickable.StopAtBounds

                ColumnLayout {
                    id: column
                    width: outer.width
                    spacing: 0

                    // ---- one notice ----
                    Flickable {
                        id: single
                        objectName: "noticePopupSingle"
                        visible: !popup.paged
                        Layout.fillWidth: true
                        Layout.leftMargin: 20
                        Layout.rightMargin: 20
                        Layout.preferredHeight: popup.compact
                            ? popup.layout.noticeAreaHeight
                            : Math.min(singlePage.implicitHeight, popup.areaRoom)
                        contentHeight: singlePage.implicitHeight
                        clip: true
                        ScrollBar.vertical: KitScrollBar {}
                        NoticePage {
                            id: singlePage
                            width: single.width
                            page: popup.model.count > 0 ? popup.model.pages[0] : ({})
                        }
                    }

                    // ---- two or more ----
                    SwipeView {
                        id: swipe
                        objectName: "noticePopupPages"
                        visible: popup.paged
                        Layout.fillWidth: true
                        Layout.preferredHeight: popup.compact ? popup.layout.noticeAreaHeight - 44
                                                              : Math.min(280, popup.areaRoom)
                        clip: true
                        currentIndex: popup.model.currentIndex
                        onCurrentIndexChanged: popup.model.currentIndex = swipe.currentIndex
                        Repeater {
                            model: popup.paged ? popup.model.pages : []
                            Flickable {
                                id: pageScroll
                                required property var modelData
                                contentHeight: pageColumn.implicitHeight
                                clip: true
                                ScrollBar.vertical: KitScrollBar {}
                                NoticePage {
                                    id: pageColumn
                                    x: 20
                                    width: pageScroll.width - 40
                                    page: pageScroll.modelData
                                }
                            }
                        }
                    }
                    Connections {
                        target: popup.model
                        function onPageChanged() {
                            if (swipe.currentIndex !== popup.model.currentIndex)
                                swipe.setCurrentIndex(popup.model.currentIndex);
                        }
                    }

                    RowLayout {
                        id: pager
                        objectName: "noticePopupPager"
                        visible: popup.paged
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        spacing: 8
                        ToolButton {
                            objectName: "noticePopupPrevious"
                            enabled: popup.model.hasPrevious
                            ToolTip.visible: hovered
                            ToolTip.text: popup.model.previousText
                            onClicked: popup.model.previous()
                            background: IconButtonWash {}
                            contentItem: KitIcon {
                                icon: "chevron_left_rounded"
                                size: 20
                                color: Theme.textPrimaryColor
                                opacity: parent.enabled ? 1 : 0.35
                            }
                        }
                        Repeater {
                            model: popup.paged ? popup.model.count : 0
                            Rectangle {
                                required property int index
                                width: index === popup.model.currentIndex ? 24 : 8
                                height: 8
                                radius: 4
                                color: index === popup.model.currentIndex
                                       ? Theme.accentColor
                                       : Qt.rgba(Theme.textSecondaryColor.r, Theme.textSecondaryColor.g,
                                                 Theme.textSecondaryColor.b, 0.35)
                                Behavior on width {
                                    NumberAnimation { duration: 300; easing.type: Easing.InOutQuad }
                                }
                            }
                        }
                        ToolButton {
                            objectName: "noticePopupNext"
                            enabled: popup.model.hasNext
                            ToolTip.visible: hovered
                            ToolTip.text: popup.model.nextText
                            onClicked: popup.model.next()
                            background: IconButtonWash {}
                            contentItem: KitIcon {
                                icon: "chevron_right_rounded"
                                size: 20
                                color: Theme.textPrimaryColor
                                opacity: parent.enabled ? 1 : 0.35
                            }
                        }
                    }
                    // ---- footer: under the notice area, scrolled with it in a low window ----
                    ColumnLayout {
                        id: footer
                        objectName: "noticePopupFooter"
                        visible: popup.model.showActions
                        Layout.fillWidth: true
                        Layout.leftMargin: 16
                        Layout.rightMargin: 16
                        Layout.topMargin: 8
                        Layout.bottomMargin: 16
                        spacing: 2
                        KitCheckBox {
                            id: noticeDontShowAgainBox
                            objectName: "noticeDontShowAgain"
                            Layout.fillWidth: true
                            text: popup.model.dontShowAgainText
                            checked: popup.model.dontShowAgain
                            onToggled: popup.model.dontShowAgain = checked
                        }
                        KitCheckBox {
                            id: noticeSuppressTodayBox
                            objectName: "noticeSuppressToday"
                            Layout.fillWidth: true
                            text: popup.model.suppressTodayText
                            checked: popup.model.suppressToday
                            onToggled: popup.model.suppressToday = checked
                        }
                        Button {
                            objectName: "noticeUnderstand"
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            Layout.preferredHeight: 46
                            text: popup.model.understandText
                            font.pixelSize: 15
                            font.weight: Font.DemiBold
                            onClicked: popup.model.acknowledge()
                            background: Rectangle {
                                radius: Theme.remapRadius(12)
                                color: Theme.accentColor
                                opacity: parent.down ? 0.85 : 1
                            }
                            contentItem: Text {
                                text: parent.text
                                font: parent.font
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                color: Theme.onAccentColor
                            }
                        }
                    }
                }
            }

            Item {
                visible: !popup.model.showActions
                Layout.preferredHeight: 16
            }
        }
    }
}
