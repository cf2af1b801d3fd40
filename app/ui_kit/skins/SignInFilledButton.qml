import QtQuick
import Vusk.UiKit

// A sign-in layout's filled button (ios 50 high, plain 48) drawn from the parts' button spec, in
// the palette's accent with its on-accent label and medium radius.
FilledActionButton {
    required property QtObject spec
    objectName: "signInFilledButton"
    label: spec ? spec.label : ""
    isLoading: spec ? spec.busy : false
    action: spec ? spec.action : null
}
