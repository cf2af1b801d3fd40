import QtQuick
import QtQuick.Controls
import Vusk.UiKit

// A page stack whose pages come in with the stack's own transitions; where the theme's transition
// for this platform carries the backdrop (the shield skin), each pushed page is first wrapped in
// it.
StackView {
    id: root

    property bool dark: Theme.dark
    readonly property bool wrapsPages: {
        Theme.revision;
        const transition = SkinThemes.theme(root.dark).pageTransition;
        return transition !== undefined && transition.backdrop === true;
    }

    // Pushes `page` (a Component) with its initial properties, wrapped when the theme says so.
    function pushPage(page, properties) {
        if (!root.wrapsPages)
            return root.push(page, properties ?? {});
        return root.push(wrapper, { page: page, pageProperties: properties ?? {} });
    }

    Component {
        id: wrapper
        ShieldPageWrapper {
            id: frame
            property Component page
            property var pageProperties: ({})
            readonly property alias pageItem: loader.item
            Loader {
                id: loader
                anchors.fill: parent
                sourceComponent: frame.page
                onLoaded: {
                    for (const key in frame.pageProperties)
                        loader.item[key] = frame.pageProperties[key];
                }
            }
        }
    }
}
