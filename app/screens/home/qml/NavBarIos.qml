import Vusk.Screens.Home

// The ios skin's navigation bar.
SkinNavBarFrame {
    skinId: "ios"
}
