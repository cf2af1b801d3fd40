/*
 * Signs a real SDK in to a local panel of the flavour given as the test parameter and hands the
 * ticket pages everything they depend on through `deps()`. Requests travel over local HTTP and in
 * real time, while the pages and the commerce clock run on a virtual clock that a test advances
 * itself. Dialogs go to a navigator mounted on the process-wide instance, so SetUp and TearDown
 * must stay paired. Tests steer the rig by changing its public-style fields, such as the picker's
 * file or the navigator's answer, before they act.
 */
#pragma once

// The ticket pages' rig: a signed-in user on the stand-in panel (either flavour) behind a real
// panel SDK, the ticket holders over it, the stand-in image host with its upload key, a picker
// that answers a prepared picture file, and toasts, dialogs and log lines recorded.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QImage>
#include <QNetworkAccessManager>
#include <QTimer>
#include <memory>

#include "foundation/clock.h"
#include "foundation/preferences_store.h"
#include "foundation/shared_preferences.h"
#include "foundation/toasts.h"
#include "panel/board_sdk.h"
#include "panel_api/client/panel_services.h"
#include "panel_api/commerce/commerce_clock.h"
#include "panel_api/user_centre/panel_holders.h"
#include "platform/credential_store.h"
#include "screens/support/tickets/ticket_pages.h"
#include "support/await.h"
#include "support/log_capture.h"
#include "support/temp_root.h"
#include "support/test_language.h"
#include "testbed/image_host/image_host_server.h"
#include "testbed/panel/panel_server.h"

namespace vusk::screens::support::test_rig {

inline void settle(int ms = 50) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Records each dialog and answers it at once. The default is true, a confirmation; a test sets
// `answer` to false or to no value to play a refusal or a dialog closed without a choice.
class AnsweringNavigator : public RootNavigator {
 public:
  QCoro::Task<std::optional<QVariant>> pushDialog(DialogContent content, bool) override {
    shown.push_back(content);
    std::optional<QVariant> a = answer;
    co_return a;
  }
  std::optional<QVariant> answer = QVariant(true);
  std::vector<DialogContent> shown;
};

struct FixedUploadConfig final : TicketUploadConfig {
  QString key;
  QString address;
  QString uploadKey() const override { return key; }
  QString imageHostAddress() const override { return address; }
};

// Answers the prepared file (none: the user cancels); counts the asks.
struct PreparedPicker final : TicketImagePicker {
  std::optional<QString> file;
  int asks = 0;
  QCoro::Task<std::optional<QString>> pickImageFile() override {
    ++asks;
    std::optional<QString> answer = file;
    co_return answer;
  }
};

class TicketRig : public vusk::test::TempDirFixture,
                  public ::testing::WithParamInterface<testbed::Flavour> {
 protected:
  void SetUp() override {
    vusk::test::TempDirFixture::SetUp();
    vusk::test::useTestLanguage("en");
    // Set before the SDK is initialised, so the panel already behaves as the flavour whose name
    // the SDK is given below.
    panel.setFlavour(GetParam());
    const auto main = panel.addHttp("a", "127.0.0.1");
    prefs = std::make_unique<PreferencesStore>(SharedPreferences::load(root / "prefs.json"));
    panel.addUser({.email = kEmail, .password = "secret-pass"});
    board::BoardSdkDeps deps{.clock = &systemClock(), .credentials = &store, .prefs = prefs.get()};
    const bool v2 = GetParam() == testbed::Flavour::V2Board;
    vusk::test::awaitTask(sdk.initializeBoardSdk(
        QString::fromStdString(main.baseUrl()), QStringLiteral("/api/v1"), {}, {}, {},
        v2 ? QStringLiteral("v2board") : QStringLiteral("xboard"), deps));
    vusk::test::awaitTask(
        sdk.tokenManager()->saveToken(QString::fromStdString(panel.issueAuth(kEmail))));
    services = std::make_unique<panel_api::PanelServices>(sdk, systemClock());
    // The handle hands out this raw pointer, so `services` must live as long as anything may ask
    // the container for it.
    panel_api::PanelServices* s = services.get();
    container.holder(panel_api::boardSdkProvider)
        .set(panel_api::PanelSdkHandle{
            [s]() -> QCoro::Task<panel_api::PanelServices*> { co_return s; }, 1});
    // The failure view's automatic retry runs on the commerce clock.
    container.overrideValue<Clock*>(panel_api::commerceClockProvider, &clock);
    GlobalNavigator::instance().mount(&navigator);

    // The host and the upload settings must carry the same key. A test for a refused upload can
    // change either side alone.
    images.setKey("k3y-s3cret-for-tests");
    upload.key = QStringLiteral("k3y-s3cret-for-tests");
    upload.address = QString::fromStdString(images.addHost("http", "127.0.0.1").baseUrl());

    // A real, decodable picture of 2400 by 1200, written to disk because the picker answers a path
    // and not image data.
    QImage picture(2400, 1200, QImage::Format_RGB32);
    picture.fill(QColor(0x29, 0x79, 0xC9));
    pictureFile = QString::fromStdString((root / "picked.png").string());
    picture.save(pictureFile, "PNG");
    picker.file = pictureFile;
  }
  void TearDown() override {
    // Lets work still in flight finish while the navigator, the SDK and the image host exist; the
    // steps after it take them away one by one.
    settle();
    GlobalNavigator::instance().unmount(&navigator);
    if (sdk.isInitialized()) sdk.releaseBoardSdkResources(false);
    images.stop();
    vusk::test::resetTestLanguage();
    vusk::test::TempDirFixture::TearDown();
  }

  // Holds plain pointers to the fixture's fields, so pages built from it must be gone before the
  // fixture is. `picker` and `upload` may still be changed afterwards, as the pages see the same
  // objects.
  TicketPagesDeps deps() {
    return {.container = &container,
            .clock = &clock,
            .network = &network,
            .upload = &upload,
            .picker = &picker,
            .probe = nullptr};
  }
  // Polls in steps of 10 ms of real time and returns as soon as `done` holds, so the default
  // allows about 1000 steps. `done` is called once more for the result and must therefore be
  // repeatable; with `ms` at 0 it is checked exactly once. The virtual clock does not move
  // meanwhile.
  template <class F>
  bool waitFor(F done, int ms = 10'000) {
    for (int waited = 0; waited < ms && !done(); waited += 10) settle(10);
    return done();
  }
  size_t requests(const std::string& path) { return panel.log().count(path); }

  static constexpr const char* kEmail = "a@b.c";
  testbed::PanelServer panel;
  testbed::ImageHostServer images;
  std::unique_ptr<PreferencesStore> prefs;
  platform::MemoryCredentialStore store;
  board::BoardSdk sdk;
  std::unique_ptr<panel_api::PanelServices> services;
  state::Container container;
  VirtualClock clock;
  QNetworkAccessManager network;
  FixedUploadConfig upload;
  PreparedPicker picker;
  QString pictureFile;
  AnsweringNavigator navigator;
  vusk::test::ToastCapture toasts;
};

}  // namespace vusk::screens::support::test_rig
