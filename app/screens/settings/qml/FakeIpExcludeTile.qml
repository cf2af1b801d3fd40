import QtQuick
import Vusk.UiKit

// The "fake-ip exclusions" row: whether the list matters for the running subscription, or how
// many entries it holds; it opens the list editor as its sub-page.
SettingsRow {
    id: tile
    objectName: "fakeIpExcludeTile"

    // FakeIpExcludeTile
    required property QtObject model

    kind: tile.model.kind
    title: tile.model.title
    subtitle: tile.model.subtitle
    subPage: Component {
        FakeIpExcludePage {
            page: tile.model.openEditor()
        }
    }
}
