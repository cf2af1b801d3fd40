import QtQuick
import Vusk.UiKit

// The entrance of a screen's content, driven by the screen's own animation value (0..1):
// opacity eases in, the scale grows from 0.7 to 1.0 through the cubic (0, 0, 0.2, 1) about the
// centre.
Item {
    id: entrance

    property real animationValue: 1
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        objectName: "entranceHolder"
        anchors.fill: parent
        opacity: Controls.entranceOpacity(entrance.animationValue)
        scale: Controls.entranceScale(entrance.animationValue)
        transformOrigin: Item.Center
    }
}
