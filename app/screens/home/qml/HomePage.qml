import QtQuick

// The home page; its sections are filled in as they land.
Item {
    objectName: "homePage"
}
