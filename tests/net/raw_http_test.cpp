#include <gtest/gtest.h>

#include "net/raw_http.h"

namespace vusk {
namespace {

struct Collected {
  std::optional<RawHttpHead> head;
  QByteArray body;
  bool ended = false;
  std::optional<QString> error;
};

RawHttpResponseReader::Callbacks collect(Collected& c) {
  return {
      .onHead = [&c](const RawHttpHead& h) { c.head = h; },
      .onBody = [&c](const QByteArray& b) { c.body += b; },
      .onEnd = [&c] { c.ended = true; },
      .onError = [&c](const QString& e) { c.error = e; },
  };
}

Collected readAll(const QByteArray& bytes, bool close = true, int pieceSize = 0) {
  Collected c;
  RawHttpResponseReader r(collect(c));
  if (pieceSize <= 0) {
    r.feed(bytes);
  } else {
    for (qsizetype i = 0; i < bytes.size(); i += pieceSize) r.feed(bytes.mid(i, pieceSize));
  }
  if (close) r.closed();
  return c;
}

TEST(RawHttpRequest, WritesHeadInOrderAndDropsReservedOrBrokenHeaders) {
  const RawHeaders headers = {{"Authorization", "Bearer abc"},
                              {"Content-Length", "99"},
                              {"X-Bad", "a\r\nInjected: 1"},
                              {"HOST", "evil"},
                              {"transfer-encoding", "chunked"},
                              {"X-Two", "2"},
                              {" ", "no name"}};
  const QByteArray bytes = writeRawHttpRequest(headers, "patch", "/configs", "{}");
  EXPECT_EQ(bytes,
            QByteArray("PATCH /configs HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n"
                       "Authorization: Bearer abc\r\nX-Two: 2\r\nContent-Length: 2\r\n\r\n{}"));
}

TEST(RawHttpRequest, ContentLengthOnlyForBodiesAndWritingMethods) {
  struct Case {
    const char* method;
    QByteArray body;
    bool hasLength;
  };
  const Case cases[] = {{"GET", {}, false}, {"DELETE", {}, false}, {"POST", {}, true},
                        {"PUT", {}, true},  {"PATCH", {}, true},   {"GET", "x", true}};
  for (const auto& c : cases) {
    const QByteArray bytes = writeRawHttpRequest({}, c.method, "", c.body);
    EXPECT_EQ(bytes.contains("Content-Length:"), c.hasLength) << c.method;
    EXPECT_TRUE(bytes.startsWith(QByteArray(c.method) + " / HTTP/1.1\r\n"));
  }
}

TEST(RawHttpRequest, RefusesCharactersOutsideLatin1InTheHead) {
  EXPECT_THROW(writeRawHttpRequest({{"X", QString::fromUtf8("名")}}, "GET", "/"),
               WireProtocolError);
  EXPECT_NO_THROW(writeRawHttpRequest({{"X", QString::fromUtf8("é")}}, "GET", "/"));
}

TEST(RawHttpResponse, NoContentIgnoresAnnouncedLength) {
  Collected c = readAll("HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\n", false);
  ASSERT_TRUE(c.head);
  EXPECT_EQ(c.head->status, 204);
  EXPECT_TRUE(c.ended);
  EXPECT_TRUE(c.body.isEmpty());
}

TEST(RawHttpResponse, RepeatedHeaderNamesCollectInOrder) {
  Collected c = readAll(
      "HTTP/1.1 200 OK\r\nX: a\r\nx:   b  \r\nbroken line\r\n:novalue\r\n"
      "Content-Length: 0\r\n\r\n");
  ASSERT_TRUE(c.head);
  EXPECT_EQ(c.head->headers.at("x"), (QStringList{"a", "b"}));
  EXPECT_EQ(c.head->headers.count("broken line"), 0u);
  EXPECT_EQ(c.head->reason, "OK");
  EXPECT_TRUE(c.ended);
}

TEST(RawHttpResponse, ChunkedWithExtensionReadsTheAnnouncedBytes) {
  const QByteArray payload(26, 'z');
  const QByteArray wire =
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked\r\n\r\n1a;name=v\r\n" + payload +
      "\r\n0\r\n\r\n";
  for (int piece : {0, 1, 3, 7}) {
    Collected c = readAll(wire, false, piece);
    EXPECT_TRUE(c.ended) << piece;
    EXPECT_FALSE(c.error) << piece;
    EXPECT_EQ(c.body, payload) << piece;
  }
}

TEST(RawHttpResponse, HeadSplitIntoSingleBytesStillParses) {
  Collected c = readAll("HTTP/1.0 200\r\nContent-Length: 3\r\n\r\nabcdef", false, 1);
  ASSERT_TRUE(c.head);
  EXPECT_EQ(c.head->status, 200);
  EXPECT_EQ(c.head->reason, "");
  EXPECT_EQ(c.body, "abc");  // extra bytes dropped
  EXPECT_TRUE(c.ended);
}

TEST(RawHttpResponse, BodyWithoutLengthRunsToTheClose) {
  Collected c = readAll("HTTP/1.1 200 OK\r\n\r\nstream", true);
  EXPECT_EQ(c.body, "stream");
  EXPECT_TRUE(c.ended);
  EXPECT_FALSE(c.error);
}

TEST(RawHttpResponse, FailuresCarryTheirTexts) {
  struct Case {
    QByteArray wire;
    bool close;
    const char* error;
  };
  const QByteArray huge = "HTTP/1.1 200 OK\r\nX: " + QByteArray(70000, 'a');
  const Case cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-", true, "连接在响应头读完之前就关闭了"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, "连接在正文读完之前就关闭了"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n", true,
       "连接在正文读完之前就关闭了"},
      {"SSH-2.0-OpenSSH\r\n\r\n", false, "不是 HTTP 响应"},
      {"HTTP/2 200\r\n\r\n", false, "不是 HTTP 响应"},
      {huge, false, "响应头过长"},
      // Complete but over the limit, arriving in one piece.
      {huge + "\r\n\r\n", false, "响应头过长"},
      {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, "Content-Length 不是数字"},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", false, "Content-Length 不是数字"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false,
       "分块长度不是十六进制数"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n", false,
       "分块长度不是十六进制数"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", false,
       "分块长度不是十六进制数"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + QByteArray(1100, '1'), false,
       "分块长度行过长"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY", false,
       "分块数据后缺少换行"},
      // Sizes that overflow 64 bits, or that no sane reply needs, are refused before any
      // byte of the chunk is taken.
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1ffffffffffffffff\r\nab", false,
       "分块长度超出上限"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\nab", false,
       "分块长度超出上限"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4000001\r\nab", false,
       "分块长度超出上限"},
  };
  for (const auto& c : cases) {
    Collected got = readAll(c.wire, c.close);
    ASSERT_TRUE(got.error) << c.wire.left(80).toStdString();
    EXPECT_EQ(*got.error, QString::fromUtf8(c.error)) << c.wire.left(80).toStdString();
    EXPECT_FALSE(got.ended);
  }
}

TEST(RawHttpResponse, LeadingZerosInAChunkSizeAreFine) {
  Collected c = readAll(
      "HTTP/1.1 200 OK\r\nTransfer-Encoding: "
      "chunked\r\n\r\n00000000000000000002\r\nok\r\n0\r\n\r\n",
      false);
  EXPECT_FALSE(c.error);
  EXPECT_EQ(c.body, "ok");
}

TEST(RawHttpResponse, CancelAndEventsAfterTheEndAreIgnored) {
  Collected c;
  RawHttpResponseReader r(collect(c));
  r.feed("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  ASSERT_TRUE(c.ended);
  r.cancel();
  r.feed("more");
  r.closed();
  EXPECT_FALSE(c.error);
  EXPECT_EQ(c.body, "ok");

  Collected d;
  RawHttpResponseReader r2(collect(d));
  r2.feed("HTTP/1.1 200 OK\r\n");
  r2.cancel();
  ASSERT_TRUE(d.error);
  EXPECT_EQ(*d.error, QString::fromUtf8("已取消"));
}

}  // namespace
}  // namespace vusk
