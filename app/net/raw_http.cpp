#include "net/raw_http.h"

#include <QRegularExpression>

namespace vusk {

namespace {

bool isReservedHeader(const QString& name) {
  const QString n = name.toLower();
  return n == u"host" || n == u"connection" || n == u"content-length" || n == u"transfer-encoding";
}

bool holdsLineBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }

QByteArray latin1OrThrow(const QString& text) {
  for (QChar c : text)
    if (c.unicode() > 0xFF)
      throw WireProtocolError(QStringLiteral("请求头含有 ISO-8859-1 之外的字符"));
  return text.toLatin1();
}

}  // namespace

QByteArray writeRawHttpRequest(const RawHeaders& headers, const QString& method,
                               const QString& target, const QByteArray& body, const QString& host) {
  const QString m = method.toUpper();
  QString head = m + u' ' + (target.isEmpty() ? QStringLiteral("/") : target) +
                 QStringLiteral(" HTTP/1.1\r\n");
  head += QStringLiteral("Host: ") + host + QStringLiteral("\r\n");
  head += QStringLiteral("Connection: close\r\n");
  for (const auto& [name, value] : headers) {
    if (name.trimmed().isEmpty() || isReservedHeader(name.trimmed()) || holdsLineBreak(name) ||
        holdsLineBreak(value))
      continue;
    head += name + QStringLiteral(": ") + value + QStringLiteral("\r\n");
  }
  if (!body.isEmpty() || m == u"POST" || m == u"PUT" || m == u"PATCH")
    head +=
        QStringLiteral("Content-Length: ") + QString::number(body.size()) + QStringLiteral("\r\n");
  head += QStringLiteral("\r\n");
  return latin1OrThrow(head) + body;
}

std::optional<QString> RawHttpHead::header(const QString& lowerName) const {
  auto it = headers.find(lowerName);
  if (it == headers.end() || it->second.isEmpty()) return std::nullopt;
  return it->second.first();
}

void RawHttpResponseReader::feed(const QByteArray& bytes) {
  if (finished_ || bytes.isEmpty()) return;
  if (headDone_) return feedBody(bytes);
  buffer_ += bytes;
  const qsizetype end = buffer_.indexOf("\r\n\r\n");
  // The limit holds however the bytes arrive: a long head that comes in one piece is refused
  // the same as one that trickles in.
  if (end > kMaxHeadBytes || (end < 0 && buffer_.size() > kMaxHeadBytes))
    return error(QStringLiteral("响应头过长"));
  if (end < 0) return;
  const QByteArray head = buffer_.left(end);
  QByteArray rest = buffer_.mid(end + 4);
  buffer_.clear();
  parseHead(head);
  if (finished_) return;
  if (!rest.isEmpty()) feedBody(std::move(rest));
}

void RawHttpResponseReader::parseHead(const QByteArray& headBytes) {
  const QStringList lines = QString::fromLatin1(headBytes).split(QStringLiteral("\r\n"));
  static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.[01] (\\d{3})(?: (.*))?$"));
  const auto m = statusLine.match(lines.value(0));
  if (!m.hasMatch()) return error(QStringLiteral("不是 HTTP 响应"));
  RawHttpHead head;
  head.status = m.captured(1).toInt();
  head.reason = m.captured(2);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(u':');
    if (colon <= 0) continue;
    head.headers[lines[i].left(colon).trimmed().toLower()].append(
        lines[i].mid(colon + 1).trimmed());
  }
  bool noBody = head.status < 200 || head.status == 204 || head.status == 304;
  if (!noBody) {
    QString te;
    if (auto it = head.headers.find(QStringLiteral("transfer-encoding")); it != head.headers.end())
      te = it->second.join(u',').toLower();
    if (te.contains(QStringLiteral("chunked"))) {
      framing_ = Framing::chunked;
    } else if (auto cl = head.header(QStringLiteral("content-length"))) {
      bool ok = false;
      const qulonglong n = cl->trimmed().toULongLong(&ok);
      static const QRegularExpression digits(QStringLiteral("^\\d+$"));
      if (!ok || !digits.match(cl->trimmed()).hasMatch())
        return error(QStringLiteral("Content-Length 不是数字"));
      framing_ = Framing::length;
      remaining_ = n;
      if (n == 0) noBody = true;
    } else {
      framing_ = Framing::untilClose;
    }
  }
  headDone_ = true;
  if (cb_.onHead) cb_.onHead(head);
  if (finished_) return;
  if (noBody) end();
}

void RawHttpResponseReader::feedBody(QByteArray bytes) {
  if (finished_ || bytes.isEmpty()) return;
  switch (framing_) {
    case Framing::none:
      return;
    case Framing::untilClose:
      if (cb_.onBody) cb_.onBody(bytes);
      return;
    case Framing::length: {
      const auto take = static_cast<qsizetype>(
          std::min<std::uint64_t>(remaining_, static_cast<std::uint64_t>(bytes.size())));
      remaining_ -= static_cast<std::uint64_t>(take);
      if (take > 0 && cb_.onBody) cb_.onBody(bytes.left(take));
      if (!finished_ && remaining_ == 0) end();
      return;
    }
    case Framing::chunked:
      return feedChunked(std::move(bytes));
  }
}

void RawHttpResponseReader::feedChunked(QByteArray bytes) {
  buffer_ += bytes;
  while (!finished_) {
    switch (chunkState_) {
      case ChunkState::sizeLine: {
        const qsizetype eol = buffer_.indexOf("\r\n");
        if (eol < 0) {
          if (buffer_.size() > kMaxChunkSizeLine) error(QStringLiteral("分块长度行过长"));
          return;
        }
        QByteArray line = buffer_.left(eol);
        buffer_.remove(0, eol + 2);
        if (const qsizetype semi = line.indexOf(';'); semi >= 0) line.truncate(semi);
        line = line.trimmed();
        static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]+$"));
        if (line.isEmpty() || !hex.match(QString::fromLatin1(line)).hasMatch())
          return error(QStringLiteral("分块长度不是十六进制数"));
        // Leading zeros aside, more than 16 digits cannot fit in 64 bits.
        QByteArray digits = line;
        while (digits.size() > 1 && digits.startsWith('0')) digits.remove(0, 1);
        bool ok = false;
        const qulonglong size = digits.size() <= 16 ? digits.toULongLong(&ok, 16) : 0;
        if (!ok || size > kMaxChunkBytes) return error(QStringLiteral("分块长度超出上限"));
        if (size == 0) return end();
        remaining_ = size;
        chunkState_ = ChunkState::data;
        break;
      }
      case ChunkState::data: {
        if (buffer_.isEmpty()) return;
        const auto take = static_cast<qsizetype>(
            std::min<std::uint64_t>(remaining_, static_cast<std::uint64_t>(buffer_.size())));
        if (cb_.onBody) cb_.onBody(buffer_.left(take));
        buffer_.remove(0, take);
        remaining_ -= static_cast<std::uint64_t>(take);
        if (remaining_ == 0) chunkState_ = ChunkState::lineEnd;
        break;
      }
      case ChunkState::lineEnd: {
        if (buffer_.size() < 2) return;
        if (!buffer_.startsWith("\r\n")) return error(QStringLiteral("分块数据后缺少换行"));
        buffer_.remove(0, 2);
        chunkState_ = ChunkState::sizeLine;
        break;
      }
    }
  }
}

void RawHttpResponseReader::closed() {
  if (finished_) return;
  if (!headDone_) return error(QStringLiteral("连接在响应头读完之前就关闭了"));
  if (framing_ == Framing::untilClose) return end();
  error(QStringLiteral("连接在正文读完之前就关闭了"));
}

void RawHttpResponseReader::fail(const QString& text) {
  if (!finished_) error(text);
}

void RawHttpResponseReader::cancel() {
  if (!finished_) error(QStringLiteral("已取消"));
}

void RawHttpResponseReader::end() {
  finished_ = true;
  buffer_.clear();
  if (cb_.onEnd) cb_.onEnd();
}

void RawHttpResponseReader::error(const QString& text) {
  finished_ = true;
  buffer_.clear();
  if (cb_.onError) cb_.onError(text);
}

}  // namespace vusk
