import QtQuick
import Vusk.UiKit

// The "Bypass domain" row; it opens the list editor as its sub-page.
SettingsRow {
    id: tile
    objectName: "bypassDomainTile"

    // BypassDomainTile
    required property QtObject model

    kind: tile.model.kind
    title: tile.model.title
    subtitle: tile.model.subtitle
    subPage: Component {
        BypassDomainPage {
            page: tile.model.openEditor()
        }
    }
}
