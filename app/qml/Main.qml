import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 900
    height: 680
    visible: true
    title: "Vusk"
    color: "#10151c"

    Text {
        anchors.centerIn: parent
        text: "Vusk"
        color: "#29c9f2"
        font.pixelSize: 32
    }
}
