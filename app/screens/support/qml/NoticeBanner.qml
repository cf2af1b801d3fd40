import QtQuick
import QtQuick.Controls
import Vusk.UiKit
import Vusk.Screens.Support

// The home page's notice strip (40 px): a campaign icon, the current title sliding in from below
// and, with exactly one notice, a close button. No notice: it takes no room. All state and
// timing live in the view-model.
Item {
    id: banner
    objectName: "noticeBanner"

    // A NoticeBannerModel; by default one over the installed notices.
    property QtObject model: NoticeBannerModel {}

    implicitHeight: banner.model.hasNotices ? 40 : 0
    implicitWidth: 320
    visible: banner.model.hasNotices

    // The first refresh waits for the first frame.
    Component.onCompleted: Qt.callLater(() => { if (banner.model) banner.model.shown = true; })
    Component.onDestruction: if (banner.model) banner.model.shown = false

    Rectangle {
        anchors.fill: parent
        radius: Theme.remapRadius(12)
        color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b,
                       Theme.drawsDark ? 0.16 : 0.10)
        border.width: 1
        border.color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.22)
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: banner.model.showClose ? 4 : 12
        spacing: 8

        KitIcon {
            objectName: "noticeBannerIcon"
            anchors.verticalCenter: parent.verticalCenter
            icon: "campaign_rounded"
            size: 18
            color: Theme.accentColor
        }

        Item {
            id: titleBox
            objectName: "noticeBannerTitleBox"
            width: parent.width - 26 - (closeButton.visible ? closeButton.width + 8 : 0)
            height: parent.height
            clip: true

            Text {
                objectName: "noticeBannerTitle"
                width: titleBox.width
                height: titleBox.height
                y: banner.model.slideOffset * titleBox.height
                verticalAlignment: Text.AlignVCenter
                text: banner.model.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: Font.Medium
                lineHeight: 1.15
                color: Theme.textPrimaryColor
            }

            MouseArea {
                objectName: "noticeBannerTap"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: banner.model.tap()
            }
        }

        ToolButton {
            id: closeButton
            objectName: "noticeBannerClose"
            anchors.verticalCenter: parent.verticalCenter
            visible: banner.model.showClose
            width: 32
            height: 32
            ToolTip.visible: hovered
            ToolTip.text: banner.model.closeText
            onClicked: banner.model.close()
            contentItem: KitIcon {
                icon: "close_rounded"
                size: 16
                color: Theme.textSecondaryColor
            }
        }
    }
}
