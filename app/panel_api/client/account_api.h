#pragma once

// The account-side endpoints of the panel's user API in both flavours (XBoard and V2Board):
// sign-in, registration, mail-link login, user info and settings, the web-dashboard link,
// devices and sessions, the subscription reset and the daily check-in. One class serves both
// flavours; the flavour picks the failure prefixes and the answer readers where they differ.
//
// Common failure rule: errors of the SDK family reach the caller unchanged; any other error
// (a type error while reading the answer, a reader that fails) becomes an ApiError whose
// message is the operation's failure prefix followed by the error's text.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "models/panel_commerce.h"
#include "models/panel_facades.h"
#include "models/panel_user.h"
#include "panel_api/client/panel_readers.h"
#include "panel_api/client/panel_request.h"

namespace vusk::panel_api {

struct LoginData {
  std::optional<QString> token;
  std::optional<QString> authData;
  std::optional<Json> user;
};

struct VerificationCodeResponse {
  bool success = false;
  std::optional<QString> message;
};

class AccountApi : public panel::UserApi,
                   public panel::MailLinkApi,
                   public panel::CheckInApi,
                   public std::enable_shared_from_this<AccountApi> {
 public:
  AccountApi(panel::Flavour flavour, std::shared_ptr<HttpService> http, Clock& clock);
  panel::Flavour flavour() const { return flavour_; }
  bool isV2board() const { return flavour_ == panel::Flavour::v2board; }

  QCoro::Task<LoginData> loginWithPassword(QString email, QString password);
  // auth_data, else the token; none when the answer has neither.
  QCoro::Task<std::optional<QString>> loginAuthValue(QString email, QString password);
  QCoro::Task<ApiResponse<Json>> registerAccount(QString email, QString password,
                                                 std::optional<QString> inviteCode,
                                                 QString emailCode, Json extraFields);
  QCoro::Task<bool> registerReturnsToken(QString email, QString password,
                                         std::optional<QString> inviteCode, QString emailCode,
                                         Json extraFields);
  QCoro::Task<bool> resetPasswordByEmail(QString email, QString emailCode, QString password);
  QCoro::Task<VerificationCodeResponse> sendEmailCode(QString email, Json extraFields);
  // The user of /user/info; failing "User info is null" (a plain error) when absent.
  QCoro::Task<panel::UserModel> fetchUserInfo() override;
  QCoro::Task<panel::SubscriptionInfo> fetchSubscribeInfo();
  QCoro::Task<panel::ConfigData> fetchGuestConfig();
  QCoro::Task<bool> updateUserSettings(Json fields);
  QCoro::Task<QString> resetSubscribeLinkUrl();
  QCoro::Task<bool> resetSubscribeLink();
  QCoro::Task<CheckInResult> checkIn();
  // Never fails: the all-false status when check-in cannot be loaded.
  QCoro::Task<CheckInStatus> fetchCheckInStatus();
  QCoro::Task<std::optional<OnlineDeviceCount>> onlineDeviceCount();

  // panel::MailLinkApi
  QCoro::Task<panel::MailLinkSendResult> sendLoginMail(std::string email) override;
  QCoro::Task<std::string> loginWithMailToken(std::string token) override;
  // panel::CheckInApi (the facade's record: absent texts and counts as empty / 0)
  QCoro::Task<panel::CheckInResult> checkInToday() override;
  // panel::UserApi
  QCoro::Task<std::string> fetchQuickLoginUrl() override;
  QCoro::Task<std::optional<panel::OnlineDevices>> fetchOnlineDevices() override;
  QCoro::Task<std::vector<DeviceSession>> fetchActiveSessions() override;
  QCoro::Task<bool> removeActiveSession(std::string sessionId) override;

  // The failure prefix of an operation in this flavour ("loginWithPassword" ...).
  QString failurePrefix(const char* operation) const;

 private:
  // Held by each running operation: the object itself when shared, else its HTTP service.
  std::shared_ptr<const void> keepAlive() const {
    if (auto me = weak_from_this().lock()) return me;
    return http_;
  }
  QString label(const char* phrase) const;

  panel::Flavour flavour_;
  std::shared_ptr<HttpService> http_;
  Clock& clock_;
};

// Maps the failure in flight (call inside a catch block) by the common failure rule.
[[noreturn]] void rethrowWithPrefix(const QString& prefix);

}  // namespace vusk::panel_api
