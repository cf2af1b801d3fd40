// The shell's dialogs: login expired and the three update dialogs.

#include <memory>

#include "net/cancel_signal.h"
#include "pages/all.h"
#include "pages/page_support.h"
#include "shell/listeners/token_expired_dialog.h"
#include "shell/update/update_check.h"
#include "shell/update/update_dialogs.h"

namespace vusk::gallery {

namespace {

QUrl shellView(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Shell/qml/%1.qml").arg(QLatin1String(file)));
}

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
  explicit OwnedUpdateDialog(bool forced) : UpdateDialogModel(ownContainer, updateState(forced)) {}
};

ModelFactory updateDialog(bool forced) {
  return [forced](ShotContext&) -> std::unique_ptr<QObject> {
    return std::make_unique<OwnedUpdateDialog>(forced);
  };
}

}  // namespace

void registerShellPages(GalleryRegistry& registry) {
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
  registry.add({
      .id = QStringLiteral("update-forced"),
      .url = shellView("UpdateDialog"),
      .factory = updateDialog(true),
      .states = {plainState()},
      .placement = Placement::centre,
  });
  GalleryState half{.name = QStringLiteral("half"),
                    .prepare = [](ShotContext& c) -> QCoro::Task<void> {
                      static_cast<update::UpdateProgressModel*>(c.model)->report(0.46);
                      co_return;
                    }};
  registry.add({
      .id = QStringLiteral("update-progress"),
      .url = shellView("UpdateProgressDialog"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<update::UpdateProgressModel>(newCancelToken());
      },
      .states = {plainState(QStringLiteral("unknown-size")), half},
      .placement = Placement::centre,
  });
  registry.add({
      .id = QStringLiteral("update-failed"),
      .url = shellView("UpdateFailureDialog"),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        return std::make_unique<update::UpdateFailureModel>(
            QStringLiteral("Package checksum mismatch (SHA-256), installation stopped"),
            QStringLiteral("https://dl.example/setup.exe"));
      },
      .states = {plainState()},
      .placement = Placement::centre,
  });
}

}  // namespace vusk::gallery
