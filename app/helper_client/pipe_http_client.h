#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "helper_client/helper_http.h"
#include "net/http_exchange.h"
#include "platform/pipe.h"

namespace vusk {

struct PipeRequestOptions {
  // Limit for the whole exchange; none waits until the server closes or the caller cancels.
  std::optional<Millis> timeout;
  // Fired on the UI thread, it ends the request with ControllerError cancelled.
  std::shared_ptr<CancelSignal> cancel;
};

// HTTP/1.1 over the helper's named pipe, on the shared pipe exchange (net/http_exchange.h):
// every request runs in a worker thread of its own, opening the pipe takes three tries while
// the server is busy, and a cancel or time-out cancels the worker's stream so it ends at once.
class PipeHttpClient {
 public:
  PipeHttpClient(std::string pipeName, Clock& clock, platform::PipeClientOptions options = {});
  // Ends the requests still running (endPending).
  ~PipeHttpClient();
  PipeHttpClient(const PipeHttpClient&) = delete;
  PipeHttpClient& operator=(const PipeHttpClient&) = delete;

  // Ends every request still running with cancelled, their awaiting coroutines resumed before
  // it returns; a request made afterwards is cancelled at once. For the owner's teardown.
  void endPending();

  // Errors (ControllerError): receiveTimeout when the limit runs out, cancelled on a cancel;
  // every other failure (a pipe worker's "pipe_<stage>_<code name>", a reply that is not
  // HTTP, a pipe closed early, a reply body over 64 MiB) is connectionError carrying its text.
  QCoro::Task<HttpResponse> fetch(HttpRequest request, PipeRequestOptions options = {});

  const std::string& pipeName() const { return pipeName_; }

  // Pipe workers whose outcome has not yet reached the UI thread (process-wide); lets tests
  // move a virtual clock only while no pipe exchange is in flight.
  static int requestsInFlight() { return pipeWorkersInFlight(); }

 private:
  std::string pipeName_;
  Clock* clock_;
  platform::PipeClientOptions options_;
  std::shared_ptr<CancelSignal> gone_ = std::make_shared<CancelSignal>();
};

}  // namespace vusk
