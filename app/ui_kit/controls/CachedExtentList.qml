import QtQuick

// A list whose rows take their heights from the app-wide row-height cache and whose scroll
// position is remembered: it reopens where it was, or at its end when it was left there. The
// delegate sizes itself from `extentModel.extent(index)` (-1: measure yourself).
ListView {
    id: list

    // CachedExtentModel
    required property QtObject extentModel

    clip: true
    boundsBehavior: Flickable.StopAtBounds

    function maxOffset() {
        return Math.max(originY, originY + contentHeight - height);
    }
    // The offset is remembered from the list's top, a header included.
    function rememberOffset() {
        extentModel.scrolled(contentY - originY, maxOffset() - originY)
    }

    onContentYChanged: {
        if (moving || flicking || dragging)
            rememberOffset()
    }
    onMovementEnded: rememberOffset()

    Component.onCompleted: {
        const offset = extentModel.reopenOffset;
        if (offset < 0)
            positionViewAtEnd();
        else
            contentY = originY + Math.min(offset, maxOffset() - originY);
    }
}
