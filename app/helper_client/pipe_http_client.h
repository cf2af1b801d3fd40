#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "helper_client/raw_http.h"
#include "models/remote_config.h"
#include "platform/pipe.h"

namespace vusk {

// A failure of the pipe worker is the models' PipeWorkerError: the stage ("open", "write",
// "spawn") and the system code, with the text "pipe_<stage>_<code name>".

// A cancel signal a caller hands to a request; cancel() runs on the UI thread.
class PipeCancel {
 public:
  void cancel();
  bool cancelled() const { return cancelled_; }
  int subscribe(std::function<void()> fn);
  void unsubscribe(int id);

 private:
  bool cancelled_ = false;
  int next_ = 1;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
};

struct PipeRequestOptions {
  // Limit for the whole exchange; none waits until the server closes or the caller cancels.
  std::optional<Millis> timeout;
  std::shared_ptr<PipeCancel> cancel;
};

// HTTP/1.1 over a named pipe. Every request runs in a worker thread of its own (the pipe
// calls block): it opens the pipe (three tries while the server is busy), writes the request,
// reads until the server closes and hands the bytes back to the UI thread as one message.
// Workers share nothing with each other; a cancel or time-out cancels the worker's stream, so
// it ends at once.
class PipeHttpClient {
 public:
  PipeHttpClient(std::string pipeName, Clock& clock, platform::PipeClientOptions options = {});

  // Errors: HttpError receiveTimeout when the limit runs out, cancelled on a cancel; every
  // other failure (a PipeWorkerError, a reply that is not HTTP, a pipe closed early) becomes
  // HttpError connection carrying the underlying text.
  QCoro::Task<HttpResponse> fetch(HttpRequest request, PipeRequestOptions options = {});

  const std::string& pipeName() const { return pipeName_; }

  // Workers whose outcome has not yet reached the UI thread (process-wide); lets tests move a
  // virtual clock only while no pipe exchange is in flight.
  static int requestsInFlight();

 private:
  std::string pipeName_;
  Clock* clock_;
  platform::PipeClientOptions options_;
};

}  // namespace vusk
