#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

// Where the gallery's pages run: a temporary platform root and data folder, and, once a state
// needs more than nothing, the stand-in panel (with the demo account) and the object storage
// on loopback in this process, the client's settings pointed at them the way ./run.sh points
// them. Signing in and connecting are the client's own roads, reached through GalleryClient:
// unless another was set, the client's own composition run headless in this process.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "gallery_registry.h"

namespace vusk::testbed {
class PanelServer;
class StorageServer;
}  // namespace vusk::testbed

namespace vusk::gallery {

// The demo account the stand-in panel is seeded with.
inline constexpr const char* kDemoEmail = "demo@vusk.test";
inline constexpr const char* kDemoPassword = "vusk-demo-pass";

// The client as far as the signed-in and connected states reach it.
class GalleryClient {
 public:
  virtual ~GalleryClient() = default;
  // Signs the demo account in and imports its subscription.
  virtual QCoro::Task<void> signIn(const QString& email, const QString& password) = 0;
  // Connects and completes with the first traffic sample.
  virtual QCoro::Task<void> connect() = 0;
  // Ends a session a connected state left running (nothing when none runs).
  virtual QCoro::Task<void> disconnect() { co_return; }
  // The language setting the client keeps, set to the catalogue the shots are drawn in.
  virtual void setLanguage(const QString&) {}
};

class CompositionClient;

// The process-wide app state and settings document as a first start has them, the lists'
// scroll places and row heights forgotten. A new container starts from that copy and writes
// through to it, so a client made after another one would otherwise begin where that one
// stopped (its session's run time, its groups, delays and chosen nodes).
void resetProcessState();

struct FixtureOptions {
  QString flavour = QStringLiteral("xboard");  // xboard | v2board
  // Builds the client's composition once a state needs it; false: no client of its own (a
  // state that needs one fails unless setClient gave one).
  bool ownClient = true;
};

class GalleryFixture {
 public:
  // Makes the temporary folders and points VUSK_PLATFORM_ROOT and the data folders there;
  // every variable it set is put back when it goes.
  explicit GalleryFixture(FixtureOptions options = {});
  ~GalleryFixture();
  GalleryFixture(const GalleryFixture&) = delete;
  GalleryFixture& operator=(const GalleryFixture&) = delete;

  // The notices the stand-in panel serves (the picture of the first at `pictureUrl`) and that
  // picture's PNG bytes.
  static std::vector<nlohmann::json> demoNotices(const std::string& pictureUrl);
  static std::string demoNoticePicture();

  QString platformRoot() const;
  QString dataFolder() const;

  // The client the signed-in and connected states use instead of the fixture's own.
  void setClient(GalleryClient* client) { client_ = client; }
  // The client's composition the signed-in and connected states brought up, for the pages'
  // view-models to bind to; null before such a state (or with a client set from outside).
  CompositionClient* ownClient() const { return own_.get(); }

  // Stops the core of the fixture's own client and takes the client and the peers down; the
  // application object must still be there. Also done when the fixture goes.
  void shutDown();

  // The language the shots are drawn in: the client's language setting follows it.
  void setLanguage(const QString& lang) { lang_ = lang; }

  // Brings the peers and the client to what `needs` asks for; throws with the reason when it
  // cannot. The fixture's own client is made anew for every state that needs one and signed in
  // (and connected) from an empty data folder, the panel holding no other sign-in of the demo
  // account: a state sees the client as just signed in, whatever the states before it did. A
  // state that needs nothing finds no client of the fixture's own. A client set from outside is
  // signed in once; a signed-in state finds no session running on it. The client's language
  // setting is the shots' own.
  QCoro::Task<void> ensure(Needs needs);

  // Started peers (empty before a state needed them).
  bool peersRunning() const { return panel_ != nullptr; }
  // The stand-in panel, for states that seed it (null before a state needed the peers).
  testbed::PanelServer* panel() const { return panel_.get(); }
  std::string panelUrl() const { return panelUrl_; }
  std::string storageUrl() const { return storageUrl_; }

 private:
  void startPeers();
  // Stops the core of the fixture's own client and lets the client go.
  QCoro::Task<void> dropOwnClient();
  void seedNotices();
  // Sets an environment variable until the fixture goes.
  void setEnv(const char* name, const std::string& value);

  struct SavedVariable {
    const char* name;
    std::optional<QByteArray> value;
  };
  std::vector<SavedVariable> saved_;

  FixtureOptions options_;
  QTemporaryDir root_;
  std::unique_ptr<testbed::PanelServer> panel_;
  std::unique_ptr<testbed::StorageServer> storage_;
  std::string panelUrl_;
  std::string storageUrl_;
  GalleryClient* client_ = nullptr;
  std::unique_ptr<CompositionClient> own_;
  bool signedIn_ = false;
  bool connected_ = false;
  QString lang_ = QStringLiteral("en");
};

}  // namespace vusk::gallery
