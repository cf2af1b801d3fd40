import QtQuick
import Vusk.UiKit

// The sign-in page as the active skin lays it out (`buildSkinSignInPage`): one of the seven
// layouts, given the page's prepared parts. `systemStyle` is the app bar's system overlay style
// the layout asks for ("lightContent" over a dark page, "darkContent" over a light one).
Item {
    id: root
    objectName: "skinSignInPage"

    // SignInPageParts.
    required property QtObject parts
    readonly property var look: (Theme.revision, SignInLooks.look(Theme.dark))
    readonly property string layout: look.layout
    readonly property string systemStyle: look.statusBar
    readonly property Item page: layoutLoader.item

    readonly property var files: ({
        aurora: "SignInAuroraPage.qml",
        brand: "SignInBrandPage.qml",
        classic: "SignInClassicPage.qml",
        ios: "SignInIosPage.qml",
        orb: "SignInOrbPage.qml",
        plain: "SignInPlainPage.qml",
        shield: "SignInShieldPage.qml"
    })

    Loader {
        id: layoutLoader
        anchors.fill: parent
        Component.onCompleted: setSource(root.files[root.layout], { parts: root.parts })
    }
}
