import QtQuick
import Vusk.UiKit

// The node line card on top of the proxies page: the kit's route selector row in the brand
// colour made to read on the card with its 10 % tint. Left out while no lines are offered.
RouteSelectorRow {
    id: card
    objectName: "nodeLineCard"

    // NodeLineEntryModel
    required property QtObject model

    readonly property color surface: (Theme.revision, Theme.cardColor)

    radius: (Theme.revision, Theme.remapRadius(12))
    hasLines: card.model.shown
    chosenLine: card.model.choiceName
    accentColor: (Theme.revision, card.model.accentOn(card.surface, Theme.drawsDark, 0.1))
    fillColor: card.model.tintOver(card.accentColor, card.surface, 0.1)
    onTapped: card.model.open()
}
