// Garbled input on every port: the core answers or drops the connection, and keeps running.
#include "core_fixture.h"

#include <random>

namespace vusk::testbed::test {
namespace {

// Adds nothing to CoreFixture; it gives the suite its own name.
class RobustnessTest : public CoreFixture {};

// Applies one to eight random edits: overwrite a byte, delete up to 16, insert a run of up to 8
// equal bytes, or cut the tail off. The argument is a copy, so the seed stays intact for later
// rounds.
QByteArray mutate(QByteArray base, std::mt19937& rng) {
  std::uniform_int_distribution<int> op(0, 3), byte(0, 255);
  const int edits = 1 + static_cast<int>(rng() % 8);
  // Deletes and cuts can empty the buffer. The loop must stop then, because the position below is
  // taken modulo the size.
  for (int i = 0; i < edits && !base.isEmpty(); ++i) {
    const qsizetype at = static_cast<qsizetype>(rng() % static_cast<unsigned>(base.size()));
    switch (op(rng)) {
      case 0:
        base[at] = static_cast<char>(byte(rng));
        break;
      case 1:
        base.remove(at, 1 + static_cast<qsizetype>(rng() % 16));
        break;
      case 2:
        base.insert(at, QByteArray(1 + static_cast<int>(rng() % 8), static_cast<char>(byte(rng))));
        break;
      default:
        base.truncate(at);
        break;
    }
  }
  return base;
}

TEST_F(RobustnessTest, MutatedControllerAndProxyRequestsNeverStopTheCore) {
  Json cfg = baseConfig();
  // Needed because a third of the controller requests below go through pipe().
  cfg["external-controller-pipe"] = "\\\\.\\pipe\\vuskcore-9-fuzzfuzz";
  writeConfig(cfg);
  startCore();
  const QByteArray auth = QByteArray("Authorization: Bearer ") + kSecret + "\r\n";
  const QByteArray seeds[] = {
      "GET /proxies/Proxy/delay?url=http%3A%2F%2Fx&timeout=100 HTTP/1.1\r\n" + auth + "\r\n",
      "PATCH /configs HTTP/1.1\r\n" + auth +
          "Content-Length: 33\r\n\r\n{\"mode\":\"global\",\"mixed-port\":0}",
      "PUT /configs?force=true HTTP/1.1\r\n" + auth +
          "Transfer-Encoding: chunked\r\n\r\n1c\r\n{\"payload\":\"mode: rule\\nx: "
          "[\"}\r\n0\r\n\r\n",
      "PUT /proxies/Proxy HTTP/1.1\r\n" + auth + "Content-Length: 17\r\n\r\n{\"name\":\"node-a\"}",
      "GET /logs?level=debug HTTP/1.1\r\n" + auth +
          "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n\x81\x85\x01\x02\x03\x04hello",
      "GET /vusk/rule-match?host=%5B::1%5D&port=443 HTTP/1.1\r\n" + auth + "\r\n",
  };
  // The binary seeds contain zero bytes, so their length is passed along; without it the array
  // would end at the first zero. The last literal is split before "abc" because those letters are
  // hex digits and would be read as part of the \x03 escape.
  const QByteArray proxySeeds[] = {
      "CONNECT localhost:1 HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET http://127.0.0.1:1/x?y HTTP/1.1\r\nHost: x\r\n\r\n",
      QByteArray("\x05\x01\x00\x05\x01\x00\x03\x09localhost\x00\x01", 18),
      QByteArray("\x05\x02\x00\x02\x01\x03"
                 "abc\x01x",
                 11),
  };
  // A fixed seed makes a failing run repeatable with the same standard library; the distributions
  // in mutate() may give other values elsewhere.
  std::mt19937 rng(20261231);
  // With six controller seeds and the pipe taken when i % 3 is 0, the seeds at index 0 and 3 go
  // through the pipe and the other four over TCP, 20 rounds apiece. Adding or moving a seed
  // changes this pairing.
  for (int i = 0; i < 120; ++i) {
    const auto& seed = seeds[i % std::size(seeds)];
    // The answers are dropped on purpose: a mutated request may be answered or cut off, and the
    // reads after the loop decide whether the core survived.
    rawExchange(i % 3 == 0 ? pipe() : tcp(), mutate(seed, rng), 40);
    const auto& p = proxySeeds[i % std::size(proxySeeds)];
    rawExchange({core_->mixedPort(), {}}, mutate(p, rng), 40);
  }
  EXPECT_EQ(get("/version").status, 200);
  EXPECT_EQ(get("/version", nullptr).json()["version"].is_string(), true);
  const Endpoint viaPipe = pipe();
  EXPECT_EQ(get("/proxies", &viaPipe).status, 200);
}

}  // namespace
}  // namespace vusk::testbed::test
