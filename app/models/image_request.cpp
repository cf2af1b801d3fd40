#include "models/image_request.h"

#include <QPointer>

#include <coroutine>
#include <memory>

namespace vusk {

namespace {

struct HeadRace {
  std::coroutine_handle<> waiter;
  bool settled = false;
  bool timedOut = false;
  Clock::TimerId timer = 0;
  QMetaObject::Connection head;
  QMetaObject::Connection finished;
};

// Takes its arguments by value: disconnecting the slot that called it destroys that slot's
// captures, so nothing captured may be touched afterwards.
void settleRace(std::shared_ptr<HeadRace> race, Clock* clock, bool timedOut) {
  if (race->settled) return;
  race->settled = true;
  race->timedOut = timedOut;
  if (!timedOut) clock->cancel(race->timer);
  QObject::disconnect(race->head);
  QObject::disconnect(race->finished);
  race->waiter.resume();
}

struct HeadAwaiter {
  std::shared_ptr<HeadRace> race;
  QPointer<QNetworkReply> reply;
  Clock* clock;

  bool await_ready() const { return !reply || reply->isFinished(); }
  void await_suspend(std::coroutine_handle<> h) {
    race->waiter = h;
    std::weak_ptr<HeadRace> weak = race;
    auto fire = [weak, clock = clock](bool timedOut) {
      if (auto r = weak.lock()) settleRace(std::move(r), clock, timedOut);
    };
    race->head = QObject::connect(reply, &QNetworkReply::metaDataChanged, [fire] { fire(false); });
    race->finished = QObject::connect(reply, &QNetworkReply::finished, [fire] { fire(false); });
    race->timer = clock->schedule(kImageRequestTimeout, [fire] { fire(true); });
  }
  bool await_resume() const { return race->timedOut; }
  ~HeadAwaiter() {
    // A waiter destroyed before the race settled leaves nothing behind that could resume it.
    if (race && race->waiter && !race->settled) {
      race->settled = true;
      clock->cancel(race->timer);
      QObject::disconnect(race->head);
      QObject::disconnect(race->finished);
    }
  }
};

}  // namespace

QCoro::Task<QNetworkReply*> fetchImageWithTimeout(QNetworkAccessManager& network,
                                                  QNetworkRequest request, Clock& clock) {
  QPointer<QNetworkReply> reply = network.get(request);
  // A named awaiter: GCC 12 may destroy a temporary awaiter of a co_await expression twice.
  HeadAwaiter awaiter{std::make_shared<HeadRace>(), reply, &clock};
  const bool timedOut = co_await awaiter;
  if (timedOut) {
    if (reply) {
      // Not aborted: the late answer is dropped when it comes, its error with it.
      QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    }
    throw ImageRequestTimeout();
  }
  co_return reply.data();
}

bool isHtmlResponse(int status, const std::optional<QByteArray>& contentType) {
  if (status != 200) return false;
  return contentType.value_or(QByteArray()).toLower().contains("text/html");
}

bool isHtmlResponse(const QNetworkReply& reply) {
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray type = reply.rawHeader("content-type");
  return isHtmlResponse(status, type);
}

std::optional<ImageRequestSpec> copyGetRequest(const ImageRequestSpec& request) {
  if (request.bodyKind != ImageRequestSpec::Body::bytes) return std::nullopt;
  ImageRequestSpec copy;
  copy.method = request.method;
  copy.url = request.url;
  copy.headers = request.headers;
  copy.bodyKind = ImageRequestSpec::Body::bytes;
  copy.followRedirects = true;
  copy.maxRedirects = 5;
  return copy;
}

QNetworkRequest toNetworkRequest(const ImageRequestSpec& spec) {
  QNetworkRequest r(spec.url);
  for (const auto& [name, value] : spec.headers) r.setRawHeader(name, value);
  r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                 spec.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                      : QNetworkRequest::ManualRedirectPolicy);
  r.setMaximumRedirectsAllowed(spec.maxRedirects);
  return r;
}

}  // namespace vusk
