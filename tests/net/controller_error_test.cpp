// The error kinds of the controller and pipe exchanges and the pipe failure texts.
#include <gtest/gtest.h>

#include <stdexcept>

#include "net/controller_error.h"
#include "net/http_exchange.h"

namespace vusk {
namespace {

TEST(ControllerErrorKinds, Table) {
  using K = ControllerError::Kind;
  struct Case {
    ControllerError error;
    const char* kind;
  };
  const Case cases[] = {
      {ControllerError(K::connectionTimeout, "x"), "connect_timeout"},
      {ControllerError(K::receiveTimeout, "x"), "receive_timeout"},
      {ControllerError(K::badResponse, "x", 503), "http_503"},
      {ControllerError(K::badResponse, "x"), "http_0"},
      {ControllerError(K::cancelled, "x"), "cancelled"},
      {ControllerError(K::connectionError, "Connection Refused"), "connection_refused"},
      {ControllerError(K::connectionError, "connection reset by peer"), "connection_reset"},
      {ControllerError(K::connectionError, "pipe_open_not_found"), "connection_error"},
      {ControllerError(K::unknown, "x"), "http_client_other"},
  };
  for (const auto& c : cases) EXPECT_EQ(classifyControllerError(c.error), c.kind);
  EXPECT_EQ(classifyControllerError(std::make_exception_ptr(SocketError("x"))), "socket_error");
  EXPECT_EQ(classifyControllerError(std::make_exception_ptr(OverallTimeoutError())),
            "receive_timeout");
  EXPECT_EQ(classifyControllerError(std::make_exception_ptr(std::runtime_error("x"))), "other");
}

TEST(PipeWorkerErrorText, NamesTheStageAndTheKnownCodes) {
  EXPECT_EQ(pipeWorkerErrorText("open", 2), "pipe_open_not_found");
  EXPECT_EQ(pipeWorkerErrorText("open", 5), "pipe_open_access_denied");
  EXPECT_EQ(pipeWorkerErrorText("open", 231), "pipe_open_busy");
  EXPECT_EQ(pipeWorkerErrorText("write", 109), "pipe_write_win32_109");
  EXPECT_EQ(pipeWorkerErrorText("spawn", 0), "pipe_spawn_win32_0");
}

}  // namespace
}  // namespace vusk
