import QtQuick
import Vusk.UiKit

// A plan's description: sanitised HTML in the kit's HTML view, else Markdown, 14 px with a
// line height of 1.5 and 4 px of padding left and right.
Item {
    id: view

    property string text
    property bool isHtml: false

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        x: 4
        width: view.width - 8
        sourceComponent: view.isHtml ? htmlView : markdownView
    }
    Component {
        id: htmlView
        HtmlContentView {
            objectName: "planDescriptionHtml"
            width: loader.width
            html: view.text
            font.pixelSize: 14
            color: (Theme.revision, Theme.textSecondaryColor)
        }
    }
    Component {
        id: markdownView
        MarkdownContentView {
            objectName: "planDescriptionMarkdown"
            width: loader.width
            markdown: view.text
            font.pixelSize: 14
            color: (Theme.revision, Theme.textSecondaryColor)
        }
    }
}
