import QtQuick
import Vusk.UiKit
import Vusk.Screens.Home

// The ios skin's home shell: the ios palette handed to the grouped home body, which lays the
// page out itself.
Item {
    id: shell
    objectName: "iosHomeShell"

    required property QtObject slots

    readonly property var tokens: (Theme.revision, HomeShells.palette("ios", Theme.drawsDark))

    IosHomeBody {
        anchors.fill: parent
        slots: shell.slots
        tokens: shell.tokens
    }
}
