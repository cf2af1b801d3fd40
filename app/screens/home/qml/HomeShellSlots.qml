import QtQml

// The pieces the home page hands to the home shell that lays the dashboard out. Every slot is
// a component the shell instantiates where its layout puts it, or a view-model the shell's own
// looks bind to; an empty slot is left out.
QtObject {
    // Above the dashboard, in order: [{ "component": Component, "inset": bool }]; an inset item
    // keeps 10 on the left and right and 8 above.
    property var headerItems: []
    property Component myPlanCard: null
    // The connect button alone, and the status lines alone, for shells that place them apart.
    property Component connectButton: null
    property Component status: null
    // The connect section: the button with its first-connect hint, the status line and the
    // speed pill, centred in a column.
    property Component orbBlock: null
    // The mode and TUN controls, in order.
    property var controls: []

    // What a skin's own connect look binds to: the connect flow (isStarted, isTransitioning,
    // isDisabled, press()) and its first-connect hint; null: the shell leaves its button out.
    property QtObject connectFlow: null
    property QtObject firstConnectHint: null
    // The status snapshot (isConnected, isDirect, statusText, sessionTime, uploadSpeed,
    // downloadSpeed); null: the shells show the disconnected look.
    property QtObject statusSource: null
    property QtObject exitLine: null
    // The outbound-mode binding and the mode segments' TUN tap, and the TUN tile's model.
    property QtObject modeBinding: null
    property QtObject modeSegments: null
    property QtObject tunTile: null
    // The node selection card (given `tileLook` and `inset`), the fastest-node panel (given
    // `tall` and `topInset`), the quick actions, the current group's node list (given
    // `compact`) and the mode tile of the grouped lists.
    property Component nodeCard: null
    property Component fastestPanel: null
    property Component quickActions: null
    property Component nodeList: null
    property Component boardMode: null
    // Room the page's header bar takes over the top of a shell that paints its backdrop under
    // it (the shell keeps its content below).
    property real topInset: 0
    // Extra bottom room a floating bar over the page asks for.
    property real bottomInset: 0
    // The window's height (the classic shell's narrow gap follows it).
    property real windowHeight: 0
}
