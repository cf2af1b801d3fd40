#pragma once

// Subscriptions the panel's server extension enciphers: fetched from an endpoint of the remote
// configuration's subscription section with the user's token in its path (3 attempts, waits of
// 2 s and 4 s, 4xx final at once, one routed download after the last time-out or error),
// deciphered with the build key and stored as a new profile. An enciphered fetch that fails is
// never followed by a plain fetch of the same token.

#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>
#include <nlohmann/json.hpp>

#include "foundation/clock.h"
#include "foundation/lifetime.h"
#include "models/profile.h"

namespace vusk {

class SubscriptionDownloader;
class ProfileFileStore;

// The remote configuration's subscription section.
struct SubscriptionSectionEndpoint {
  QString name;
  QString path;
  bool isEncrypt = false;
};
struct SubscriptionSectionEntry {
  QString url;
  bool supportEncrypt = false;
  std::vector<SubscriptionSectionEndpoint> endpoints;
};
struct SubscriptionSection {
  std::vector<SubscriptionSectionEntry> urls;
  bool enableEncrypt = false;
  // {"urls": [{"url", "supportEncrypt", "endpoints": {name: {"path", "isEncrypt"}} }],
  //  "enableEncrypt"}; endpoints may also be a list of objects with a "name". Throws
  // std::invalid_argument for anything else.
  static SubscriptionSection fromJson(const nlohmann::json& j);
};

std::optional<SubscriptionSectionEndpoint> plainEndpointOf(const SubscriptionSectionEntry& entry);
std::optional<SubscriptionSectionEndpoint> encryptedEndpointOf(
    const SubscriptionSectionEntry& entry);
std::optional<SubscriptionSectionEntry> encryptCapableUrlInfo(const SubscriptionSection& s);
// The entry's URL with the endpoint path ("{token}" replaced) joined by one "/"; enciphered:
// with the client flag; plain: "flag=meta" appended.
QString subscriptionEntryUrl(const SubscriptionSectionEntry& entry, const QString& token,
                             bool encrypted);
std::optional<QString> configuredSubscriptionUrl(const SubscriptionSection& s, const QString& token,
                                                 bool wantEncrypted);
// The "token" query parameter, else a last path segment of 16 or more characters.
std::optional<QString> extractSubscriptionToken(const QString& url);
// The "token" query parameter, else a last path segment of 16 or more lower-case hex digits.
std::optional<QString> subscriptionTokenFromUrl(const QString& url);
bool isEncryptedSubscriptionUrl(const QString& url);

struct EncryptedPayload {
  bool success = false;
  std::optional<QString> data;
  std::optional<QString> usageHeader;
  std::optional<QString> error;
};

struct EncryptedSubscriptionResult {
  bool success = false;
  std::optional<QString> content;
  bool encrypted = false;
  std::optional<QString> decryptionKey;  // never logged
  std::optional<QString> usageHeader;
  std::optional<QString> error;
  static EncryptedSubscriptionResult failure(QString error) {
    EncryptedSubscriptionResult r;
    r.error = std::move(error);
    return r;
  }
};

EncryptedPayload extractEncryptedData(const QString& body, std::optional<QString> header);
SubscriptionInfo usageFromHeaderText(const std::optional<QString>& header);

// What the service reads of the rest of the app. Every member may be left empty.
struct EncryptedSubscriptionEnvironment {
  // Whether the enciphered mode is wanted (the build switch and "prefer_encrypt").
  std::function<bool()> encryptedFlowWanted;
  // The subscription section of the remote configuration; none when there is none. Throws
  // when the remote configuration is not initialised yet.
  std::function<std::optional<SubscriptionSection>()> subscriptionConfig;
  // The signed-in user's subscribe URL (waits for the panel SDK; throws when not ready).
  std::function<QCoro::Task<QString>()> loginSubscribeUrl;
  // The race of candidate URLs (the panel-domain race); none: no winner.
  std::function<QCoro::Task<std::optional<QString>>(std::vector<QString>)> raceCandidates;
  // The built-in proxy URL for app traffic, or none.
  std::function<std::optional<QString>()> apiInboundProxyUrl;
};

class EncryptedSubscriptionService {
 public:
  static constexpr int kMaxAttempts = 3;
  static constexpr Millis kRequestTimeout{30'000};

  EncryptedSubscriptionService(Clock& clock, SubscriptionDownloader& downloader,
                               ProfileFileStore& files, EncryptedSubscriptionEnvironment env = {});

  QCoro::Task<EncryptedPayload> fetchEncryptedPayload(QString url);
  QCoro::Task<EncryptedPayload> fetchEncryptedViaFallback(QString url, QString reason);
  QCoro::Task<std::optional<QString>> raceSubscriptionEndpoints(QString token, bool encrypted);
  QCoro::Task<EncryptedSubscriptionResult> fetchSubscriptionWithToken(QString token, bool race,
                                                                      bool encrypted);
  QCoro::Task<EncryptedSubscriptionResult> encryptedSubscriptionViaLogin(bool race, bool encrypted);
  QCoro::Task<EncryptedSubscriptionResult> plainSubscriptionFallback(QString token, bool race);
  QCoro::Task<EncryptedSubscriptionResult> smartSubscriptionFetch(std::optional<QString> token,
                                                                  bool race, bool encrypted);
  // Fails with "加密订阅处理失败: " + the inner error.
  QCoro::Task<Profile> downloadEncryptedSubscription(QString url);

  bool encryptedFlowWanted() const;

 private:
  std::optional<SubscriptionSection> remoteSubscriptionConfig() const;

  Clock* clock_;
  SubscriptionDownloader* downloader_;
  ProfileFileStore* files_;
  EncryptedSubscriptionEnvironment env_;
  Lifetime life_;
};

}  // namespace vusk
