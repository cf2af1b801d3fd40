import QtQuick

// The DNS-tools view over a model of its own, made from `views` (DnsToolsViews) as the host is
// made and gone with it: what a place that shows the view anew on each opening (the home
// header's TUN panel) puts there.
Item {
    id: host
    objectName: "dnsToolsHost"

    required property QtObject views
    readonly property QtObject toolsModel: host.views.newView(host)

    implicitHeight: body.implicitHeight

    // The panel's room is short: a result goes under the rows, which stay where they are.
    DnsToolsView {
        id: body
        width: host.width
        model: host.toolsModel
        resultLast: true
    }
}
