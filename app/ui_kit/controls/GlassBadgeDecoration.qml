import QtQuick
import Vusk.UiKit

// The translucent badge look: white at 7 % with a 1-wide border, white at 10 % unless a
// border colour is given. Laid behind a badge's content (anchors.fill its parent); whole when
// drawn scaled (see RoundedPlate).
RoundedPlate {
    radius: 20
    color: Qt.rgba(1, 1, 1, 0.07)
    borderWidth: 1
    borderColor: Qt.rgba(1, 1, 1, 0.1)
}
