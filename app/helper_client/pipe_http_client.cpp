#include "helper_client/pipe_http_client.h"

#include "net/controller_error.h"

namespace vusk {

namespace {

constexpr qsizetype kReplyLimit = 64 * 1024 * 1024;

}  // namespace

PipeHttpClient::PipeHttpClient(std::string pipeName, Clock& clock,
                               platform::PipeClientOptions options)
    : pipeName_(std::move(pipeName)), clock_(&clock), options_(options) {}

PipeHttpClient::~PipeHttpClient() { endPending(); }

void PipeHttpClient::endPending() { gone_->cancel(); }

QCoro::Task<HttpResponse> PipeHttpClient::fetch(HttpRequest request, PipeRequestOptions options) {
  if (options.cancel && options.cancel->cancelled())
    throw ControllerError(ControllerError::Kind::cancelled, QStringLiteral("cancelled"));
  PipeExchangeOptions exchange;
  exchange.limit = options.timeout;
  exchange.cancel = std::move(options.cancel);
  exchange.expectedServerUid = options_.expectedServerUid;
  exchange.busyTries = 3;
  exchange.maxBodyBytes = kReplyLimit;
  exchange.ownerGone = gone_;
  const QByteArray bytes = writeRawHttpRequest(request);
  // Arguments built outside the co_await: GCC 12 destroys temporaries inside it twice.
  auto call = pipeExchange(*clock_, QString::fromStdString(pipeName_), bytes, std::move(exchange));
  const RawHttpResponse reply = co_await std::move(call);
  co_return toHttpResponse(reply);
}

}  // namespace vusk
