import QtQuick

// Lets a text field's placeholder shrink its font, down to `minimumPixelSize`, to fit the field
// instead of cutting the hint off; only a hint too long even then is elided.
QtObject {
    id: fit

    // The TextField whose placeholder shrinks.
    property Item field: null
    property int minimumPixelSize: 10

    function apply() {
        if (!fit.field)
            return;
        const items = fit.field.children;
        for (let i = 0; i < items.length; ++i) {
            if (/PlaceholderText/.test(String(items[i]))) {
                items[i].fontSizeMode = Text.HorizontalFit;
                items[i].minimumPixelSize = fit.minimumPixelSize;
            }
        }
    }

    onFieldChanged: apply()
    Component.onCompleted: apply()
}
