// The support chat panel at the window's right edge over a page: while the chat is being
// prepared (the ring), and after its 20 s watchdog gave up (the error view with Retry).

#include <QVariant>
#include <memory>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "foundation/user_messages.h"
#include "gallery_registry.h"
#include "pages/all.h"
#include "screens/support/chat/customer_service.h"
#include "screens/support/chat/support_chat_page.h"
#include "ui_kit/controls/root_navigator.h"

namespace vusk::gallery {

namespace {

using screens::support::SupportChatPage;
using screens::support::SupportChatPageModel;

// The panel's model for as long as the navigator lives; its own clock, so the watchdog can be
// run out for the time-out shot.
class ChatScene final : public QObject {
 public:
  using QObject::QObject;
  SupportChatPageModel* open() {
    SupportChatPageModel::Deps deps;
    deps.clock = &clock;
    model = std::make_unique<SupportChatPageModel>(SupportChatPage{}, deps);
    model->start();
    return model.get();
  }
  VirtualClock clock;
  std::unique_ptr<SupportChatPageModel> model;
};

QCoro::Task<void> showOn(ui::RootNavigatorState* navigator, DialogContent content) {
  QCoro::Task<std::optional<QVariant>> pushing = navigator->pushDialog(std::move(content), true);
  (void)co_await std::move(pushing);
}

GalleryState chatState(QString name, bool timedOut) {
  return GalleryState{
      .name = std::move(name), .prepare = [timedOut](ShotContext& c) -> QCoro::Task<void> {
        auto* navigator = static_cast<ui::RootNavigatorState*>(c.model);
        auto* scene = navigator->findChild<ChatScene*>();
        if (!scene) co_return;
        SupportChatPageModel* model = scene->open();
        if (timedOut) scene->clock.advance(screens::support::kChatLoadWatchdog);
        startDetached(showOn(
            navigator,
            DialogContent{QString::fromLatin1(screens::support::kSupportChatDialogKind),
                          {{QStringLiteral("model"), QVariant::fromValue<QObject*>(model)},
                           {QStringLiteral("barrierColor"), QColor(0, 0, 0, 0x42)}}}));
        co_return;
      }};
}

}  // namespace

void registerSupportChatPages(GalleryRegistry& registry) {
  registry.add({
      .id = QStringLiteral("support-chat"),
      .url = QUrl(QStringLiteral("qrc:/Vusk/Gallery/qml/DialogScene.qml")),
      .factory = [](ShotContext&) -> std::unique_ptr<QObject> {
        auto navigator = std::make_unique<ui::RootNavigatorState>();
        screens::support::installSupportChatPanel(*navigator);
        new ChatScene(navigator.get());
        return navigator;
      },
      .states = {chatState(QStringLiteral("loading"), false),
                 chatState(QStringLiteral("timeout"), true)},
      .modelProperty = QStringLiteral("navigator"),
      .properties =
          [](const ShotContext&) {
            return QVariantMap{{QStringLiteral("texts"),
                                QVariantMap{{QStringLiteral("page"),
                                             userMessage("onlineSupport", "Support")}}}};
          },
  });
}

}  // namespace vusk::gallery
