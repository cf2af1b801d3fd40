// The pieces around the screens: the active skin's sign-in layout (its parts filled from the
// catalogue), the start-up splash and the update dialog's three forms.

#include <memory>

#include "foundation/user_messages.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "shell/boot/root_view.h"
#include "shell/update/update_check.h"
#include "shell/update/update_dialogs.h"
#include "ui_kit/controls/brand_assets.h"

namespace vusk::gallery {

namespace {

// The keys on the left are the names the QML scene looks up as plain strings, so a key renamed
// here must be renamed there too; the compiler sees neither side of the match.
QVariantMap signInTexts() {
  return {
      {"title", userMessage("welcomeBack", "Welcome back")},
      {"subtitle", userMessage("loginToContinueAccount", "Log in to your {1} account to continue",
                               QString::fromLatin1(ui::kAppDisplayName))},
      {"email", userMessage("xboardEmail", "Email")},
      {"password", userMessage("xboardPassword", "Password")},
      {"remember", userMessage("xboardRememberPassword", "Remember Password")},
      {"mailLogin", userMessage("mailLoginEntry", "Email login")},
      {"forgot", userMessage("xboardForgotPassword", "Forgot Password")},
      {"login", userMessage("xboardLogin", "Login")},
      {"loadingConfig", userMessage("xboardLoadingConfig", "Loading configuration...")},
      {"noAccount", userMessage("noAccountYet", "No account yet? ")},
      {"register", userMessage("xboardRegister", "Register")},
      {"notice", userMessage("ossConfigUnreadable",
                             "Could not read app configuration. Please update the app or contact "
                             "support")},
  };
}

// One flag decides both forms: the optional update carries release notes and can be put off, the
// forced one sets forceUpdate and leaves releaseNotes as the state was constructed.
update::UpdateCheckState updateState(bool forced) {
  update::UpdateCheckState s;
  s.hasUpdate = true;
  s.currentVersion = QStringLiteral("2.0.3");
  s.latestVersion = QStringLiteral("2.1.0");
  s.updateUrl = QStringLiteral("https://dl.example/setup.exe");
  s.sha256 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
  if (!forced)
    s.releaseNotes = QStringLiteral(
        "• Faster node tests\n• The tray menu shows the current line\n• Fixes for the "
        "sign-in page on small windows");
  s.forceUpdate = forced;
  return s;
}

// The update dialog's model reads its container only when a button is pressed.
class OwnedUpdateDialog : private OwnContainer, public update::UpdateDialogModel {
 public:
  // OwnContainer is the first base, so ownContainer already exists when UpdateDialogModel receives
  // it and is destroyed only after the model is gone. Swapping the two bases would break both
  // ends.
  explicit OwnedUpdateDialog(bool forced) : UpdateDialogModel(ownContainer, updateState(forced)) {}
};

// An empty buildColour asks for the splash of a build without a colour of its own. The three map
// keys are QML property names and have to match the splash component's.
QVariantMap splashProperties(const std::optional<QColor>& buildColour) {
  const shell::BootSplashColors colours = shell::bootSplashColors(buildColour);
  QVariantList stops;
  // The stops go over as strings in a variant list, in gradient order, while the single foreground
  // colour is turned into a QColor here.
  for (const QString& s : colours.gradient) stops << s;
  return {{"gradientColors", stops},
          {"foregroundColor", QColor(colours.foreground)},
          {"showGlow", colours.glow}};
}

}  // namespace

// The first two pages have no factory and are driven by properties alone; the update dialog needs
// a model, which its factory makes.
void registerHomeSignInPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("sign-in-layout"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/SignInScene.qml")),
      .states = {plainState(QStringLiteral("form")),
                 plainState(QStringLiteral("loading"), {{"loading", true}, {"withSupport", false}}),
                 plainState(QStringLiteral("notice"), {{"withNotice", true}})},
      .properties =
          [](const ShotContext&) {
            // The texts are looked up when this callback runs, not while the pages are being
            // registered.
            return QVariantMap{{"texts", signInTexts()}};
          },
  });
  registry.add({
      .id = QStringLiteral("boot-splash"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Screens/Home/qml/BootSplashApp.qml")),
      .states = {plainState(QStringLiteral("default")), plainState(QStringLiteral("build-colour"))},
      .properties =
          [](const ShotContext& c) {
            // Only "build-colour" passes a colour, red 15, green 118, blue 110; any other state
            // takes the empty optional. The explicit optional gives both branches a common type.
            return splashProperties(c.state == QLatin1String("build-colour")
                                        ? std::optional<QColor>(QColor(0x0F, 0x76, 0x6E))
                                        : std::nullopt);
          },
  });
  // This state needs a prepare step, so it is written out instead of coming from plainState. Its
  // name is not "forced", so the factory builds the optional form and the step then makes that
  // form busy.
  GalleryState downloading{.name = QStringLiteral("downloading"),
                           .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                             // The cast is unchecked: it holds because this page's factory makes
                             // an OwnedUpdateDialog, so the state must not be reused on a page
                             // with another model.
                             static_cast<update::UpdateDialogModel*>(c.model)->setBusy(true);
                             co_return;
                           }};
  registry.add({
      .id = QStringLiteral("update-dialog"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/UpdateDialog.qml")),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<OwnedUpdateDialog>(c.state == QLatin1String("forced"));
      },
      .states = {plainState(QStringLiteral("optional")), plainState(QStringLiteral("forced")),
                 downloading},
      .placement = Placement::centre,
  });
}

}  // namespace vusk::gallery
