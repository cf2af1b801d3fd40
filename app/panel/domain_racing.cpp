#include "panel/domain_racing.h"

#include <QFile>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslError>
#include <algorithm>
#include <set>
#include <utility>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/started_task.h"
#include "panel/built_in_proxy.h"
#include "panel/panel_transport.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("domain_racing_service"));
  return l;
}

QString routeOf(bool viaProxy, const std::optional<QString>& proxy) {
  return viaProxy ? QStringLiteral("代理: ") + maskSocksUrl(proxy.value_or(QString()))
                  : QStringLiteral("直连");
}

QString stripScheme(const QString& d) {
  if (d.startsWith(QStringLiteral("https://"))) return d.mid(8);
  if (d.startsWith(QStringLiteral("http://"))) return d.mid(7);
  return d;
}

// A proxy of a probe split into its parts: SOCKS URLs (socks5:// and socks5h://) through the
// built-in proxy's parser, everything else through the download proxy parser.
SocksSettings splitProxy(const QString& proxy, QString* host) {
  SocksSettings s;
  if (isSocksUrl(proxy)) {
    const BuiltInProxyAddress a = parseBuiltInProxyUrl(proxy);
    *host = a.host;
    s.port = a.port;
    s.username = a.username;
    s.password = a.password;
  } else {
    const ParsedDownloadProxy p = parseProxyHostPort(proxy);
    *host = p.host;
    s.port = p.port.toInt();
    s.username = p.username;
    s.password = p.password;
  }
  return s;
}

}  // namespace

QString DomainTestResult::toString() const {
  return QStringLiteral("DomainTestResult(domain: ") + maskHost(domain) +
         (viaProxy ? QStringLiteral(" [代理: ") + maskSocksUrl(proxy.value_or(QString())) + u']'
                   : QStringLiteral(" [直连]")) +
         QStringLiteral(", success: ") +
         (success ? QStringLiteral("true") : QStringLiteral("false")) +
         (success ? QString() : QStringLiteral(", error: ") + error.value_or(QString())) +
         QStringLiteral(", responseTime: ") + QString::number(responseTime) + QStringLiteral("ms)");
}

QString DomainRacingResult::toString() const {
  return QStringLiteral("DomainRacingResult(domain: ") + maskHost(domain) +
         (viaProxy ? QStringLiteral(" [代理: ") + maskSocksUrl(proxy.value_or(QString())) + u']'
                   : QStringLiteral(" [直连]")) +
         QStringLiteral(", responseTime: ") + QString::number(responseTime) + QStringLiteral("ms)");
}

bool isIpPortTarget(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}|\\[?[0-9a-fA-F:]+\\]?):\\d+$"));
  return re.match(text).hasMatch();
}

QString panelProbeUrl(const QString& domain, const QString& apiPrefix) {
  QString url =
      domain.startsWith(QStringLiteral("http://")) || domain.startsWith(QStringLiteral("https://"))
          ? domain
          : QStringLiteral("https://") + domain;
  if (isIpPortTarget(stripScheme(url)))
    log().info(QStringLiteral("[域名竞速] IP+端口测试: ") + redactUrl(url));
  else
    log().info(QStringLiteral("[域名竞速] 域名测试: ") + redactUrl(url));
  if (url.endsWith(u'/')) url.chop(1);
  QString prefix = apiPrefix.isEmpty() ? QStringLiteral("/api/v1") : apiPrefix;
  if (!prefix.startsWith(u'/')) prefix.prepend(u'/');
  while (prefix.endsWith(u'/')) prefix.chop(1);
  return url + prefix + QStringLiteral("/guest/comm/config");
}

QList<DomainRacingResult> sortAndDedupeRaceResults(QList<DomainRacingResult> results) {
  std::stable_sort(results.begin(), results.end(),
                   [](const auto& a, const auto& b) { return a.responseTime < b.responseTime; });
  QList<DomainRacingResult> out;
  std::set<QString> seen;
  for (const auto& r : results)
    if (seen.insert(r.domain.toLower()).second) out << r;
  return out;
}

DomainRacer::DomainRacer(Clock& clock, QString apiPrefix)
    : clock_(clock), apiPrefix_(std::move(apiPrefix)) {}

void DomainRacer::setCustomCaPath(std::optional<QString> path) {
  caPath_ = std::move(path);
  customRoots_.reset();  // a store loaded from an earlier path no longer counts
}

std::optional<QList<QSslCertificate>> DomainRacer::loadCustomCaCertificate() {
  if (customRoots_) return customRoots_;
  if (!caPath_ || caPath_->isEmpty()) {
    log().info(QStringLiteral("[域名竞速] 未配置CA证书路径，跳过证书加载"));
    return std::nullopt;
  }
  log().info(QStringLiteral("[域名竞速] 加载自定义CA证书: ") + *caPath_);
  QFile f(QStringLiteral(":/") + *caPath_);
  if (!f.exists()) f.setFileName(*caPath_);
  QList<QSslCertificate> roots;
  if (f.open(QIODevice::ReadOnly)) roots = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
  if (roots.isEmpty()) {
    // Nothing is stored: the next probe tries again; this one uses the platform's roots.
    log().error(QStringLiteral("[域名竞速] CA证书加载失败"),
                f.isOpen() ? QStringLiteral("no certificate in the file") : f.errorString());
    return std::nullopt;
  }
  customRoots_ = roots;
  log().info(QStringLiteral("[域名竞速] CA证书加载成功"));
  return customRoots_;
}

QCoro::Task<DomainTestResult> DomainRacer::probePanelDomain(QString domain,
                                                            DownloadCancelTokenPtr token,
                                                            int number, bool viaProxy,
                                                            std::optional<QString> proxy) {
  const qint64 started = clock_.monotonic().count();
  const QString route = routeOf(viaProxy, proxy);
  const QString n = QString::number(number);
  const QString masked = maskHost(domain);
  log().info(QStringLiteral("[域名竞速] 开始测试域名 #") + n + QStringLiteral(": ") + masked +
             QStringLiteral(" [") + route + u']');
  const QString url = panelProbeUrl(domain, apiPrefix_);
  log().info(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" 测试URL: ") +
             redactUrl(url) + QStringLiteral(" [") + route + u']');
  DomainTestResult result{domain, false, 0, std::nullopt, viaProxy, proxy};
  // The racer cancels the token when it goes: from then on nothing of it is read.
  auto finish = [&](bool ok, std::optional<QString> error) {
    result.success = ok;
    result.error = std::move(error);
    result.responseTime = token->cancelled() ? 0 : clock_.monotonic().count() - started;
    return result;
  };
  PlatformClientOptions options;
  const bool customCa = isIpPortTarget(stripScheme(domain)) && !viaProxy && caPath_;
  if (customCa) {
    log().info(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" 使用自定义CA证书 [") +
               route + u']');
    // Trusts exactly the custom CA's certificates; the name check stays on.
    if (auto roots = loadCustomCaCertificate()) options.trustedRoots = *roots;
  } else {
    log().info(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" 使用默认HttpClient [") +
               route + u']');
  }
  std::optional<QString> setupError;
  if (viaProxy && proxy) {
    try {
      QString host;
      SocksSettings socks = splitProxy(*proxy, &host);
      socks.address = co_await resolveProxyHost(host, clock_);
      options.socks = socks;
      log().info(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" 配置SOCKS5代理: ") +
                 maskHost(host) + u':' + QString::number(socks.port));
    } catch (const std::exception& e) {
      setupError = QString::fromUtf8(e.what());
    }
  }
  if (token->cancelled()) co_return finish(false, QStringLiteral("测试被取消"));
  if (setupError) {
    log().warn(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" (") + masked +
               QStringLiteral(") 测试失败: ") + *setupError);
    co_return finish(false, QStringLiteral("连接失败: ") + *setupError);
  }
  auto client = std::make_shared<PanelPlatformClient>(clock_, options);
  const auto listener = token->addCancelListener([client] { client->close(); });
  auto request = std::make_shared<PanelRequest>();
  request->path = url;
  request->headers["user-agent"] = printableSubscriptionUserAgent().toUtf8();
  request->headers["accept"] = "*/*";
  int status = 0;
  std::optional<HttpFailure> failure;
  try {
    const PanelResponse r = co_await client->send(request, kConnectLimit, kHeadLimit);
    status = r.status;
  } catch (const HttpFailure& f) {
    if (f.response)
      status = f.response->status;
    else
      failure = f;
  }
  token->removeCancelListener(listener);
  client->close();
  if (token->cancelled()) {
    log().info(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" 测试完成但已被取消"));
    co_return finish(false, QStringLiteral("测试被取消"));
  }
  if (failure) {
    if (failure->kind == HttpFailureKind::connectionTimeout ||
        failure->kind == HttpFailureKind::receiveTimeout) {
      log().warn(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" (") + masked +
                 QStringLiteral(") 超时"));
      co_return finish(false, QStringLiteral("连接超时"));
    }
    const QString err = failure->cause.value_or(failure->message.value_or(toString(failure->kind)));
    log().warn(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" (") + masked +
               QStringLiteral(") 测试失败: ") + err);
    co_return finish(false, QStringLiteral("连接失败: ") + err);
  }
  if (status >= 500) {
    log().warn(QStringLiteral("[域名竞速] 域名 #") + n + QStringLiteral(" (") + masked +
               QStringLiteral(") HTTP ") + QString::number(status) + QStringLiteral(",判不可达"));
    co_return finish(false, QStringLiteral("HTTP ") + QString::number(status));
  }
  DomainTestResult ok = finish(true, std::nullopt);
  log().info(QStringLiteral("[域名竞速] 🏆 域名 #") + n + QStringLiteral(" (") + masked +
             QStringLiteral(") [") + route + QStringLiteral("] 测试成功（HTTP ") +
             QString::number(status) + QStringLiteral("），响应时间: ") +
             QString::number(ok.responseTime) + QStringLiteral("ms"));
  co_return ok;
}

DownloadCancelTokenPtr DomainRacer::newProbeToken() {
  std::erase_if(probes_, [](const std::weak_ptr<CancelSignal>& t) { return t.expired(); });
  auto token = newCancelToken();
  probes_.push_back(token);
  return token;
}

void DomainRacer::cancelAll() {
  // Taken out first: a cancelled probe ends at once and its race may start no other, but the
  // list is not walked while it changes.
  const auto probes = std::exchange(probes_, {});
  for (const auto& weak : probes)
    if (const auto token = weak.lock()) token->cancel();
}

QCoro::Task<std::optional<DomainRacingResult>> DomainRacer::racePanelDomains(QStringList domains,
                                                                             bool addScheme,
                                                                             QStringList proxies) {
  if (domains.isEmpty()) co_return std::nullopt;
  const int total = int((proxies.size() + 1) * domains.size());
  log().info(QStringLiteral("[域名竞速] 开始竞速测试 ") + QString::number(domains.size()) +
             QStringLiteral(" 个域名") +
             (proxies.isEmpty()
                  ? QString()
                  : QStringLiteral("（每个测试直连+") + QString::number(proxies.size()) +
                        QStringLiteral("个代理）")) +
             QStringLiteral("，共 ") + QString::number(total) + QStringLiteral(" 个测试"));
  struct Race {
    std::optional<DomainRacingResult> decided;
    bool decidedFlag = false;
    int ended = 0;
    QStringList reasons;
    std::vector<DownloadCancelTokenPtr> tokens;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
  };
  auto race = std::make_shared<Race>();
  int number = 0;
  for (const QString& d : domains) {
    std::vector<std::pair<bool, std::optional<QString>>> routes{{false, std::nullopt}};
    for (const QString& p : proxies) routes.push_back({true, p});
    for (const auto& [via, proxy] : routes) {
      auto token = newProbeToken();
      race->tokens.push_back(token);
      const int num = number++;
      auto started = startTask<DomainTestResult>(probePanelDomain(d, token, num, via, proxy));
      whenDone<DomainTestResult>(started, [race, started, num, total] {
        ++race->ended;
        if (started->error) {
          race->reasons << QStringLiteral("域名#") + QString::number(num) + QStringLiteral("异常");
        } else {
          const DomainTestResult& r = *started->value;
          const QString route = routeOf(r.viaProxy, r.proxy);
          if (r.success && !race->decidedFlag) {
            race->decidedFlag = true;
            log().info(QStringLiteral("[域名竞速] 🏆 域名 #") + QString::number(num) +
                       QStringLiteral(" (") + maskHost(r.domain) + QStringLiteral(") [") + route +
                       QStringLiteral("] 获胜！响应时间: ") + QString::number(r.responseTime) +
                       QStringLiteral("ms"));
            race->decided = DomainRacingResult{r.domain, r.viaProxy,
                                               r.viaProxy ? r.proxy : std::nullopt, r.responseTime};
            for (auto& t : race->tokens) t->cancel();
            race->gate->open();
          } else if (!r.success && !race->decidedFlag) {
            log().info(QStringLiteral("[域名竞速] ❌ 域名 #") + QString::number(num) +
                       QStringLiteral(" (") + maskHost(r.domain) + QStringLiteral(") [") + route +
                       QStringLiteral("] 失败: ") + r.error.value_or(QString()) +
                       QStringLiteral(", 用时: ") + QString::number(r.responseTime) +
                       QStringLiteral("ms"));
            race->reasons << QStringLiteral("域名#") + QString::number(num) + QStringLiteral(" (") +
                                 maskHost(r.domain) + QStringLiteral(") [") + route +
                                 QStringLiteral("]: ") + r.error.value_or(QString());
          }
        }
        if (race->ended == total && !race->decidedFlag) {
          log().warn(QStringLiteral("[域名竞速] 所有域名测试都失败: ") +
                     race->reasons.join(QStringLiteral("; ")));
          race->decidedFlag = true;
          race->gate->open();
        }
      });
    }
  }
  co_await Gate::wait(race->gate);
  std::optional<DomainRacingResult> winner = race->decided;
  if (winner && addScheme) winner->domain = withHttpsScheme(winner->domain);
  co_return winner;
}

QCoro::Task<QList<DomainRacingResult>> DomainRacer::racePanelDomainsFull(
    QStringList domains, std::function<void(QList<DomainRacingResult>)> onComplete,
    QStringList proxies) {
  if (domains.isEmpty()) co_return QList<DomainRacingResult>{};
  const int total = int((proxies.size() + 1) * domains.size());
  log().info(QStringLiteral("[域名竞速] 全量收集：") + QString::number(domains.size()) +
             QStringLiteral(" 域名") +
             (proxies.isEmpty() ? QString()
                                : u'+' + QString::number(proxies.size()) + QStringLiteral("代理")) +
             QStringLiteral("，共 ") + QString::number(total) + QStringLiteral(" 测试，超时 20s"));
  struct Full {
    QList<DomainRacingResult> reachable;
    int ended = 0;
    bool collectionDone = false;
    std::shared_ptr<Gate> early = std::make_shared<Gate>();
    std::function<void()> onCollected;
    Clock::TimerId timer = 0;
  };
  auto full = std::make_shared<Full>();
  auto endCollection = [full] {
    if (full->collectionDone) return;
    full->collectionDone = true;
    full->early->open();
    // Taken out first: the delivery runs once, and nothing it holds stays with the state.
    const std::function<void()> collected = std::exchange(full->onCollected, nullptr);
    if (collected) collected();
  };
  full->timer = clock_.schedule(kFullRaceLimit, endCollection);
  Clock* clock = &clock_;
  int number = 0;
  for (const QString& d : domains) {
    std::vector<std::pair<bool, std::optional<QString>>> routes{{false, std::nullopt}};
    for (const QString& p : proxies) routes.push_back({true, p});
    for (const auto& [via, proxy] : routes) {
      auto started =
          startTask<DomainTestResult>(probePanelDomain(d, newProbeToken(), number++, via, proxy));
      whenDone<DomainTestResult>(started, [full, started, total, endCollection, clock] {
        ++full->ended;
        if (!started->error && started->value->success) {
          const DomainTestResult& r = *started->value;
          full->reachable << DomainRacingResult{withHttpsScheme(r.domain), r.viaProxy,
                                                r.viaProxy ? r.proxy : std::nullopt,
                                                r.responseTime};
          if (full->reachable.size() == 1) {
            log().info(QStringLiteral("[域名竞速] 🏆 首个可达域名: ") + maskHost(r.domain) +
                       QStringLiteral(" (") + QString::number(r.responseTime) +
                       QStringLiteral("ms)，提前返回"));
            full->early->open();
          }
        }
        if (full->ended == total) {
          clock->cancel(full->timer);
          endCollection();
        }
      });
    }
  }
  co_await Gate::wait(full->early);
  auto sorted = [](QList<DomainRacingResult> l) {
    std::stable_sort(l.begin(), l.end(),
                     [](const auto& a, const auto& b) { return a.responseTime < b.responseTime; });
    return l;
  };
  if (full->reachable.isEmpty()) {
    log().warn(QStringLiteral("[域名竞速] 全量收集完成：0/") + QString::number(total) +
               QStringLiteral(" 可达"));
    co_return QList<DomainRacingResult>{};
  }
  const QList<DomainRacingResult> early = sorted(full->reachable);
  log().info(QStringLiteral("[域名竞速] 提前返回 ") + QString::number(early.size()) +
             QStringLiteral(" 个可达域名，后台继续收集..."));
  // The state holds the delivery until the collection ends, so the delivery holds the state
  // weakly: a collection that never ends (its clock gone first) leaves no cycle behind.
  auto deliver = [weak = std::weak_ptr<Full>(full), total, onComplete, sorted] {
    const std::shared_ptr<Full> full = weak.lock();
    if (!full) return;
    const QList<DomainRacingResult> all = sorted(full->reachable);
    log().info(QStringLiteral("[域名竞速] 后台收集完成：") + QString::number(all.size()) + u'/' +
               QString::number(total) + QStringLiteral(" 可达"));
    if (onComplete) onComplete(all);
  };
  if (full->collectionDone)
    deliver();
  else
    full->onCollected = deliver;
  co_return early;
}

}  // namespace vusk::board
