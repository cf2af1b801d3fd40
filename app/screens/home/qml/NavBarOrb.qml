import Vusk.Screens.Home

// The orb skin's navigation bar.
SkinNavBarFrame {
    skinId: "orb"
}
