import QtQml

// The pieces the home page hands to the home shell that lays the dashboard out. Every slot is
// a component the shell instantiates where its layout puts it; an empty slot is left out.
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
}
