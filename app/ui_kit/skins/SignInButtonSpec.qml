import QtQml

// What a skin's own sign-in button is given: its label ("Login", or "Loading configuration..."
// while the panel configuration loads), whether a sign-in is running, and the press action (a
// function; null while loading or busy).
QtObject {
    property string label
    property bool busy: false
    property var action: null
}
