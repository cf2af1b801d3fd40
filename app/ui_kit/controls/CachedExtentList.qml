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

    onContentYChanged: {
        if (moving || flicking || dragging)
            extentModel.scrolled(contentY, maxOffset())
    }
    onMovementEnded: extentModel.scrolled(contentY, maxOffset())

    Component.onCompleted: {
        const offset = extentModel.reopenOffset;
        if (offset < 0)
            positionViewAtEnd();
        else
            contentY = Math.min(offset, maxOffset());
    }
}
