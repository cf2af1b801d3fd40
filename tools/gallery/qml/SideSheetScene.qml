import QtQuick
import Vusk.UiKit

// A side sheet opened over a page from its right edge: its bar with the close control and a
// short list as its body.
Item {
    id: scene

    required property var texts

    Text {
        x: 24
        y: 24
        width: parent.width - 48
        text: scene.texts.page
        font.pixelSize: 22
        font.weight: Font.DemiBold
        color: Theme.textPrimaryColor
        elide: Text.ElideRight
    }
    SideSheet {
        id: sheet
        label: scene.texts.sheet
        content: SheetPageView {
            implicitWidth: 360
            type: "sideSheet"
            title: scene.texts.sheet
            body: Component {
                Column {
                    Repeater {
                        model: scene.texts.rows
                        SettingsRow {
                            required property string modelData
                            width: parent.width
                            kind: "plain"
                            title: modelData
                        }
                    }
                }
            }
        }
    }
    function openSheet() { sheet.open(); }
}
