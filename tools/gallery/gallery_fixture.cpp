#include "gallery_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "gallery_client.h"
#include "support/pipe_folders.h"

#include "foundation/clock.h"
#include "foundation/web_engine_env.h"
#include "state/global_app_state.h"
#include "testbed/panel/panel_server.h"
#include "testbed/storage/storage_server.h"

namespace vusk::gallery {

void resetProcessState() {
  GlobalAppState& g = globalAppState();
  g.appState = AppState{};
  g.config = defaultConfig();
  g.resetPageCaches();
}

GalleryFixture::GalleryFixture(FixtureOptions options) : options_(std::move(options)) {
  if (!root_.isValid()) throw std::runtime_error("cannot make a temporary folder");
  for (const char* sub : {"platform", "data", "config", "cache", "runtime", "tmp"})
    QDir(root_.path()).mkpath(sub);
  QFile::setPermissions(root_.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setEnv("VUSK_PLATFORM_ROOT", platformRoot().toStdString());
  setEnv("XDG_DATA_HOME", dataFolder().toStdString());
  setEnv("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("config")).toStdString());
  setEnv("XDG_CACHE_HOME", root_.filePath(QStringLiteral("cache")).toStdString());
  setEnv("XDG_RUNTIME_DIR", root_.filePath(QStringLiteral("runtime")).toStdString());
  // The web pages' engine keeps its shared memory in the root, which goes with the fixture,
  // rather than in /dev/shm, where an engine process that ends without cleaning up leaves it.
  setEnv("TMPDIR", root_.filePath(QStringLiteral("tmp")).toStdString());
  setEnv("QTWEBENGINE_CHROMIUM_FLAGS",
         std::string(quietWebEngineFlags()) + " --disable-dev-shm-usage");
}

GalleryFixture::~GalleryFixture() {
  shutDown();
  // The helper pages' pipes may lie in a folder of the system's temporary folder, not the root.
  test::removePipeFoldersOutside(platformRoot().toStdString());
  for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
    if (it->value)
      qputenv(it->name, *it->value);
    else
      qunsetenv(it->name);
  }
}

QCoro::Task<void> GalleryFixture::dropOwnClient() {
  if (own_) {
    try {
      co_await own_->stop();
    } catch (const std::exception& e) {
      qWarning("vusk-gallery: stopping the client failed: %s", e.what());
    }
    if (client_ == own_.get()) client_ = nullptr;
    own_.reset();
  }
  signedIn_ = connected_ = false;
}

void GalleryFixture::shutDown() {
  // Once the client is gone there is nothing to wait for (and, after main's end, no application
  // to wait in).
  if (own_) QCoro::waitFor(dropOwnClient());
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

// A wide picture for the notice with an image: a soft gradient with a few bars.
std::string GalleryFixture::demoNoticePicture() {
  QImage image(720, 300, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 720, 300);
  g.setColorAt(0, QColor(0x2f, 0x80, 0xed));
  g.setColorAt(1, QColor(0x56, 0xcc, 0xf2));
  p.fillRect(image.rect(), g);
  p.setBrush(QColor(255, 255, 255, 70));
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 5; ++i)
    p.drawRoundedRect(60 + i * 125, 210 - i * 30, 80, 40 + i * 30, 10, 10);
  p.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The demo panel's notices: one in HTML with a picture, one in markdown with a table and code,
// and a short one.
std::vector<nlohmann::json> GalleryFixture::demoNotices(const std::string& picture) {
  std::vector<nlohmann::json> notices;
  notices.push_back({{"id", 101},
                     {"title", "New nodes in Tokyo and Singapore"},
                     {"content",
                      "<h3>Faster routes</h3><p>Two new <strong>premium</strong> "
                      "locations are live. Pick them from the node list.</p><img src=\"" +
                          picture +
                          "\"><p>Questions? <a href=\"https://vusk.test/"
                          "help\">Visit the help centre</a>.</p>"},
                     {"show", 1},
                     {"created_at", 1767260700},
                     {"updated_at", 1767260700}});
  notices.push_back({{"id", 102},
                     {"title", "Plan prices from February"},
                     {"content",
                      "## What changes\n\n| Plan | Monthly | Yearly |\n|---|---|---|\n"
                      "| Basic | 3.99 | 39.90 |\n| Pro | 6.99 | 69.90 |\n\n"
                      "Your renewal keeps the **current** price. Check it with:\n\n"
                      "```\nSettings > Account > Plan\n```\n\n> Existing orders are "
                      "not affected."},
                     {"show", 1},
                     {"created_at", 1767347100},
                     {"updated_at", 1767347100}});
  notices.push_back({{"id", 103},
                     {"title", "Maintenance on Sunday 02:00-03:00 UTC"},
                     {"content", "Some nodes may reconnect once during the window."},
                     {"show", 1},
                     {"created_at", 1767433500},
                     {"updated_at", 1767433500}});
  return notices;
}

void GalleryFixture::seedNotices() {
  storage_->putRaw("/vusk/notice-picture.png", demoNoticePicture(), "image/png");
  for (const nlohmann::json& n : demoNotices(storageUrl_ + "/vusk/notice-picture.png"))
    panel_->addNotice(n);
}

void GalleryFixture::startPeers() {
  if (panel_) return;
  testbed::PanelOptions po;
  po.flavour = testbed::flavourFromString(options_.flavour.toStdString());
  panel_ = std::make_unique<testbed::PanelServer>(po);
  testbed::UserSeed demo;
  demo.email = kDemoEmail;
  demo.password = kDemoPassword;
  panel_->addUser(demo);
  // The device list shows when each session signed in and was last used: stamped a few minutes
  // before the time the pages' virtual clock starts at, its sessions read as online and the
  // pictures do not change with the minute a state happens to be drawn in.
  panel_->setSessionTime(VirtualClock().now().toSecsSinceEpoch() - 4 * 60);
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
  seedNotices();

  // The same settings the run script hands the client.
  for (const auto& [name, value] :
       testbed::StorageServer::clientSettings(storageUrl_, panelUrl_, testbed::toString(po.flavour),
                                              panel_->apiPrefix(), panel_->xorKey()))
    setEnv(name.c_str(), value);
}

QCoro::Task<void> GalleryFixture::ensure(Needs needs) {
  // Whatever the state before this one did to the fixture's own client (the node it chose,
  // the delays it measured, the devices it saw, the order it left the groups in) goes with
  // that client: each state that needs one gets a new one, over an empty data folder.
  const bool own = options_.ownClient && (!client_ || client_ == own_.get());
  if (own) co_await dropOwnClient();
  if (needs == Needs::nothing) co_return;
  startPeers();
  if (own) {
    QDir(QDir(dataFolder()).filePath(QStringLiteral("Vusk"))).removeRecursively();
    resetProcessState();
    own_ = std::make_unique<CompositionClient>(dataFolder());
    client_ = own_.get();
  }
  if (!client_)
    throw std::runtime_error("state needs " + toString(needs).toStdString() +
                             " but the gallery has no client to sign in with");
  client_->setLanguage(lang_);
  if (!signedIn_) {
    // The panel's sign-ins of the demo account are this one's alone, as after a first
    // sign-in: the sessions an earlier client or state left there are gone.
    panel_->revokeSessions(kDemoEmail);
    co_await client_->signIn(QString::fromLatin1(kDemoEmail), QString::fromLatin1(kDemoPassword));
    signedIn_ = true;
  }
  if (needs == Needs::signedIn) {
    co_await client_->disconnect();
    connected_ = false;
  }
  if (needs == Needs::connected && !connected_) {
    co_await client_->connect();
    connected_ = true;
  }
}

}  // namespace vusk::gallery
