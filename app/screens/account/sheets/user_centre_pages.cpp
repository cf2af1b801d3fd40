/*
 * Opens the user centre's pages by pairing each QML view with a newly made model and giving both
 * to the caller's push function. Ownership of the model passes to push; only a guarded pointer
 * stays behind, used to tell the model when its page is removed. Devices and traffic details start
 * loading right after the push, while the gift card and password sheets wait for the user.
 */
#include "screens/account/sheets/user_centre_pages.h"

#include <QPointer>

#include "screens/account/account_qml_types.h"
#include "screens/account/devices/devices_page.h"
#include "screens/account/sheets/gift_card_sheet.h"
#include "screens/account/sheets/password_sheet.h"
#include "screens/account/sheets/reminders_sheet.h"
#include "screens/account/sheets/traffic_details_page.h"

namespace vusk::screens::account {

namespace {

QUrl view(const char* file) {
  return QUrl(QStringLiteral("qrc:/Vusk/Screens/Account/qml/") + QLatin1String(file));
}

// Pushes the model; once its page has left it stops touching the view.
template <class Model>
Model* pushModel(const PushUserCentrePage& push, const QUrl& url, std::unique_ptr<Model> model) {
  // Comes before push, since the view being pushed may need these types.
  useAccountQmlTypes();
  Model* shown = model.get();
  // Taken before ownership moves away. It turns null if the model is deleted before the removal
  // callback runs, which then does nothing.
  QPointer<Model> guard(shown);
  push(url, std::move(model), [guard] {
    if (guard) guard->setMounted(false);
  });
  // A borrowed pointer, valid only while the receiver of the push keeps the model; callers use it
  // at once.
  return shown;
}

}  // namespace

QUrl devicesPageView() { return view("DevicesPage.qml"); }
QUrl trafficDetailsPageView() { return view("TrafficDetailsPage.qml"); }
QUrl giftCardSheetView() { return view("GiftCardSheet.qml"); }
QUrl passwordSheetView() { return view("PasswordSheet.qml"); }
QUrl reminderCardView() { return view("ReminderCard.qml"); }

void openDevicesPage(const PushUserCentrePage& push, state::Container& container, Clock& clock) {
  pushModel(push, devicesPageView(), std::make_unique<DevicesScreenModel>(container, clock))
      ->start();
}

void openTrafficDetailsPage(const PushUserCentrePage& push, state::Container& container) {
  pushModel(push, trafficDetailsPageView(), std::make_unique<TrafficDetailsPageModel>(container))
      ->refresh();
}

void openGiftCardSheet(const PushUserCentrePage& push, state::Container& container) {
  auto model = std::make_unique<GiftCardSheetModel>(container);
  useAccountQmlTypes();
  QPointer<GiftCardSheetModel> guard(model.get());
  // Does the work of pushModel by hand because this model is told of leaving through setShown, not
  // setMounted.
  push(giftCardSheetView(), std::move(model), [guard] {
    if (guard) guard->setShown(false);
  });
}

void openPasswordSheet(const PushUserCentrePage& push, state::Container& container,
                       panel_api::PasswordReSignIn& reSignIn,
                       panel_api::SavedCredentials& credentials) {
  pushModel(push, passwordSheetView(),
            std::make_unique<PasswordSheetModel>(container, reSignIn, credentials));
}

}  // namespace vusk::screens::account
