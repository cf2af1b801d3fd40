import QtQuick

// The sign-in page's title and subtitle with the gap between them, in the layout's sizes,
// weights and colours.
Column {
    id: heading

    required property QtObject parts
    property real titleSize: 26
    property int titleWeight: Font.Bold
    property real titleSpacing: 0
    property real titleLineHeight: 1
    property real subtitleSize: 13
    property real subtitleLineHeight: 1
    property real gap: 8
    property color titleColor
    property color subtitleColor
    property int alignment: Text.AlignHCenter

    // In a window this low (the smallest is 400) the heading gives way, after the logo, so that
    // the form and its login control come first.
    visible: !(Window.height > 0 && Window.height < 480)

    Text {
        objectName: "signInTitle"
        width: heading.width
        text: heading.parts.title
        font.pixelSize: heading.titleSize
        font.weight: heading.titleWeight
        font.letterSpacing: heading.titleSpacing
        lineHeight: heading.titleLineHeight
        color: heading.titleColor
        horizontalAlignment: heading.alignment
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: heading.gap }
    Text {
        objectName: "signInSubtitle"
        width: heading.width
        text: heading.parts.subtitle
        font.pixelSize: heading.subtitleSize
        lineHeight: heading.subtitleLineHeight
        color: heading.subtitleColor
        horizontalAlignment: heading.alignment
        wrapMode: Text.Wrap
    }
}
