import QtQuick
import QtQuick.Layouts
import Vusk.UiKit

// The checks of one group, one row each in list order: a good or bad mark, the title, the
// detail line under it and the time at the end when one was measured. `results` is a list of
// {"label", "ok", "detail", "ms"}; an empty list gives an empty card.
CommonCard {
    id: card

    required property var results
    readonly property color muted: (Theme.revision, Theme.textSecondaryColor)
    // The marks' green and red, moved as far as they must to read as a graphic (3:1, a little
    // over for the blended edges) on the card.
    readonly property color goodMark: (Theme.revision, Theme.readableOn("#4CAF50", Theme.cardColor,
                                                                        3.2))
    readonly property color badMark: (Theme.revision, Theme.readableOn("#F44336", Theme.cardColor,
                                                                       3.2))

    implicitHeight: rows.implicitHeight

    ColumnLayout {
        id: rows
        width: card.width
        spacing: 0
        Repeater {
            objectName: "diagnosticsResultRows"
            model: card.results
            delegate: RowLayout {
                id: row
                required property var modelData
                required property int index
                objectName: "diagnosticsResultRow" + index
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 12
                KitIcon {
                    objectName: "diagnosticsResultMark"
                    Layout.alignment: Qt.AlignVCenter
                    icon: row.modelData.ok ? "check_circle_outline" : "error_outline"
                    size: 22
                    color: row.modelData.ok ? card.goodMark : card.badMark
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Text {
                        objectName: "diagnosticsResultTitle"
                        Layout.fillWidth: true
                        text: row.modelData.label
                        color: Theme.textPrimaryColor
                        font.pixelSize: 14
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "diagnosticsResultDetail"
                        Layout.fillWidth: true
                        text: row.modelData.detail
                        color: Theme.textPrimaryColor
                        font.pixelSize: 12
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    }
                }
                Text {
                    objectName: "diagnosticsResultTime"
                    Layout.alignment: Qt.AlignVCenter
                    visible: row.modelData.ms >= 1
                    text: row.modelData.ms >= 1 ? row.modelData.ms + "ms" : ""
                    color: card.muted
                    font.pixelSize: 12
                }
            }
        }
    }
}
