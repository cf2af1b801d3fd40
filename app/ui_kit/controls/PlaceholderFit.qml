import QtQuick

// Lets a text field's placeholder shrink its font, down to `minimumPixelSize`, to fit the field
// instead of cutting the hint off; only a hint too long even then is elided. A field that may grow
// (`secondLine`) gives a hint that would shrink to about the least size a second line at the
// field's own size instead.
QtObject {
    id: fit

    // The TextField whose placeholder shrinks.
    property Item field: null
    property int minimumPixelSize: 10
    property bool secondLine: false

    // The field's placeholder, once found.
    property Item placeholder: null
    // The hint would not fit one line above the least size (shrunk to the least size itself,
    // the fitting may round it just under). A hint narrower than four letters of its size is
    // not laid out yet: the layouts pass it through a width of nothing and of the icon beside
    // it before its own, and a hint that took a second line there and gave it back within one
    // pass would leave the field at the height of the first.
    readonly property bool wraps: fit.secondLine && fit.placeholder !== null
                                  && fit.field.font.pixelSize > 0
                                  && fit.placeholder.width >= 4 * fit.field.font.pixelSize
                                  && fit.natural.advanceWidth * (fit.minimumPixelSize + 1)
                                     / fit.field.font.pixelSize > fit.placeholder.width
    readonly property TextMetrics natural: TextMetrics {
        font: fit.field ? fit.field.font : Qt.font({})
        text: fit.field ? fit.field.placeholderText : ""
    }

    function apply() {
        fit.placeholder = null;
        if (!fit.field)
            return;
        const items = fit.field.children;
        for (let i = 0; i < items.length; ++i) {
            if (/PlaceholderText/.test(String(items[i]))) {
                fit.placeholder = items[i];
                items[i].fontSizeMode = Qt.binding(() => fit.wraps ? Text.FixedSize
                                                                   : Text.HorizontalFit);
                items[i].minimumPixelSize = fit.minimumPixelSize;
                items[i].wrapMode = Qt.binding(() => fit.wraps ? Text.Wrap : Text.NoWrap);
                items[i].maximumLineCount = 2;
            }
        }
    }

    onFieldChanged: apply()
    Component.onCompleted: apply()
}
