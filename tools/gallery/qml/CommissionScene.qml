import QtQuick
import Vusk.UiKit

// The commission records section filling a page, as the invite page lays it out.
Item {
    id: scene

    required property QtObject records

    CommissionRecordsSection {
        anchors.fill: parent
        model: scene.records
    }
}
