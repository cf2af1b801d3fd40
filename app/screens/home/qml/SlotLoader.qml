import QtQuick

// Loads one of the home slots' components and hands it the settings the shell gives that piece
// (`tileLook`, `inset`, `tall`, `compact` ...), each only when the piece has that property. An
// empty slot loads nothing and takes no room.
Loader {
    id: loader

    property var settings: ({})

    function apply() {
        if (!item)
            return;
        for (const name in loader.settings) {
            if (item.hasOwnProperty(name))
                item[name] = loader.settings[name];
        }
    }

    visible: item !== null
    onLoaded: apply()
    onSettingsChanged: apply()
}
