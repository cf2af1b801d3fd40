import QtQuick
import QtQuick.Controls

// The kit's modal popup, under every sheet and panel that lies over a page: it takes the
// keyboard focus as it opens, so that Escape closes it as a tap beside it does (a popup
// without the focus never hears the key), and gives the focus back as it closes.
Popup {
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
}
