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

    // Pushes `page` (a Component) with its initial properties (and `operation`, the stack's
    // transition by default), wrapped when the theme says so.
    function pushPage(page, properties, operation) {
        if (!root.wrapsPages)
            return root.push(page, properties ?? {}, operation ?? StackView.PushTransition);
        return root.push(wrapper, { page: page, pageProperties: properties ?? {} },
                         operation ?? StackView.PushTransition);
    }

    // Pushes an item already made (with `operation`), wrapped when the theme says so; the entry
    // on the stack is the wrapper, whose `pageItem` is the item.
    function pushItem(item, operation) {
        if (!root.wrapsPages)
            return root.push(item, {}, operation);
        const frame = itemWrapper.createObject(root, { pageItem: item });
        item.parent = frame;
        item.anchors.fill = frame;
        return root.push(frame, {}, operation);
    }

    // The page an entry of the stack shows: the entry itself, or the page inside its wrapper.
    function pageOf(entry) {
        return entry && entry.isPageWrapper === true ? entry.pageItem : entry;
    }

    Component {
        id: itemWrapper
        ShieldPageWrapper {
            readonly property bool isPageWrapper: true
            property Item pageItem
        }
    }

    Component {
        id: wrapper
        ShieldPageWrapper {
            id: frame
            readonly property bool isPageWrapper: true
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
