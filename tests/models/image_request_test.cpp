/*
 * Runs image fetches against a small HTTP server on the local machine and checks the time-out, the
 * HTML test and the copying of requests. The server either sends a fixed answer or stays silent,
 * which forces the time-out path. Fetch and await share one virtual clock, so the eight seconds
 * are measured on that clock.
 */
#include "models/image_request.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "support/await.h"

namespace vusk {
namespace {

// A loopback HTTP peer: answers each request with `response`, or stays silent when it is empty.
class LoopbackPeer {
 public:
  // The handlers capture this, so a peer must stay where it was built and outlive its connections.
  explicit LoopbackPeer(QByteArray response) : response_(std::move(response)) {
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      // One signal may stand for several waiting connections, so the queue is drained each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          s->readAll();
          if (!response_.isEmpty()) s->write(response_);
        });
      }
    });
    // Port 0 lets the system pick a free port; url() reads it back, so it is of use only after
    // this call.
    server_.listen(QHostAddress::LocalHost, 0);
  }
  QUrl url(const char* path = "/img.png") const {
    return QUrl(QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
  }

 private:
  QTcpServer server_;
  QByteArray response_;
};

TEST(ImageRequest, SilentPeerTimesOutAfterEightSeconds) {
  // An empty response means the request is accepted and read but never answered.
  LoopbackPeer peer("");
  QNetworkAccessManager network;
  VirtualClock clock;
  const auto start = clock.monotonic();
  try {
    test::awaitTask(fetchImageWithTimeout(network, QNetworkRequest(peer.url()), clock), clock,
                    std::chrono::seconds(30), std::chrono::milliseconds(500));
    FAIL() << "no time-out";
  } catch (const ImageRequestTimeout& e) {
    EXPECT_STREQ(e.what(), "image request timed out");
    EXPECT_EQ(e.duration(), std::chrono::seconds(8));
  }
  const auto waited = clock.monotonic() - start;
  // The bounds allow up to a second of overshoot past the deadline, but no early end.
  EXPECT_GE(waited, std::chrono::seconds(8));
  EXPECT_LT(waited, std::chrono::seconds(9));
}

TEST(ImageRequest, AnswerHeadEndsTheWait) {
  LoopbackPeer image(
      "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 4\r\nConnection: "
      "close\r\n\r\nPNG!");
  LoopbackPeer html(
      "HTTP/1.1 200 OK\r\nContent-Type: TEXT/HTML; charset=utf-8\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\nhi");
  QNetworkAccessManager network;
  VirtualClock clock;
  QNetworkReply* reply =
      test::awaitTask(fetchImageWithTimeout(network, QNetworkRequest(image.url()), clock));
  ASSERT_NE(reply, nullptr);
  EXPECT_FALSE(isHtmlResponse(*reply));
  // The caller deletes the reply, here while its manager is still alive.
  delete reply;
  QNetworkReply* page =
      test::awaitTask(fetchImageWithTimeout(network, QNetworkRequest(html.url()), clock));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(isHtmlResponse(*page));
  delete page;
}

TEST(ImageRequest, HelpersTable) {
  EXPECT_TRUE(isHtmlResponse(200, QByteArray("TEXT/HTML; charset=utf-8")));
  // The status counts as well as the type: an HTML error page with 404 is not reported.
  EXPECT_FALSE(isHtmlResponse(404, QByteArray("text/html")));
  EXPECT_FALSE(isHtmlResponse(200, std::nullopt));
  EXPECT_FALSE(isHtmlResponse(200, QByteArray("image/webp")));
  ImageRequestSpec spec{.url = QUrl("https://img.example.com/a.png"),
                        .headers = {{"Referer", "https://x"}, {"User-Agent", "ua"}},
                        .body = "ignored"};
  // The copy keeps URL and headers but drops the body, and carries the limit of five redirects on
  // to the Qt request.
  const auto copy = copyGetRequest(spec);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->headers, spec.headers);
  EXPECT_TRUE(copy->followRedirects);
  EXPECT_EQ(copy->maxRedirects, 5);
  EXPECT_TRUE(copy->body.isEmpty());
  EXPECT_EQ(toNetworkRequest(*copy).maximumRedirectsAllowed(), 5);
  // A streamed body makes the request uncopyable, so the result is empty.
  spec.bodyKind = ImageRequestSpec::Body::streamed;
  EXPECT_FALSE(copyGetRequest(spec).has_value());
}

}  // namespace
}  // namespace vusk
