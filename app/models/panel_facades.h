#pragma once

// The panel service facades: one per area of the panel's user API, built over the endpoint
// objects of the flavour that the panel type selects (the panel API's PanelServices builds them).
// A facade only forwards: every operation returns the endpoint's task unchanged, with its value
// or its failure.

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "models/app_state.h"
#include "models/enums.h"
#include "models/panel_json.h"
#include "models/panel_support.h"
#include "models/panel_user.h"

namespace vusk::panel {

struct MailLinkSendResult {
  MailLinkSendOutcome outcome = MailLinkSendOutcome::sent;
  std::optional<std::string> message;  // the panel's text for tooFrequent
  static constexpr std::string_view kName = "MailLinkSendResult";
  static constexpr auto fields() {
    return std::tuple{field("outcome", &MailLinkSendResult::outcome),
                      field("message", &MailLinkSendResult::message)};
  }
};

struct CheckInResult {
  bool success = false;
  std::string message;
  std::int64_t streak = 0;
  std::int64_t traffic = 0;
  static constexpr std::string_view kName = "CheckInResult";
  static constexpr auto fields() {
    return std::tuple{
        field("success", &CheckInResult::success), field("message", &CheckInResult::message),
        field("streak", &CheckInResult::streak), field("traffic", &CheckInResult::traffic)};
  }
};

struct OnlineDevices {
  std::int64_t onlineCount = 0;
  std::optional<std::int64_t> deviceLimit;
  static constexpr std::string_view kName = "OnlineDevices";
  static constexpr auto fields() {
    return std::tuple{field("onlineCount", &OnlineDevices::onlineCount),
                      field("deviceLimit", &OnlineDevices::deviceLimit)};
  }
};

// Endpoint objects (built by the panel API over its HTTP service). One MailLinkApi and one
// CheckInApi serve both flavours; UserApi exists per flavour.
class MailLinkApi {
 public:
  virtual ~MailLinkApi() = default;
  virtual QCoro::Task<MailLinkSendResult> sendLoginMail(std::string email) = 0;
  // The authentication text of the new session.
  virtual QCoro::Task<std::string> loginWithMailToken(std::string token) = 0;
};

class CheckInApi {
 public:
  virtual ~CheckInApi() = default;
  virtual QCoro::Task<CheckInResult> checkInToday() = 0;
};

class UserApi {
 public:
  virtual ~UserApi() = default;
  virtual QCoro::Task<std::string> fetchQuickLoginUrl() = 0;
  virtual QCoro::Task<std::optional<OnlineDevices>> fetchOnlineDevices() = 0;
  virtual QCoro::Task<std::vector<DeviceSession>> fetchActiveSessions() = 0;
  virtual QCoro::Task<bool> removeActiveSession(std::string sessionId) = 0;
  // The signed-in user; endpoints without it fail.
  virtual QCoro::Task<UserModel> fetchUserInfo();
};

class AuthService {
 public:
  explicit AuthService(std::shared_ptr<MailLinkApi> mailLink) : mailLink_(std::move(mailLink)) {}
  QCoro::Task<MailLinkSendResult> sendLoginMail(std::string email) {
    return mailLink_->sendLoginMail(std::move(email));
  }
  QCoro::Task<std::string> loginWithMailToken(std::string token) {
    return mailLink_->loginWithMailToken(std::move(token));
  }

 private:
  std::shared_ptr<MailLinkApi> mailLink_;
};

class UserService {
 public:
  UserService(Flavour flavour, std::shared_ptr<UserApi> user, std::shared_ptr<CheckInApi> checkIn)
      : flavour_(flavour), user_(std::move(user)), checkIn_(std::move(checkIn)) {}
  Flavour flavour() const { return flavour_; }
  QCoro::Task<std::string> fetchQuickLoginUrl() { return user_->fetchQuickLoginUrl(); }
  QCoro::Task<CheckInResult> checkInToday() { return checkIn_->checkInToday(); }
  QCoro::Task<std::optional<OnlineDevices>> fetchOnlineDevices() {
    return user_->fetchOnlineDevices();
  }
  QCoro::Task<std::vector<DeviceSession>> fetchActiveSessions() {
    return user_->fetchActiveSessions();
  }
  QCoro::Task<bool> removeActiveSession(std::string sessionId) {
    return user_->removeActiveSession(std::move(sessionId));
  }
  QCoro::Task<UserModel> fetchUserInfo() { return user_->fetchUserInfo(); }

 private:
  Flavour flavour_;
  std::shared_ptr<UserApi> user_;
  std::shared_ptr<CheckInApi> checkIn_;
};

// The endpoint objects the panel API offers, both flavours.
struct PanelEndpoints {
  std::shared_ptr<UserApi> xboardUser;
  std::shared_ptr<UserApi> v2boardUser;
  std::shared_ptr<MailLinkApi> mailLink;
  std::shared_ptr<CheckInApi> checkIn;
};

}  // namespace vusk::panel
