import QtQml

// The status snapshot a shell's status look reads, from the page's status binding; without
// one, the disconnected look with no session and no rates.
QtObject {
    property QtObject source: null

    readonly property bool isConnected: source ? source.isConnected : false
    readonly property bool isDirect: source ? source.isDirect : false
    readonly property string statusText: source ? source.statusText : ""
    readonly property string sessionTime: source ? source.sessionTime : ""
    readonly property string uploadSpeed: source ? source.uploadSpeed : "0 B/s"
    readonly property string downloadSpeed: source ? source.downloadSpeed : "0 B/s"
}
