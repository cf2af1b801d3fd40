import QtQuick
import Vusk.UiKit

// The list without tickets: the support icon, the title and the hint to the + button.
Column {
    id: view
    property string title
    property string hint
    spacing: 0
    width: Math.min(parent ? parent.width - 48 : 320, 420)

    KitIcon {
        anchors.horizontalCenter: parent.horizontalCenter
        icon: "support_agent"
        size: 64
        color: (Theme.revision, Theme.textSecondaryColor)
    }
    Item { width: 1; height: 16 }
    Text {
        objectName: "emptyTicketsTitle"
        width: view.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.title
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: (Theme.revision, Theme.textPrimaryColor)
    }
    Item { width: 1; height: 6 }
    Text {
        objectName: "emptyTicketsHint"
        width: view.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: view.hint
        font.pixelSize: 13
        color: (Theme.revision, Theme.textSecondaryColor)
    }
}
