import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// The user centre's sheets: a card near the bottom of the window (centred on a wide one) with
// the bold title, a close button at the far end and the sheet's content below, scrolling when
// the window is too short for it; the sheet's action row (its footer) stays in sight below it.
Rectangle {
    id: frame

    property string title
    property real bottomInset: 0
    default property alias content: body.data
    property alias footer: footerSlot.data
    signal closeRequested()

    readonly property bool darkTheme: (Theme.revision, Theme.drawsDark)
    // In a low window (the smallest is 400) the header and the gaps around the action row draw
    // tighter, so that the sheet's content takes the room first.
    readonly property bool low: frame.height > 0 && frame.height < 480

    // Where the skin's backdrop lies behind pages, the frame lets it show around the card.
    color: (Theme.revision, Theme.pageColor(darkTheme ? Theme.pageBackgroundColor
                                                      : Theme.remapColor("#EEF1F6")))

    Rectangle {
        id: card
        readonly property real wanted: header.height + body.childrenRect.height + 24
                                       + footerSlot.anchors.bottomMargin
                                       + (footerSlot.height > 0
                                          ? footerSlot.height + scroller.anchors.bottomMargin : 0)
        width: Math.min(frame.width - 24, 520)
        height: Math.min(wanted, frame.height - 24 - frame.bottomInset)
        anchors.horizontalCenter: parent.horizontalCenter
        y: frame.width >= 700 ? Math.max(12, (frame.height - height) / 2)
                              : frame.height - height - 12 - frame.bottomInset
        radius: (Theme.revision, Theme.remapRadius(20))
        color: (Theme.revision, frame.darkTheme ? Theme.cardColor : "#FFFFFF")
        border.width: 1
        border.color: (Theme.revision, frame.darkTheme
                       ? Qt.rgba(Theme.borderColor.r, Theme.borderColor.g, Theme.borderColor.b, 0.3)
                       : Theme.remapColor("#E0E5EC"))

        Item {
            id: header
            width: card.width
            // A title too long for one line takes a second one rather than being cut.
            height: Math.max(frame.low ? 48 : 56, sheetTitle.implicitHeight + (frame.low ? 12 : 20))
            Text {
                id: sheetTitle
                objectName: "sheetTitle"
                x: 20
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - closeButton.width - 16
                text: frame.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 18
                font.bold: true
                color: (Theme.revision, Theme.textPrimaryColor)
            }
            AppBarIconButton {
                id: closeButton
                objectName: "sheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                onClicked: frame.closeRequested()
            }
        }

        Flickable {
            id: scroller
            anchors.top: header.bottom
            anchors.bottom: footerSlot.top
            anchors.bottomMargin: footerSlot.height > 0 ? (frame.low ? 12 : 16) : 0
            width: card.width
            clip: true
            contentWidth: width
            contentHeight: body.childrenRect.height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: KitScrollBar { visible: scroller.contentHeight > scroller.height }
            Item {
                id: body
                x: 20
                width: scroller.width - 40
            }
        }

        Item {
            id: footerSlot
            x: 20
            width: card.width - 40
            height: childrenRect.height
            anchors.bottom: parent.bottom
            anchors.bottomMargin: frame.low ? 16 : 24
        }
    }
}
