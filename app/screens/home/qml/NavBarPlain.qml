import Vusk.Screens.Home

// The plain skin's navigation bar.
SkinNavBarFrame {
    skinId: "plain"
}
