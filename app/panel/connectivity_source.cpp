#include "panel/connectivity_source.h"

namespace vusk::board {

QStringList connectivityKinds(QNetworkInformation::Reachability reachability,
                              QNetworkInformation::TransportMedium medium) {
  if (reachability == QNetworkInformation::Reachability::Disconnected)
    return {QStringLiteral("none")};
  switch (medium) {
    case QNetworkInformation::TransportMedium::WiFi:
      return {QStringLiteral("wifi")};
    case QNetworkInformation::TransportMedium::Ethernet:
      return {QStringLiteral("ethernet")};
    case QNetworkInformation::TransportMedium::Cellular:
      return {QStringLiteral("mobile")};
    case QNetworkInformation::TransportMedium::Bluetooth:
      return {QStringLiteral("bluetooth")};
    default:
      return {QStringLiteral("other")};
  }
}

NetworkInformationSource::~NetworkInformationSource() { unsubscribe(); }

void NetworkInformationSource::subscribe(Report onReport, Failure onError) {
  unsubscribe();
  using Feature = QNetworkInformation::Feature;
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(Feature::Reachability |
                                                  Feature::TransportMedium) &&
      !QNetworkInformation::loadDefaultBackend()) {
    if (onError) onError(QStringLiteral("no connectivity backend on this platform"));
    return;
  }
  onReport_ = std::move(onReport);
  QNetworkInformation* info = QNetworkInformation::instance();
  connections_ << connect(info, &QNetworkInformation::reachabilityChanged, this,
                          [this] { reportCurrent(); });
  connections_ << connect(info, &QNetworkInformation::transportMediumChanged, this,
                          [this] { reportCurrent(); });
  reportCurrent();
}

void NetworkInformationSource::unsubscribe() {
  for (const auto& c : connections_) disconnect(c);
  connections_.clear();
  onReport_ = nullptr;
}

void StatedConnectivitySource::subscribe(Report onReport, Failure /*onError: never fails*/) {
  if (!onReport) return;
  onReport(connectivityKinds(reachable_ ? QNetworkInformation::Reachability::Online
                                        : QNetworkInformation::Reachability::Disconnected,
                             QNetworkInformation::TransportMedium::Ethernet));
}

void NetworkInformationSource::reportCurrent() {
  QNetworkInformation* info = QNetworkInformation::instance();
  if (!info || !onReport_) return;
  onReport_(connectivityKinds(info->reachability(), info->transportMedium()));
}

}  // namespace vusk::board
