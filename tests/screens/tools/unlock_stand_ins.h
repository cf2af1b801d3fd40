#pragma once

// The unlock check's outside world on loopback: a stand-in core whose mixed port dials every
// service name at 127.0.0.1, and one HTTPS stand-in (plus a plain HTTP one) that plays all the
// services' hosts with answers scripted per test.

#include <QSslCertificate>

#include "core_test_support.h"
#include "screens/tools/unlock/unlock_probes.h"
#include "stand_in_fixture.h"
#include "testbed/http/service_hosts.h"

namespace vusk::test {

class UnlockStandIns : public StandInFixture {
 protected:
  // SetUp hands this one list to the HTTPS listener and to the core's hosts map, so a host added
  // to serviceHosts() must be added here too. The first five names belong to no service and are
  // free for a test's own routes.
  static std::vector<std::string> names() {
    return {"a.test",      "b.test",     "www.shop.test",    "api.shop.test", "elsewhere.test",
            "speed.test",  "nflx.test",  "edge.disney.test", "disney.test",   "www.disney.test",
            "yt.test",     "chat.test",  "api.chat.test",    "claude.test",   "gemini.test",
            "tiktok.test", "prime.test", "spotify.test",     "bili.test",     "ani.test"};
  }

  void SetUp() override {
    StandInFixture::SetUp();
    services_ = std::make_unique<testbed::ServiceHosts>();
    https_ = services_->addHttps("https", "127.0.0.1", names());
    http_ = services_->addHttp("http");
    Json cfg = standInConfig();
    Json hosts = Json::object();
    for (const std::string& n : names()) hosts[n] = "127.0.0.1";
    cfg["hosts"] = hosts;
    startCore(cfg);
    // newClient() passes this port on. A fatal failure in SetUp keeps the test body from running
    // against a core without one.
    ASSERT_GT(core_->mixedPort(), 0);
  }
  void TearDown() override {
    services_->stop();
    StandInFixture::TearDown();
  }

  // fromData returns an empty list, not an error, when the text holds no certificate.
  QList<QSslCertificate> roots() const {
    return QSslCertificate::fromData(QByteArray::fromStdString(services_->ca().certPem()));
  }
  std::shared_ptr<screens::tools::UnlockProbeClient> newClient(Clock& clock = systemClock()) {
    return std::make_shared<screens::tools::UnlockProbeClient>(core_->mixedPort(), clock, roots());
  }
  // "host:port" of the HTTPS stand-in.
  QString at(const std::string& host) const {
    // The port comes from the running listener, so "claude.test" on port 8443 would give
    // "claude.test:8443".
    return QString::fromStdString(host + ":" + std::to_string(https_.port));
  }
  QString httpsUrl(const std::string& host, const std::string& path) const {
    return QStringLiteral("https://") + at(host) + QString::fromStdString(path);
  }
  std::string httpsUrlText(const std::string& host, const std::string& path) const {
    return httpsUrl(host, path).toStdString();
  }
  std::string httpUrlText(const std::string& host, const std::string& path) const {
    return "http://" + host + ":" + std::to_string(http_.port) + path;
  }

  screens::tools::UnlockServiceHosts serviceHosts() const {
    screens::tools::UnlockServiceHosts h;
    h.netflixSpeedTest = at("speed.test");
    h.netflixWeb = at("nflx.test");
    h.disneyEdge = at("edge.disney.test");
    h.disneyHome = at("disney.test");
    h.disneyWww = at("www.disney.test");
    h.youtube = at("yt.test");
    h.chatgptSite = at("chat.test");
    h.chatgptApi = at("api.chat.test");
    h.claude = at("claude.test");
    h.gemini = at("gemini.test");
    h.tiktok = at("tiktok.test");
    h.primeVideo = at("prime.test");
    h.spotify = at("spotify.test");
    h.bilibili = at("bili.test");
    h.bahamut = at("ani.test");
    return h;
  }

  void route(const std::string& host, const std::string& path, int status, std::string body,
             std::vector<std::pair<std::string, std::string>> headers = {}) {
    testbed::ServiceHosts::Route r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    services_->setRoute(host, path, std::move(r));
  }

  std::unique_ptr<testbed::ServiceHosts> services_;
  testbed::ListenerInfo https_;
  testbed::ListenerInfo http_;
};

}  // namespace vusk::test
