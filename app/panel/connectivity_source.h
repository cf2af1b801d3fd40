#pragma once

// Where the connectivity reports come from: lists of connection kinds ("wifi", "ethernet",
// "mobile", "bluetooth", "other", or "none" when the machine is offline). The platform's network
// information is the one source in the client; tests feed reports of their own.

#include <QNetworkInformation>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vusk::board {

class ConnectivitySource {
 public:
  using Report = std::function<void(const QStringList& kinds)>;
  using Failure = std::function<void(const QString& error)>;
  virtual ~ConnectivitySource() = default;
  // Starts the reports, the current state first. A source that cannot report calls `onError`.
  virtual void subscribe(Report onReport, Failure onError) = 0;
  virtual void unsubscribe() = 0;
};

// The kinds of one report: "none" when disconnected, else the transport medium.
QStringList connectivityKinds(QNetworkInformation::Reachability reachability,
                              QNetworkInformation::TransportMedium medium);

// Reports from the platform's network information (its reachability and transport medium).
class NetworkInformationSource final : public QObject, public ConnectivitySource {
  Q_OBJECT
 public:
  using QObject::QObject;
  ~NetworkInformationSource() override;
  void subscribe(Report onReport, Failure onError) override;
  void unsubscribe() override;

 private:
  void reportCurrent();
  Report onReport_;
  QList<QMetaObject::Connection> connections_;
};

// One report that never changes: a wired connection when the network is stated reachable,
// "none" when it is stated offline (the runner's environment states it for the user journeys,
// whose machine may have nothing but loopback).
class StatedConnectivitySource final : public ConnectivitySource {
 public:
  explicit StatedConnectivitySource(bool reachable) : reachable_(reachable) {}
  void subscribe(Report onReport, Failure onError) override;
  void unsubscribe() override {}

 private:
  bool reachable_;
};

}  // namespace vusk::board
