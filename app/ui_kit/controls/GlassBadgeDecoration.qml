import QtQuick

// The translucent badge look: white at 7 % with a 1-wide border, white at 10 % unless a
// border colour is given. Laid behind a badge's content (anchors.fill its parent).
Rectangle {
    property color borderColor: Qt.rgba(1, 1, 1, 0.1)

    radius: 20
    color: Qt.rgba(1, 1, 1, 0.07)
    border.width: 1
    border.color: borderColor
}
