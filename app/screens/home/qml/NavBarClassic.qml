import Vusk.Screens.Home

// The classic skin's navigation bar: the stock bottom bar, which builds its tabs itself.
BottomNavBar {
    // The tabs the shell hands every bar (the classic bar reads only their count's flag).
    property var tabs: []
}
