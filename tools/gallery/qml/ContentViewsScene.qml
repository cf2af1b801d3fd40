import QtQuick
import Vusk.UiKit

// The kit's two content views as a notice page lays them out: a panel HTML text and a panel
// markdown text, each on a card.
Rectangle {
    id: scene

    required property var texts

    color: Theme.pageBackgroundColor

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        contentHeight: column.height
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 16
            Repeater {
                model: [{ html: true, text: scene.texts.html }, { html: false, text: scene.texts.markdown }]
                Rectangle {
                    id: card
                    required property var modelData
                    width: column.width
                    height: body.height + 32
                    radius: Theme.remapRadius(14)
                    color: Theme.cardColor
                    border.width: 1
                    border.color: Theme.borderColor
                    Loader {
                        id: body
                        x: 16
                        y: 16
                        width: card.width - 32
                        sourceComponent: card.modelData.html ? htmlView : markdownView
                        Component {
                            id: htmlView
                            HtmlContentView { objectName: "sceneHtml"; width: body.width; html: card.modelData.text }
                        }
                        Component {
                            id: markdownView
                            MarkdownContentView { objectName: "sceneMarkdown"; width: body.width; markdown: card.modelData.text }
                        }
                    }
                }
            }
        }
    }
}
