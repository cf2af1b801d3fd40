import QtQuick
import Vusk.UiKit
import Vusk.Screens.Support

// One notice page: its title (bold, left out when empty), its date line (small, half opacity,
// when the notice has a time) and its body.
Column {
    id: page

    // A page of NoticePopupModel.pages.
    required property var page

    spacing: 0

    Text {
        objectName: "noticePageTitle"
        visible: (page.page.title || "").length > 0
        width: page.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: page.page.title || ""
        font.pixelSize: 16
        font.weight: 700
        color: Theme.textPrimaryColor
    }
    Item { width: 1; height: 6; visible: (page.page.title || "").length > 0 }
    Text {
        objectName: "noticePageDate"
        visible: (page.page.date || "").length > 0
        text: page.page.date || ""
        font.pixelSize: 12
        // Faint, yet still read on the dark skins' cards.
        opacity: 0.65
        color: Theme.textPrimaryColor
    }
    Item { width: 1; height: 12; visible: (page.page.date || "").length > 0 }
    NoticeBody {
        objectName: "noticePageBody"
        width: page.width
        page: page.page
    }
}
