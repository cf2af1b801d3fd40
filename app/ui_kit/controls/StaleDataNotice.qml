import QtQuick
import Vusk.UiKit

// Wraps a list whose last refresh failed: a tappable line on top says older data is shown and
// offers a retry; the wrapped content takes the rest of the height. Not stale → the content
// alone, unchanged.
Item {
    id: notice

    property bool isStale: false
    // Raised on a tap of the line (`onRetry:` in the wrapping page); without a handler the
    // tap does nothing.
    signal retry()
    // Empty → the stock "showing previous data" text.
    property string message
    // The wrapped content: re-parented into the space under the line.
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: (notice.isStale ? line.height : 0) + holder.childrenRect.height

    Item {
        id: line
        objectName: "staleDataNotice"
        visible: notice.isStale
        width: notice.width
        height: notice.isStale ? row.implicitHeight + 12 : 0

        Row {
            id: row
            x: 16
            y: 6
            width: line.width - 32
            spacing: 6

            KitIcon {
                objectName: "staleDataIcon"
                anchors.verticalCenter: parent.verticalCenter
                icon: "cloud_off"
                size: 15
                color: (Theme.revision, Theme.textSecondaryColor)
            }
            Text {
                id: messageText
                objectName: "staleDataMessage"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, row.width - 15 - retryText.implicitWidth - 2 * row.spacing)
                text: notice.message.length > 0 ? notice.message : SmallTiles.staleDataText()
                color: (Theme.revision, Theme.textSecondaryColor)
                font.pixelSize: 13
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                id: retryText
                objectName: "staleDataRetry"
                anchors.verticalCenter: parent.verticalCenter
                text: SmallTiles.retryText()
                color: (Theme.revision, Theme.accentColor)
                font.pixelSize: 13
                font.weight: 600
            }
        }
        TapHandler {
            onTapped: notice.retry()
        }
    }

    Item {
        id: holder
        objectName: "staleDataChild"
        anchors.top: line.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
    }
}
