// Redaction cost: one log line (every line the client logs takes this pass) and a whole report
// tail of 65,536 characters with 4000 registered names (what an issue report attaches).
#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "foundation/redaction.h"

namespace {

// One line carries a URL with a token, an IPv4 address, an e-mail address and a password pair, so
// a single pass meets several kinds of secret.
const QString kLine = QStringLiteral(
    "2026-01-02T03:04:05.678 [INFO   ] [Tolvi] [subscription_downloader] GET "
    "https://panel.example.com/api/v1/client/subscribe?token=9f8e7d6c5b4a39281706&flag=clash "
    "from 192.168.1.20 user alice@example.com password=hunter2hunter2");

// Whole lines are added until the text reaches 65,536 characters, then the excess is cut, so the
// length is exact and the last line may be partial.
QString reportTail() {
  QStringList lines;
  int i = 0;
  QString text;
  while (text.size() < 65536) {
    text += QStringLiteral(
                "2026-01-02T03:04:05.678 [INFO   ] [Tolvi] [CORE] [TCP] 10.0.0.%1:5%2 --> "
                "cdn%2.example.org:443 match RuleSet(proxy) using Node %3 | HK Premium %4\n")
                .arg(i % 255)
                .arg(i % 1000)
                .arg(i % 4000)
                .arg(i % 97);
    ++i;
  }
  return text.left(65536);
}

// The flag is not cleared when the names are reset, so a benchmark that needs these names must run
// before BM_BuildNameMatcher4000, which drops them.
void registerNames() {
  static bool done = false;
  if (done) return;
  QStringList names;
  for (int i = 0; i < 4000; ++i) names << QStringLiteral("Node %1 | HK Premium").arg(i);
  vusk::registerRedactionNames(names);
  done = true;
}

void BM_RedactSensitiveLine(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vusk::redactSensitiveText(kLine));
}
BENCHMARK(BM_RedactSensitiveLine);

void BM_ConfiguredNames64KiWith4000Names(benchmark::State& state) {
  registerNames();
  const QString tail = reportTail();
  vusk::redactConfiguredNames(tail);  // the matcher is built once, after names change
  for (auto _ : state) benchmark::DoNotOptimize(vusk::redactConfiguredNames(tail));
}
BENCHMARK(BM_ConfiguredNames64KiWith4000Names)->Unit(benchmark::kMillisecond);

void BM_RedactLogText64KiWith4000Names(benchmark::State& state) {
  registerNames();
  const QString tail = reportTail();
  for (auto _ : state) benchmark::DoNotOptimize(vusk::redactLogText(tail));
}
BENCHMARK(BM_RedactLogText64KiWith4000Names)->Unit(benchmark::kMillisecond);

void BM_BuildNameMatcher4000(benchmark::State& state) {
  QStringList names;
  for (int i = 0; i < 4000; ++i) names << QStringLiteral("Build %1 | JP Node").arg(i);
  for (auto _ : state) {
    vusk::detail::resetRedactionNamesForTest();
    vusk::registerRedactionNames(names);
    // The matcher is built on the first redaction after the names change, so this call forces the
    // build; one character of text keeps the matching itself negligible.
    benchmark::DoNotOptimize(vusk::redactConfiguredNames(QStringLiteral("x")));
  }
  // Leaves none of the "Build" names registered after this benchmark.
  vusk::detail::resetRedactionNamesForTest();
}
BENCHMARK(BM_BuildNameMatcher4000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
