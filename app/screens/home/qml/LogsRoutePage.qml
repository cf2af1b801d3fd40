import QtQuick
import Vusk.UiKit

// The page behind the "/logs" route: the adaptive page titled "Logs" whose body is the logs
// view the caller hands in (`logsView`; none: an empty body until it is given).
AdaptivePage {
    id: page
    objectName: "logsRoutePage"

    // LogsRoutePageModel.
    required property QtObject model
    property Component logsView: null

    scaffold: page.model.scaffold
    body: page.logsView ? page.logsView : emptyBody

    Component {
        id: emptyBody
        Item {
            objectName: "logsRouteEmpty"
        }
    }
}
