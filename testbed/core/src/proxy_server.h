#pragma once

#include "core_config.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vusk::testbed {

class ProxySession;

// Connections that pass through the stand-in's inbound ports, as the controller lists them.
class ConnectionTracker : public QObject {
  Q_OBJECT
 public:
  struct Record {
    std::string id;
    std::string type;  // "HTTP", "HTTPS", "Socks5"
    std::string inbound;
    std::string sourceIP, sourcePort, destinationIP, destinationPort, host, remoteDestination;
    std::string start;  // RFC 3339 with nanoseconds
    quint64 upload = 0, download = 0;
    QPointer<ProxySession> session;
  };

  std::string add(Record record);
  Record* find(const std::string& id);
  void remove(const std::string& id);
  void addUp(const std::string& id, quint64 n);
  void addDown(const std::string& id, quint64 n);
  bool close(const std::string& id);
  void closeAll();
  Json snapshot() const;  // the body of GET /connections
  quint64 uploadTotal() const { return upTotal_; }
  quint64 downloadTotal() const { return downTotal_; }
  size_t size() const { return records_.size(); }

 private:
  std::map<std::string, Record> records_;
  std::vector<std::string> order_;
  quint64 upTotal_ = 0, downTotal_ = 0;
};

// Log sink used by the inbound side; (level, text).
using LogFn = std::function<void(const std::string&, const std::string&)>;

// One inbound port: mixed (HTTP CONNECT, plain HTTP and SOCKS5), socks or http. Every
// connection goes DIRECT to where the client asked.
class ProxyListener : public QObject {
  Q_OBJECT
 public:
  enum class Kind { mixed, socks, http };
  ProxyListener(Kind kind, std::string name, std::vector<UserPass> users,
                ConnectionTracker* tracker, LogFn log, QObject* parent = nullptr);
  ~ProxyListener() override;

  // Binds; on failure `error` holds a text in the core's form ("listen tcp ...: bind: ...").
  bool listen(const QHostAddress& address, int port, std::string* error);
  int port() const;
  Kind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  const std::vector<UserPass>& users() const { return users_; }
  bool checkUser(const std::string& user, const std::string& pass) const;
  // Where a host name is dialled (the configuration's static hosts); unset: the name itself.
  void setHostMap(std::function<std::string(const std::string&)> map) { hostMap_ = std::move(map); }
  std::string dialAddress(const std::string& host) const {
    return hostMap_ ? hostMap_(host) : host;
  }

  ConnectionTracker* tracker() const { return tracker_; }
  void log(const std::string& level, const std::string& text) const {
    if (log_) log_(level, text);
  }

 private:
  Kind kind_;
  std::string name_;
  std::vector<UserPass> users_;
  ConnectionTracker* tracker_;
  LogFn log_;
  std::function<std::string(const std::string&)> hostMap_;
  QTcpServer server_;
};

class ProxySession : public QObject {
  Q_OBJECT
 public:
  ProxySession(ProxyListener* listener, QTcpSocket* client);
  ~ProxySession() override;
  void shutdown();

 private:
  enum class Stage {
    detect,
    socksGreeting,
    socksAuth,
    socksRequest,
    httpHead,
    connecting,
    relay,
    done
  };

  void onClientData();
  void process();
  void handleSocksGreeting();
  void handleSocksAuth();
  void handleSocksRequest();
  void handleHttpHead();
  void startUpstream(const std::string& host, int port);
  void onUpstreamConnected();
  void onUpstreamFailed(const QString& reason, bool refused);
  void relayFromClient();
  void relayFromUpstream();
  void failHttp(int status, const QByteArray& text, bool authenticate = false);
  void finish();
  void maybeDelete();

  ProxyListener* listener_;
  QPointer<QTcpSocket> client_;
  QPointer<QTcpSocket> upstream_;
  QByteArray in_;
  Stage stage_ = Stage::detect;
  bool socks_ = false;
  bool httpConnect_ = false;
  QByteArray forwardHead_;  // plain HTTP: the rewritten request head
  std::string targetHost_;
  int targetPort_ = 0;
  std::string connId_;
  QTimer connectTimer_;
};

}  // namespace vusk::testbed
