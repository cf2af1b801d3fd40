/*
 * Turns panel answers into comparable strings and drives the check that compares them with the
 * last one accepted. A check passes the in-flight flag, the rate limit, the pause and a random
 * delay before it asks, then either re-pulls the subscription or hands over to the stale refresh.
 * After a change it stores the new fingerprint only once the re-pull succeeded, so a failed pull
 * leaves the change to be found again. Downloads started elsewhere go through pending_, which
 * becomes known_ only on commit.
 */
#include "subscription/node_change_watcher.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdint>

#include "foundation/error_text.h"
#include "foundation/logger.h"

namespace vusk {

// A wrong shape gives none instead of an error; fetchNodesFingerprint then marks the endpoint
// unavailable and turns to the server list.
std::optional<QString> parseNodesFingerprint(const Json& answer) {
  static const QRegularExpression form(QStringLiteral("^vuskfp1:\\d+-[0-9a-f]{40}$"));
  if (!answer.is_object()) return std::nullopt;
  const auto data = answer.find("data");
  if (data == answer.end() || !data->is_object()) return std::nullopt;
  const auto fp = data->find("fp");
  if (fp == data->end() || !fp->is_string()) return std::nullopt;
  const QString text = QString::fromStdString(fp->get<std::string>());
  if (!form.match(text).hasMatch()) return std::nullopt;
  return text;
}

QString fnv1a64SignedHex(const QByteArray& bytes) {
  std::uint64_t h = 14695981039346656037ULL;
  for (char c : bytes) {
    // The cast to unsigned char matters: where char is signed, a byte of 0x80 or above would
    // otherwise be sign-extended and flip the upper bits too.
    h ^= std::uint64_t(static_cast<unsigned char>(c));
    h *= 1099511628211ULL;
  }
  // With the top bit set the value is negative as a signed number, so its two's complement
  // magnitude is printed after a minus: all 64 bits set gives "-1".
  if (h >> 63) return QStringLiteral("-") + QString::number(~h + 1, 16);
  return QString::number(h, 16);
}

std::optional<QString> nodesSignatureFromServerList(const std::optional<QString>& body) {
  if (!body || body->isEmpty()) return std::nullopt;
  try {
    const Json doc = Json::parse(body->toStdString());
    if (!doc.is_object()) return std::nullopt;
    const auto data = doc.find("data");
    if (data == doc.end() || !data->is_array()) return std::nullopt;
    QStringList lines;
    for (const Json& element : *data) {
      // One unusable element voids the whole signature, because a signature over the remaining
      // elements would look like a changed node list.
      if (!element.is_object()) return std::nullopt;
      const auto id = element.find("id");
      if (id == element.end() || id->is_null()) return std::nullopt;
      // An array fixes the field order, and an absent field becomes null, so absent and explicit
      // null give the same line. Fields outside this list do not affect the signature, but the
      // order of the elements does.
      Json line = Json::array();
      for (const char* key : {"id", "type", "name", "rate", "tags", "version"}) {
        const auto v = element.find(key);
        line.push_back(v == element.end() ? Json(nullptr) : *v);
      }
      lines << QString::fromStdString(line.dump());
    }
    // The hash brings its own sign, so two dashes can meet: an empty "data" array gives
    // "nodes2:0--340d631b7bdddcdb".
    return QStringLiteral("nodes2:") + QString::number(lines.size()) + u'-' +
           fnv1a64SignedHex(lines.join(u'\n').toUtf8());
  } catch (...) {
    return std::nullopt;
  }
}

QCoro::Task<NodesFingerprintAnswer> fetchNodesFingerprint(NodesFingerprintRequests requests,
                                                          FingerprintEndpointMark& mark,
                                                          Clock& clock,
                                                          std::optional<QString> known) {
  const QDateTime now = clock.now();
  bool markAfter = false;
  if (!mark.unavailableUntil || *mark.unavailableUntil <= now) {
    std::exception_ptr failure;
    std::optional<QString> fp;
    try {
      Json answer = co_await requests.getFingerprint();
      fp = parseNodesFingerprint(answer);
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      const std::optional<int> status =
          requests.httpStatusOf ? requests.httpStatusOf(failure) : std::nullopt;
      // An empty status also differs from 404, so a failure without a status, or with no
      // httpStatusOf hook, is rethrown and the server list is not asked.
      if (status != 404) std::rethrow_exception(failure);
      markAfter = true;
    } else if (fp) {
      mark.unavailableUntil.reset();
      // With nothing known, a valid fingerprint compares as changed; the watcher sorts out that
      // first answer itself.
      co_return NodesFingerprintAnswer{fp != known, fp};
    } else {
      markAfter = true;
    }
  }
  // Taken before the await, because the clock may be gone by the time the list arrives.
  const LifeWatch clockLife = clock.life();
  ServerListAnswer list = co_await requests.fetchServerList();
  // The two sources use different prefixes, so a known "vuskfp1:" value never equals a "nodes2:"
  // signature, and switching source reports a change.
  const std::optional<QString> signature = nodesSignatureFromServerList(list.body);
  // Set only after the list request returned. If that request throws, no mark is left and the next
  // call tries the endpoint again.
  if (markAfter && clockLife) mark.unavailableUntil = clock.now().addMSecs(24LL * 3600 * 1000);
  co_return NodesFingerprintAnswer{signature != known, signature};
}

namespace {
QCoro::Task<NodesFingerprintAnswer> answerWithoutRequest(std::optional<QString> known) {
  co_return NodesFingerprintAnswer{false, known};
}
}  // namespace

std::function<QCoro::Task<NodesFingerprintAnswer>(std::optional<QString>)> watcherFetchFunction(
    std::function<bool()> sdkInitialized, NodesFingerprintRequests requests,
    FingerprintEndpointMark& mark, Clock& clock) {
  // The returned function keeps plain pointers, so mark and clock must outlive it. The lambda is
  // not itself a coroutine: it passes copies to one, so a running fetch does not depend on the
  // closure staying alive.
  FingerprintEndpointMark* markPtr = &mark;
  Clock* clockPtr = &clock;
  return [sdkInitialized, requests, markPtr, clockPtr](std::optional<QString> known) {
    if (sdkInitialized && !sdkInitialized()) return answerWithoutRequest(std::move(known));
    return fetchNodesFingerprint(requests, *markPtr, *clockPtr, std::move(known));
  };
}

// The limit is inclusive: an update at 12:00:00 counts as old from 13:00:00 on.
bool isOlderThanOneHour(const std::optional<QDateTime>& lastUpdate, const QDateTime& now) {
  if (!lastUpdate || !lastUpdate->isValid()) return false;
  return now >= lastUpdate->addSecs(3600);
}

NodeChangeWatcher::NodeChangeWatcher(Clock& clock, NodeWatcherHooks hooks)
    : clock_(&clock), hooks_(std::move(hooks)) {
  // bounded() excludes its upper limit, hence max + 1 to make max itself possible.
  if (!hooks_.randomUpTo)
    hooks_.randomUpTo = [](int max) { return int(QRandomGenerator::global()->bounded(max + 1)); };
}

NodeChangeWatcher::~NodeChangeWatcher() = default;

bool NodeChangeWatcher::paused() const { return pauseEnd_ && *pauseEnd_ > clock_->now(); }

QCoro::Task<bool> NodeChangeWatcher::staleRefresh() {
  if (!hooks_.refreshIfSubscriptionStale) co_return false;
  const bool r = co_await hooks_.refreshIfSubscriptionStale();
  co_return r;
}

QCoro::Task<bool> NodeChangeWatcher::checkNodesFingerprint() {
  const QDateTime now = clock_->now();
  if (checkInFlight_) co_return false;
  // Measured from the start of the last admitted check, whatever its outcome: 59,000 ms later is
  // refused, 60,000 ms later goes ahead.
  if (lastCheck_ && lastCheck_->msecsTo(now) < kCheckInterval.count()) co_return false;
  checkInFlight_ = true;
  lastCheck_ = now;
  const LifeWatch life = life_.watch();
  // Clears the in-flight flag on every way out, exceptions included. The life test keeps it from
  // writing into a watcher destroyed during an await.
  struct ClearFlag {
    bool* flag;
    LifeWatch life;
    ~ClearFlag() {
      if (life) *flag = false;
    }
  } clear{&checkInFlight_, life};

  // A pause stops only the fingerprint question; the stale refresh still runs. An expired pause is
  // removed here and the check goes on.
  if (pauseEnd_) {
    if (*pauseEnd_ > now) {
      const bool r = co_await staleRefresh();
      co_return r;
    }
    pauseEnd_.reset();
  }
  const int delayMs = hooks_.randomUpTo(kMaxStartDelayMs);
  co_await clock_->sleep(Millis(delayMs));
  if (!life) co_return false;

  std::optional<NodesFingerprintAnswer> answer;
  std::exception_ptr failure;
  try {
    // A missing fetch hook is treated as a failed ask, so it counts towards the pause.
    if (!hooks_.fetch) throw std::runtime_error("no fingerprint source");
    const std::optional<QString> known = known_;
    NodesFingerprintAnswer a = co_await hooks_.fetch(known);
    answer = a;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!life) co_return false;
  if (failure) {
    // The third failure in a row starts the pause and zeroes the count, so after the pause it
    // again takes three failures to start another.
    if (++failures_ >= kFailuresBeforePause) {
      failures_ = 0;
      pauseEnd_ = clock_->now().addMSecs(kPause.count());
      appLog(QStringLiteral("[节点变化] 连续 3 次问不到节点指纹,歇 60 "
                            "分钟再问(仍有故障触发和定时更新): ") +
             exceptionText(failure));
    }
    co_return false;
  }
  failures_ = 0;
  const bool first = !known_;
  // The fingerprint is compared with known_ again because known_ may have moved during the await.
  // If the ask went out with A, the answer is B, and a download committed B meanwhile, this is no
  // change and nothing is pulled twice.
  const bool changed = answer->changed && answer->fingerprint && answer->fingerprint != known_;
  // On a real change known_ keeps the old value until the re-pull below has succeeded.
  if (answer->fingerprint && (first || !changed)) known_ = answer->fingerprint;
  const QString outcome = !answer->fingerprint ? QStringLiteral("没拿到指纹(这一路不起作用)")
                          : first              ? QStringLiteral("记下指纹")
                          : changed            ? QStringLiteral("变了")
                                               : QStringLiteral("没变");
  appLog(QStringLiteral("[节点变化] 问了面板(后台刷新): ") + outcome);
  if (first || !changed) {
    const bool r = co_await staleRefresh();
    co_return r;
  }
  appLog(QStringLiteral("[节点变化] 面板的节点列表变了(后台刷新) → 重新拉订阅"));
  bool pulled = false;
  if (hooks_.repullSubscriptionOnce) {
    const bool r = co_await hooks_.repullSubscriptionOnce();
    pulled = r;
  }
  // life is tested before known_ is written, since the watcher may have been destroyed during the
  // re-pull.
  if (!pulled || !life) co_return false;
  known_ = answer->fingerprint;
  nodeFailureRepulls_ = 0;
  co_return true;
}

QCoro::Task<void> NodeChangeWatcher::primeNodesFingerprint() {
  if (paused() || !hooks_.fetch) co_return;
  const LifeWatch life = life_.watch();
  try {
    const std::optional<QString> none;
    // Asks with no known value because only the fingerprint matters here; the answer's changed
    // flag is ignored.
    NodesFingerprintAnswer a = co_await hooks_.fetch(none);
    if (a.fingerprint && life) pending_ = a.fingerprint;
  } catch (...) {
  }
}

void NodeChangeWatcher::commitPendingNodesFingerprint() {
  // Without a pending value the known fingerprint stays as it was.
  if (pending_) known_ = pending_;
  pending_.reset();
}

void NodeChangeWatcher::dropPendingNodesFingerprint() { pending_.reset(); }

// checkInFlight_ is left alone on purpose: a running check still owns it and clears it when it
// ends.
void NodeChangeWatcher::reset() {
  known_.reset();
  pending_.reset();
  lastCheck_.reset();
  failures_ = 0;
  pauseEnd_.reset();
  nodeFailureRepulls_ = 0;
  if (hooks_.forgetStaleRefresh) hooks_.forgetStaleRefresh();
}

}  // namespace vusk
