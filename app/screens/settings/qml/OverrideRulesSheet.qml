import QtQuick
import Vusk.UiKit

// The custom rules page as the custom-rules tile opens it: in the kit's page scaffold under the
// page's title, which takes the page's edit and delete actions and its selection count. Pushed
// above the routes it is made with `model` and shows a back button that asks its host to close.
AdaptivePage {
    id: sheet
    objectName: "overrideRulesSheet"

    // OverrideRulesPageModel, as `page` or as a pushed page's `model`.
    property QtObject model: null
    property QtObject page: model
    property bool backShown: false
    signal backRequested()

    scaffold: PageScaffoldState { title: sheet.page ? sheet.page.title : "" }
    // Where the skin's backdrop lies behind pages, the page lets it show.
    backgroundColor: (Theme.revision, Theme.pageColor(Theme.pageBackgroundColor))
    onCloseRequested: sheet.backRequested()
    leading: Component {
        AppBarIconButton {
            objectName: "overrideRulesBack"
            visible: sheet.backShown
            icon: "arrow_back"
            onClicked: sheet.backRequested()
        }
    }
    body: Component {
        OverrideRulesPage { page: sheet.page }
    }
}
