#pragma once

// What a journey's client talks to, all on loopback and all its own: a fresh data root (home,
// desktop configuration, platform root), the stand-in panel with the demo account, the object
// storage serving the remote configuration, the chat services, the image host, the geo-IP
// service the exit lookups ask and a small HTTP server to reach through the core's proxy port.
// The environment of this process is pointed at them the way ./run.sh points the client; the
// client inherits it. The stand-in core is the client's own business: it starts it from its
// folder.

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QString>

#include "journey.h"

namespace vusk::testbed {
class PanelServer;
class StorageServer;
class ChatServices;
class ImageHostServer;
class GeoIpServer;
class CollectorServer;
}  // namespace vusk::testbed

namespace vusk::journeys {

class TargetServer;
class XDisplay;

// The run cannot take place on this machine (it lacks what the journey needs); the reason.
class JourneySkipped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Peers {
 public:
  // The data root is a temporary folder of its own, removed when the peers go.
  Peers(const Journey& journey, const QString& language);
  ~Peers();

  testbed::PanelServer& panel() { return *panel_; }
  testbed::GeoIpServer& geoIp() { return *geo_; }
  testbed::ImageHostServer& imageHost() { return *images_; }
  const std::string& email() const { return email_; }
  const std::filesystem::path& root() const { return root_; }

  std::optional<std::string> desktopProxy(const std::string& key) const;
  std::string coreGet(const std::string& path, bool* ok) const;
  bool coreRunning() const;
  std::string fetchThroughProxy(int port, bool* ok) const;
  std::string targetBody() const;
  // The uncaught errors the client has reported to the crash-report collector so far (the
  // collector's events that carry an exception), as their texts.
  std::vector<std::string> reportedErrors() const;
  // Ends any stand-in core of this run that is still running (after the client ended).
  void stopStrayCores() const;
  // Stops and removes the services the run's client installed.
  void stopInstalledServices() const;
  // The stand-in cores of this run that run now.
  std::vector<int> corePids() const;
  // The folder of the newest running configuration under the data root; empty when none.
  std::filesystem::path coreHome() const;
  // The small data disk of a journey that asked for one: filled to the last byte, or freed.
  std::string fillDataDisk() const;
  std::string freeDataDisk() const;

 private:
  void seedSettings(const QString& language);
  // Mounts the small data disk over the data folder, in a mount namespace of this process's
  // own (what it starts shares it; nobody else sees it, and it goes with them). Throws
  // JourneySkipped where that is not allowed.
  void mountDataDisk();

  std::filesystem::path root_;
  std::filesystem::path dataDisk_;  // the mounted data folder; empty without one
  std::string email_;
  std::unique_ptr<testbed::PanelServer> panel_;
  std::unique_ptr<testbed::StorageServer> storage_;
  std::unique_ptr<testbed::ChatServices> chat_;
  std::unique_ptr<testbed::ImageHostServer> images_;
  std::unique_ptr<testbed::GeoIpServer> geo_;
  std::unique_ptr<TargetServer> target_;
  std::unique_ptr<testbed::CollectorServer> collector_;
  std::unique_ptr<XDisplay> display_;  // the OpenGL client's X server
};

}  // namespace vusk::journeys
