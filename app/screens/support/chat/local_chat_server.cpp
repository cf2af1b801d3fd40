/*
 * Serves one HTML page over loopback HTTP and ends each connection after one answer. accept()
 * takes the waiting sockets and gathers bytes until the blank line that closes the request head.
 * It passes that head to serveLocalChatPage(), which builds the whole answer from the text alone.
 * start() must succeed before port() gives a usable number, and closeNow() finds the open sockets
 * through the QObject tree.
 */
#include "screens/support/chat/local_chat_server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace vusk::screens::support {

QString hostOfHeader(const QString& value) {
  QString v = value.trimmed().toLower();
  // A bracketed IPv6 host has colons of its own, so it is cut after the bracket: "[::1]:80" gives
  // "[::1]", while "LocalHost:5123" gives "localhost" below.
  if (v.startsWith('[')) {
    const qsizetype end = v.indexOf(']');
    return end < 0 ? v : v.left(end + 1);
  }
  const qsizetype colon = v.indexOf(':');
  return colon < 0 ? v : v.left(colon);
}

QByteArray serveLocalChatPage(const QByteArray& requestHead, const QString& page) {
  QString host;
  const QList<QByteArray> lines = requestHead.split('\n');
  // Index 0 is the request line. The first Host header counts; without one, host stays empty and
  // the answer is 403.
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) continue;
    if (line.left(colon).trimmed().toLower() == "host") {
      host = hostOfHeader(QString::fromLatin1(line.mid(colon + 1)));
      break;
    }
  }
  if (host != QLatin1String("localhost") && host != QLatin1String("127.0.0.1"))
    return QByteArrayLiteral(
        "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  // Content-Length counts bytes, so the size is taken after the conversion: "有" is one QChar but
  // three UTF-8 bytes.
  const QByteArray body = page.toUtf8();
  return QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"
                           "Cache-Control: no-cache\r\nContent-Length: ") +
         QByteArray::number(body.size()) + QByteArrayLiteral("\r\nConnection: close\r\n\r\n") +
         body;
}

LocalChatServer::LocalChatServer(QString page, QObject* parent)
    : QObject(parent), page_(std::move(page)), server_(new QTcpServer(this)) {
  connect(server_, &QTcpServer::newConnection, this, &LocalChatServer::accept);
}

LocalChatServer::~LocalChatServer() { closeNow(); }

std::optional<quint16> LocalChatServer::start(QString* error) {
  if (!server_->listen(QHostAddress(QHostAddress::LocalHost), 0)) {
    if (error) *error = server_->errorString();
    return std::nullopt;
  }
  return server_->serverPort();
}

quint16 LocalChatServer::port() const { return server_->serverPort(); }
bool LocalChatServer::isListening() const { return server_->isListening(); }

void LocalChatServer::closeNow() {
  if (!server_) return;
  server_->close();
  for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
}

void LocalChatServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    socket->setParent(this);
    // A head may arrive in pieces, so its buffer is shared by successive readyRead calls.
    auto head = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
      head->append(socket->readAll());
      const qsizetype end = head->indexOf("\r\n\r\n");
      // A complete head can still be too long: with end at 8190, end + 4 is 8194, over 8192, and
      // the socket is dropped.
      if (end < 0 || end + 4 > kChatRequestHeadLimit) {
        if (head->size() > kChatRequestHeadLimit || end >= 0) socket->abort();
        return;
      }
      // Later bytes must not start a second answer. disconnectFromHost() then waits until the
      // written bytes are sent.
      disconnect(socket, &QTcpSocket::readyRead, socket, nullptr);
      socket->write(serveLocalChatPage(head->left(end), page_));
      socket->disconnectFromHost();
    });
  }
}

}  // namespace vusk::screens::support
