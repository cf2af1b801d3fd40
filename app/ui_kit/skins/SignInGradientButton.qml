import QtQuick
import Vusk.UiKit

// A sign-in layout's gradient button drawn from the parts' button spec: its label, its busy
// ring and its action (none: disabled).
GradientActionButton {
    required property QtObject spec
    objectName: "signInGradientButton"
    label: spec ? spec.label : ""
    isLoading: spec ? spec.busy : false
    action: spec ? spec.action : null
}
