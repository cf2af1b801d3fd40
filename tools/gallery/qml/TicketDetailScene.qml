import QtQuick
import Vusk.Screens.Support

// A ticket's conversation as the tickets list shows it above itself, once the shot's
// preparation has opened it.
Item {
    id: scene
    // The shot's holder of the conversation.
    required property QtObject model
    property QtObject conversation: null

    Loader {
        anchors.fill: parent
        active: scene.conversation !== null
        sourceComponent: TicketDetailPage {
            model: scene.conversation
            backShown: true
        }
    }
}
