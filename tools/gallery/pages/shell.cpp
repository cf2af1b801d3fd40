// The shell's dialogs: login expired, the plan guard's block dialog and the three update
// dialogs.

#include <memory>
#include <stdexcept>

#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "net/cancel_signal.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "shell/composition/guard_block_dialog.h"
#include "shell/listeners/token_expired_dialog.h"
#include "shell/update/update_check.h"
#include "shell/update/update_dialogs.h"
#include "shell/update/update_install.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

// The name goes in without folder or extension: "UpdateDialog" gives
// qrc:/Vusk/Shell/qml/UpdateDialog.qml.
QUrl shellView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/%1.qml").arg(QLatin1String(file)));
}

// The two variants differ in two fields only: the forced one has forceUpdate set and leaves
// releaseNotes empty, the other carries two lines of notes. Versions, address and digest are the
// same in both.
update::UpdateCheckState updateState(bool forced) {
  update::UpdateCheckState s;
  s.hasUpdate = true;
  s.currentVersion = QStringLiteral("2.0.3");
  s.latestVersion = QStringLiteral("2.1.0");
  s.updateUrl = QStringLiteral("https://dl.example/setup.exe");
  s.sha256 = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
  if (!forced) s.releaseNotes = QStringLiteral("• Faster node tests\n• Fixes for the tray menu");
  s.forceUpdate = forced;
  return s;
}

// The update dialog's model reads its container only when a button is pressed.
class OwnedUpdateDialog : private OwnContainer, public update::UpdateDialogModel {
 public:
  // OwnContainer is listed first among the bases, so the container exists before UpdateDialogModel
  // receives it and is destroyed after the model. Swapping the bases would break that.
  explicit OwnedUpdateDialog(bool forced) : UpdateDialogModel(ownContainer, updateState(forced)) {}
};

// The flag is captured by value because the factory is called after this function has returned.
ModelFactory updateDialog(bool forced) {
  return [forced](ShotContext&) -> std::unique_ptr<QObject> {
    return std::make_unique<OwnedUpdateDialog>(forced);
  };
}

// The block dialog for a status, as the plan guard's binding gives it to the root navigator.
GalleryState blockDialogState(const char* name, SubscriptionStatusType status) {
  return {
      .name = QString::fromLatin1(name), .prepare = [status](ShotContext& c) -> QCoro::Task<void> {
        // The cast holds because the "guard-block" factory makes the navigator itself the shot's
        // model.
        auto* navigator = static_cast<ui::RootNavigatorState*>(c.model);
        const std::optional<shell::GuardBlockDialogText> text = shell::guardBlockDialogText(status);
        // A status without a dialog text ends the prepare step with an exception, rather than
        // producing a shot of an empty scene.
        if (!text) throw std::runtime_error("no block dialog for the status");
        // The lambda captures nothing and gets the navigator and content as parameters. Parameters
        // are kept in the coroutine's frame, while captures would die with the temporary lambda at
        // the end of this statement, although the dialog stays open much longer.
        startDetached([](ui::RootNavigatorState* n, DialogContent content) -> QCoro::Task<void> {
          // Ends with none when the navigator goes with the shot.
          (void)co_await n->pushDialog(std::move(content), true);
        }(navigator, shell::guardBlockDialogContent(*text)));
        // Makes the outer lambda a coroutine; the co_await in the inner one does not count for it.
        // Without this line it would be an ordinary function that ends without returning its task.
        co_return;
      }};
}

}  // namespace

void registerShellPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("guard-block"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/DialogScene.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        // The navigator starts without a dialog; the state's prepare step pushes the one that
        // belongs to its status.
        return std::make_unique<ui::RootNavigatorState>();
      },
      .states = {blockDialogState("expired", SubscriptionStatusType::expired),
                 blockDialogState("exhausted", SubscriptionStatusType::exhausted),
                 blockDialogState("banned", SubscriptionStatusType::banned),
                 blockDialogState("no-plan", SubscriptionStatusType::noSubscription)},
      .modelProperty = QStringLiteral("navigator"),
      .properties =
          [](const ShotContext&) {
            // The text is looked up when the callback runs, not when the page is registered.
            const QVariantMap texts{{QStringLiteral("page"), userMessage("general", "General")}};
            return QVariantMap{{QStringLiteral("texts"), texts}};
          },
  });
  registry.add({
      .id = QStringLiteral("token-expired"),
      .url = shellView("TokenExpiredDialog"),
      .factory = [](ShotContext& c) -> std::unique_ptr<QObject> {
        return std::make_unique<shell::TokenExpiredDialogModel>(c.dark);
      },
      .states = {plainState()},
      .placement = Placement::centre,
  });
  registry.add({
      .id = QStringLiteral("update"),
      .url = shellView("UpdateDialog"),
      .factory = updateDialog(false),
      .states = {plainState()},
      .placement = Placement::centre,
  });
  // Uses the same view as "update"; only the flag given to the factory sets the two entries apart.
  registry.add({
      .id = QStringLiteral("update-forced"),
      .url = shellView("UpdateDialog"),
      .factory = updateDialog(true),
      .states = {plainState()},
      .placement = Placement::centre,
  });
  GalleryState half{.name = QStringLiteral("half"),
                    .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                      // Valid only for the "update-progress" entry, whose factory creates this
                      // model type. The other state there, "unknown-size", reports nothing and so
                      // shows the model as it was constructed.
                      static_cast<update::UpdateProgressModel*>(c.model)->report(0.46);
                      co_return;
                    }};
  registry.add({
      .id = QStringLiteral("update-progress"),
      .url = shellView("UpdateProgressDialog"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        // Each shot gets a new cancel token that nothing else here holds, so cancelling in the
        // dialog stops no real download.
        return std::make_unique<update::UpdateProgressModel>(newCancelToken());
      },
      .states = {plainState(QStringLiteral("unknown-size")), half},
      .placement = Placement::centre,
  });
  registry.add({
      .id = QStringLiteral("update-failed"),
      .url = shellView("UpdateFailureDialog"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        // The reason the install gives for a package whose digest differs, in the shot's
        // language as the client gives it.
        return std::make_unique<update::UpdateFailureModel>(
            update::checksumMismatchText(), QStringLiteral("https://dl.example/setup.exe"));
      },
      .states = {plainState()},
      .placement = Placement::centre,
  });
}

}  // namespace vusk::gallery
