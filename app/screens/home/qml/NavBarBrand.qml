import Vusk.Screens.Home

// The brand skin's navigation bar.
SkinNavBarFrame {
    skinId: "brand"
}
