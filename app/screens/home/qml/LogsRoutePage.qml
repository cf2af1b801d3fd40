import QtQuick
import Vusk.UiKit

// The page behind the "/logs" route: the adaptive page titled "Logs" whose body is the logs
// view the caller hands in (`logsView`; none: an empty body until it is given). The page's
// scaffold is its own: the bar controls the logs view adds to it go with this view.
AdaptivePage {
    id: page
    objectName: "logsRoutePage"

    // LogsRoutePageModel.
    required property QtObject model
    property Component logsView: null

    scaffold: PageScaffoldState {
        title: page.model.title
    }
    body: page.logsView ? page.logsView : emptyBody

    Component {
        id: emptyBody
        Item {
            objectName: "logsRouteEmpty"
        }
    }
}
