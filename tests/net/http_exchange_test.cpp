// The loopback and pipe exchanges against real local peers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <optional>

#include "net/http_exchange.h"
#include "support/temp_root.h"

namespace vusk {
namespace {

TEST(PipeStream, MissingPipeFailsWithTheOpenError) {
  test::TempRoot root;
  std::optional<QString> error;
  PipeHttpStream stream(
      QStringLiteral("\\\\.\\pipe\\vuskcore-9-00000000"), writeRawHttpRequest({}, "GET", "/logs"),
      {.onHead = {}, .onBody = {}, .onEnd = {}, .onError = [&](const QString& e) { error = e; }});
  QElapsedTimer t;
  t.start();
  while (!error && t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  EXPECT_EQ(error, QStringLiteral("pipe_open_not_found"));
}

}  // namespace
}  // namespace vusk
