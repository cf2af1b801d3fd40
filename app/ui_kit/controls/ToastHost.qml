import QtQuick

// The toast layer above every page: one slot 64 px below the top of the content area (which
// begins `contentTop` below the window's top), the window's width less 16 px a side. Each toast
// the host shows gets a card of its own, keyed by its serial; the previous card switches out
// while the new one switches in.
Item {
    id: root

    // ToastHostState
    required property QtObject host
    property real contentTop: 0
    property real topSafeInset: 0

    // The card of the current toast, if any.
    property Item shownCard: null

    function refresh() {
        if (shownCard && host.hasToast && shownCard.serial === host.serial) return;
        if (shownCard) {
            shownCard.leave();
            shownCard = null;
        }
        if (!host.hasToast) return;
        shownCard = cardComponent.createObject(slot, {
            host: root.host,
            serial: root.host.serial,
            text: root.host.text,
            iconName: root.host.iconName,
            iconGlyph: root.host.iconGlyph,
            iconColor: root.host.iconColor
        });
    }

    Component {
        id: cardComponent
        ToastCard {}
    }

    Item {
        id: slot
        objectName: "toastSlot"
        x: 16
        y: root.contentTop + root.topSafeInset + 64
        width: Math.max(0, root.width - 32)
        height: 0
    }

    Connections {
        target: root.host
        function onToastChanged() { root.refresh(); }
    }
    Component.onCompleted: refresh()
}
