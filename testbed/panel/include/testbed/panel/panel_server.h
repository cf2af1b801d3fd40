#pragma once

// Stand-in for the provider's panel: the user API in its XBoard and V2Board answer shapes over
// an in-memory store, the subscription download it hands out, and the server extension's
// subscription endpoints (plain and enciphered). Everything the client may call lives under
// the API prefix (default "/api/v1").
//
// Tests seed the store through the members below, act as several panel domains through extra
// listeners, switch faults per path (HttpStandIn::setFault) and read the request log.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "testbed/http/http_stand_in.h"

namespace vusk::testbed {

struct PanelState;  // the in-memory store (private to the panel)

enum class Flavour { XBoard, V2Board };
const char* toString(Flavour f);
Flavour flavourFromString(const std::string& text);  // "v2board"/"xv2b" -> V2Board, else XBoard

struct PanelOptions {
  Flavour flavour = Flavour::XBoard;
  std::string apiPrefix = "/api/v1";
  // The key shared with the client build's XOR_KEY (the extension's $encryptKey).
  std::string xorKey = "vusk-testbed-shared-key";
  std::shared_ptr<TestCa> ca;  // none: a fresh CA
};

struct UserSeed {
  std::string email;
  std::string password;
  int planId = 1;
  int64_t upload = 0;
  int64_t download = 0;
  int64_t transferEnable = 100LL * 1024 * 1024 * 1024;
  int64_t expiredAt = 0;  // epoch seconds; 0: 30 days from now
  int64_t balance = 0;    // cents
  int64_t commissionBalance = 0;
  bool banned = false;
  std::string subscriptionName = "Vusk Demo";                // file name in content-disposition
  std::string subscriptionYaml;                              // empty: demoSubscriptionYaml()
  nlohmann::json extraInfo = nlohmann::json::object();       // merged into /user/info data
  nlohmann::json extraSubscribe = nlohmann::json::object();  // merged into getSubscribe data
};

// How the stand-in captcha scripts ("/recaptcha/api.js", "/turnstile/v0/api.js", served outside
// the API prefix on every listener) behave once loaded. Each draws a small widget marked as a
// stand-in where the real one would be.
enum class CaptchaScriptMode {
  Solve,        // reports the token shortly after loading
  Wait,         // shows the widget and reports the token when it is clicked
  NeverLoads,   // the script defines nothing: the widget never appears
  ReportTwice,  // reports the token, then a second one ("<token>-again")
  Fail,         // reports through the page's error callback
};

// Status script of an order: each step is (status, reads); the last step holds for good.
// {{1, 2}, {3, 0}}: status 1 for two reads of the order, then 3.
using OrderStatusScript = std::vector<std::pair<int, int>>;

// Where the panel takes its fault switches over HTTP (HttpStandIn::setFaultControlRoute): each
// route of the panel may be slowed down, answer another status or a malformed body, or drop
// the connection. Tests use setFault / addFault directly.
inline constexpr const char* kFaultControlPath = "/_testbed/faults";

class PanelServer : public HttpStandIn {
 public:
  explicit PanelServer(PanelOptions options = {});
  ~PanelServer() override;

  void setFlavour(Flavour f);
  Flavour flavour() const;
  const std::string& apiPrefix() const { return options_.apiPrefix; }
  std::string xorKey() const;
  void setXorKey(const std::string& key);
  // apiPrefix + path.
  std::string apiPath(const std::string& path) const { return options_.apiPrefix + path; }

  // ---- store: accounts --------------------------------------------------------------------
  int addUser(const UserSeed& seed);
  // Signs the user in without a request; returns the auth value the client would store
  // (V2Board: auth_data JWT-like; XBoard: "Bearer <id>|<secret>").
  std::string issueAuth(const std::string& email);
  // The same for a device that signed in with `userAgent`.
  std::string issueAuth(const std::string& email, const std::string& userAgent);
  void revokeSessions(const std::string& email);
  // How many sessions of the account are open (the devices signed in to it).
  int sessionCount(const std::string& email) const;
  // Stamps every session, the ones that exist and the ones to come, as signed in and last used
  // at `secondsSinceEpoch` (0: the wall clock again).
  void setSessionTime(int64_t secondsSinceEpoch);
  // When on, a password change ends every session of the account, the one that asked too
  // (as panels that sign every device out on a new password do). Off by default.
  void setPasswordChangeEndsSessions(bool on);
  std::string subscriptionToken(const std::string& email) const;
  // subscribe_url as getSubscribe hands it out (for the given listener's base URL).
  std::string subscribeUrl(const std::string& email, const std::string& baseUrl) const;
  void setSubscriptionYaml(const std::string& email, const std::string& yaml);
  void setUsage(const std::string& email, int64_t upload, int64_t download, int64_t total,
                int64_t expiredAt);
  // The panel stops (or resumes) serving the account.
  void setBanned(const std::string& email, bool banned);
  std::string password(const std::string& email) const;
  std::string lastEmailCode(const std::string& email) const;      // from sendEmailVerify
  std::string lastMailLinkToken(const std::string& email) const;  // from loginWithMailLink
  // When set, getSubscribe's subscribe_url starts with this base instead of the request's host.
  void setSubscribeBaseUrl(const std::string& base);

  // ---- store: public and user configuration ------------------------------------------------
  void setGuestConfig(const nlohmann::json& data);
  void setNodeSortConfig(const nlohmann::json& data);
  void setCommConfig(const nlohmann::json& data);
  void setAppVersion(const nlohmann::json& data);  // /client/app/getVersion data
  void setCaptchaScriptMode(CaptchaScriptMode mode);
  void setCaptchaToken(const std::string& token);  // default "stand-in-captcha-token"

  // ---- store: commerce ---------------------------------------------------------------------
  void addPlan(const nlohmann::json& plan);  // panel JSON; "id" required
  void clearPlans();
  nlohmann::json plans() const;
  // Panel JSON of one method; an extra key "checkout" ({"type", "data"}) is what paying with it
  // answers (default type 1 with a payment page address).
  void addPaymentMethod(const nlohmann::json& method);
  // Methods for addPaymentMethod whose checkout answers what a payment page does not: paid at
  // once ({type -1, data true}, as when the balance covers the order), and an address of a
  // scheme other than http(s) (an app link the browser may not open).
  static nlohmann::json methodPaidAtOnce(int id, const std::string& name);
  static nlohmann::json methodWithAppLink(int id, const std::string& name, const std::string& link);
  void addCoupon(const nlohmann::json& coupon);                                 // "code" required
  std::string addOrder(const std::string& email, const nlohmann::json& order);  // -> trade_no
  nlohmann::json orders(const std::string& email) const;
  void setOrderStatusScript(const std::string& tradeNo, OrderStatusScript script);
  void setDefaultOrderStatusScript(OrderStatusScript script);  // for orders created later
  void addGiftCard(const std::string& code, const nlohmann::json& data = true,
                   const std::string& message = "兑换成功");

  // ---- store: support and account features ---------------------------------------------------
  void addNotice(const nlohmann::json& notice);
  void addKnowledge(const std::string& language, const nlohmann::json& article);
  int addTicket(const std::string& email, const nlohmann::json& ticket,
                const nlohmann::json& messages = nlohmann::json::array());
  nlohmann::json tickets(const std::string& email) const;
  // The messages of one of the user's tickets, oldest first (empty when there is no such ticket).
  nlohmann::json ticketMessages(const std::string& email, int ticketId) const;
  void addInviteCode(const std::string& email, const std::string& code);
  void setInviteStat(const std::string& email, const std::vector<int64_t>& stat);
  // Wallet and commission balance in cents (what the transfer moves between).
  void setBalances(const std::string& email, int64_t balance, int64_t commissionBalance);
  UserSeed userSeed(const std::string& email) const;
  void addCommission(const std::string& email, const nlohmann::json& record);
  void setCheckInStatus(const std::string& email, const nlohmann::json& status);
  void setCheckInResult(const nlohmann::json& data);
  void setTrafficLog(const std::string& email, const nlohmann::json& data);
  void setServerList(const nlohmann::json& servers);
  // Node fingerprint: enabled by default ("vuskfp1:<count>-<sha1 of the list>"); off -> 404.
  void setNodesFingerprintEnabled(bool on);
  void setNodesFingerprint(const std::string& fp);  // a fixed answer instead
  // Knowledge base: `language` answers an empty list (and counts as a language the panel has).
  void setKnowledgeEmpty(const std::string& language);
  // Demo articles: "zh-CN" in two categories ("Getting started" with an ordinary article, one
  // without a body and one whose body is over 2 MB; "Clients" with a link-heavy one), and an
  // empty "en" list. Ids 901-904.
  void addDemoKnowledge();
  // The body of the demo article over 2 MB (id 903).
  static std::string largeKnowledgeBody();

  // ---- server extension: subscription endpoints --------------------------------------------
  // Paths (with "{token}") of the plain and the enciphered endpoint.
  std::string plainSubscriptionPath() const;
  std::string encryptedSubscriptionPath() const;
  // The remote configuration's "subscription" section that points at `baseUrl`.
  nlohmann::json remoteSubscriptionSection(const std::string& baseUrl) const;
  // true (default): {"data": payload}; false: the payload as the whole body.
  void setEncryptedAnswerAsJson(bool json);

  // A small proxy-core configuration with three nodes, two groups and rules.
  static std::string demoSubscriptionYaml(const std::string& label = "Demo");

 protected:
  Answer handle(const Incoming& in) override;

 private:
  using State = PanelState;
  // One field of the store, read or replaced under its lock.
  template <typename T>
  T field(T State::*member) const;
  template <typename T>
  void setField(T State::*member, T value);
  // Replaces one field of the user with that e-mail (throws when there is none).
  template <typename Member, typename T>
  void setUserField(const std::string& email, Member member, T value);

  PanelOptions options_;
  std::unique_ptr<State> state_;
};

}  // namespace vusk::testbed
