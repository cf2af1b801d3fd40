#pragma once

// Opening the user centre's devices page, traffic details page and its sheets (gift card,
// e-mail reminders, password change): each is pushed as a full page with its model; its back
// or close button pops it, and the model stops touching its view once it has left.
//
// The shell passes its page stack's push, e.g. for ShellPageStack `pages`:
//   PushUserCentrePage push = [&pages](const QUrl& v, std::unique_ptr<QObject> m,
//                                      std::function<void()> removed) {
//     return pages.push(v, std::move(m), std::move(removed));
//   };
//   openDevicesPage(push, container, clock);

#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

#include "foundation/clock.h"
#include "foundation/state/state_container.h"

namespace vusk::panel_api {
class PasswordReSignIn;
class SavedCredentials;
}  // namespace vusk::panel_api

namespace vusk::screens::account {

// Pushes `view` with `model` (taken over); `removed` is told when the page leaves. Gives the
// page's key.
using PushUserCentrePage =
    std::function<int(const QUrl& view, std::unique_ptr<QObject> model, std::function<void()>)>;

// The views (QML files of Vusk.Screens.Account).
QUrl devicesPageView();
QUrl trafficDetailsPageView();
QUrl giftCardSheetView();
QUrl passwordSheetView();
// The user centre's e-mail reminder card over a RemindersSheetModel (properties model, dark).
QUrl reminderCardView();

// Each pushes its page and starts its first load where it has one; the container holds the
// panel parts (userCentreDepsProvider, the account notifier, the panel SDK) and outlives the
// page. `clock` gives the devices page's "now".
void openDevicesPage(const PushUserCentrePage& push, state::Container& container, Clock& clock);
void openTrafficDetailsPage(const PushUserCentrePage& push, state::Container& container);
void openGiftCardSheet(const PushUserCentrePage& push, state::Container& container);
// `reSignIn` (e.g. SignInPasswordReSignIn over the app's SignIn) and `credentials` outlive it.
void openPasswordSheet(const PushUserCentrePage& push, state::Container& container,
                       panel_api::PasswordReSignIn& reSignIn,
                       panel_api::SavedCredentials& credentials);

}  // namespace vusk::screens::account
