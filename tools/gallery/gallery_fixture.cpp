#include "gallery_fixture.h"

#include <QDir>
#include <QFile>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "gallery_client.h"

#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"

namespace vusk::gallery {

GalleryFixture::GalleryFixture(FixtureOptions options) : options_(std::move(options)) {
  if (!root_.isValid()) throw std::runtime_error("cannot make a temporary folder");
  for (const char* sub : {"platform", "data", "config", "cache", "runtime"})
    QDir(root_.path()).mkpath(sub);
  QFile::setPermissions(root_.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setEnv("VUSK_PLATFORM_ROOT", platformRoot().toStdString());
  setEnv("XDG_DATA_HOME", dataFolder().toStdString());
  setEnv("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("config")).toStdString());
  setEnv("XDG_CACHE_HOME", root_.filePath(QStringLiteral("cache")).toStdString());
  setEnv("XDG_RUNTIME_DIR", root_.filePath(QStringLiteral("runtime")).toStdString());
}

GalleryFixture::~GalleryFixture() {
  shutDown();
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->value)
      qputenv(it->name, *it->value);
    else
      qunsetenv(it->name);
  }
}

void GalleryFixture::shutDown() {
  if (own_) {
    try {
      QCoro::waitFor(own_->stop());
    } catch (const std::exception& e) {
      qWarning("vusk-gallery: stopping the client failed: %s", e.what());
    }
    if (client_ == own_.get()) client_ = nullptr;
    own_.reset();
  }
  signedIn_ = connected_ = false;
  if (storage_) storage_->stop();
  if (panel_) panel_->stop();
  storage_.reset();
  panel_.reset();
}

void GalleryFixture::setEnv(const char* name, const std::string& value) {
  std::optional<QByteArray> old;
  if (qEnvironmentVariableIsSet(name)) old = qgetenv(name);
  saved_.push_back({name, std::move(old)});
  qputenv(name, QByteArray::fromStdString(value));
}

QString GalleryFixture::platformRoot() const { return root_.filePath(QStringLiteral("platform")); }
QString GalleryFixture::dataFolder() const { return root_.filePath(QStringLiteral("data")); }

void GalleryFixture::startPeers() {
  if (panel_) return;
  testbed::PanelOptions po;
  po.flavour = testbed::flavourFromString(options_.flavour.toStdString());
  panel_ = std::make_unique<testbed::PanelServer>(po);
  testbed::UserSeed demo;
  demo.email = kDemoEmail;
  demo.password = kDemoPassword;
  panel_->addUser(demo);
  const auto http = panel_->addHttp("http", "127.0.0.1");
  panelUrl_ = http.baseUrl();

  storage_ = std::make_unique<testbed::StorageServer>(panel_->xorKey());
  nlohmann::json extra = nlohmann::json::object();
  extra["subscription"] = panel_->remoteSubscriptionSection(panelUrl_);
  extra["features"] = {{"checkin_enabled", true}, {"mail_login_enabled", true}};
  const nlohmann::json doc = testbed::StorageServer::remoteConfig(
      testbed::toString(po.flavour), {panelUrl_}, extra, panel_->apiPrefix());
  storage_->putPlain("/vusk/config.json", doc);
  storage_->putEnciphered("/vusk/config.enc", doc);
  const auto listener = storage_->addHttp("http", "127.0.0.1");
  storageUrl_ = listener.baseUrl();

  // The same settings the run script hands the client.
  setEnv("VUSK_XOR_KEY", panel_->xorKey());
  setEnv("VUSK_PANEL_URL", panelUrl_);
  setEnv("VUSK_PANEL_TYPE", testbed::toString(po.flavour));
  setEnv("VUSK_PANEL_API_PREFIX", panel_->apiPrefix());
  setEnv("VUSK_REMOTE_CONFIG_URL", storageUrl_ + "/vusk/config.json");
  setEnv("VUSK_REMOTE_CONFIG_URLS",
         storageUrl_ + "/vusk/config.json," + storageUrl_ + "/vusk/config.enc");
}

QCoro::Task<void> GalleryFixture::ensure(Needs needs) {
  if (needs == Needs::nothing) co_return;
  startPeers();
  if (!client_ && options_.ownClient) {
    if (!own_) own_ = std::make_unique<CompositionClient>(dataFolder());
    client_ = own_.get();
  }
  if (!client_)
    throw std::runtime_error("state needs " + toString(needs).toStdString() +
                             " but the gallery has no client to sign in with");
  if (!signedIn_) {
    co_await client_->signIn(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword));
    signedIn_ = true;
  }
  if (needs == Needs::connected && !connected_) {
    co_await client_->connect();
    connected_ = true;
  }
}

}  // namespace vusk::gallery
