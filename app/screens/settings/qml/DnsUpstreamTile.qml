import QtQuick
import Vusk.UiKit

// The "Overseas DNS" row: the chosen mode with what it does; a tap opens the choice.
SettingsRow {
    id: tile
    objectName: "dnsUpstreamTile"

    // DnsUpstreamTile
    required property QtObject model

    kind: tile.model.kind
    title: tile.model.title
    subtitle: tile.model.subtitle
    onTapped: tile.model.tap()
}
