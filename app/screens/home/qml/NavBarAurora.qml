import Vusk.Screens.Home

// The aurora skin's navigation bar.
SkinNavBarFrame {
    skinId: "aurora"
}
