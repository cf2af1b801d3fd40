#pragma once

// The small loopback page server of the chat pages: bound to 127.0.0.1 on a port the system
// chooses, it answers every request with its one page. A request head larger than 8 KiB is
// refused by closing the socket; a request whose Host is neither "localhost" nor "127.0.0.1"
// gets 403, so another site that resolves its name to the loopback address cannot read it.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class QTcpServer;

namespace vusk::screens::support {

inline constexpr qsizetype kChatRequestHeadLimit = 8 * 1024;

// The whole answer (status line, headers, body) for one request head.
QByteArray serveLocalChatPage(const QByteArray& requestHead, const QString& page);
// The host of a Host header value, without its port, lower-cased.
QString hostOfHeader(const QString& value);

class LocalChatServer : public QObject {
  Q_OBJECT
 public:
  explicit LocalChatServer(QString page, QObject* parent = nullptr);
  ~LocalChatServer() override;

  // Binds 127.0.0.1:0; the port, or none with `error` set.
  std::optional<quint16> start(QString* error = nullptr);
  quint16 port() const;
  bool isListening() const;
  // Stops listening and drops every open connection.
  void closeNow();

 private:
  void accept();
  QString page_;
  QTcpServer* server_ = nullptr;
};

}  // namespace vusk::screens::support
