import QtQuick
import Vusk.UiKit

// One notice's body: sanitised HTML or markdown, in the kit's content views.
Item {
    id: body

    // A page of NoticePopupModel.pages: "html" and "body".
    required property var page

    implicitHeight: loader.item ? loader.item.implicitHeight : 0

    Loader {
        id: loader
        width: body.width
        sourceComponent: body.page.html ? htmlView : markdownView
    }
    Component {
        id: htmlView
        HtmlContentView {
            objectName: "noticeHtmlBody"
            width: body.width
            html: body.page.body
        }
    }
    Component {
        id: markdownView
        MarkdownContentView {
            objectName: "noticeMarkdownBody"
            width: body.width
            markdown: body.page.body
        }
    }
}
