import QtQuick
import Vusk.UiKit

// The custom rules page as the custom-rules tile opens it (a side sheet on the desktop layout,
// a bottom sheet on the mobile one): in the kit's page scaffold under the page's title, which
// takes the page's edit and delete actions and its selection count.
AdaptivePage {
    id: sheet
    objectName: "overrideRulesSheet"

    // OverrideRulesPageModel
    required property QtObject page

    scaffold: PageScaffoldState { title: sheet.page.title }
    backgroundColor: Theme.pageBackgroundColor
    body: Component {
        OverrideRulesPage { page: sheet.page }
    }
}
