// A diagnostic bundle with three full 5 MiB log files, built while a UI-thread timer ticks
// every 10 ms: the build (reading, redacting and compressing the files) runs on its worker, so
// the timer keeps firing throughout. Prints the export's time, the ticks and the longest gap
// between two ticks; the run fails when the UI thread was held for more than 250 ms at once.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "foundation/clock.h"
#include "foundation/started_task.h"
#include "screens/tools/diagnostics/diagnostic_bundle.h"

namespace {

using namespace vusk;
using namespace vusk::screens::tools;

constexpr qint64 kFileBytes = 5 * 1024 * 1024;
constexpr qint64 kMaxGapMs = 250;

class KeepingDialog final : public FileSaveDialog {
 public:
  qint64 bytes = 0;
  QCoro::Task<std::optional<QString>> saveFile(QString name, QString, QByteArray data) override {
    bytes = data.size();
    co_return name;
  }
};

QCoro::Task<std::filesystem::path> noFolder() { co_return std::filesystem::path(); }

// A log file of realistic lines (addresses, e-mails, tokens) up to kFileBytes.
void writeLog(const QString& path, int seed) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return;
  QByteArray block;
  for (int i = 0; block.size() < 64 * 1024; ++i)
    block += QByteArray("2026-12-26 10:00:00.000 [CORE] dial tcp 10.0.") +
             QByteArray::number((seed + i) % 255) + QByteArray(".7:443 via node-") +
             QByteArray::number(i) +
             QByteArray(" user someone@example.org token=abcdef0123456789 ok\n");
  while (file.size() < kFileBytes) file.write(block.left(kFileBytes - file.size()));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir dir;
  QStringList files;
  for (int i = 0; i < 3; ++i) {
    const QString name = i == 0 ? QStringLiteral("app.log") : QStringLiteral("app.%1.log").arg(i);
    files << dir.filePath(name);
    writeLog(files.back(), i * 17);
  }

  DiagnosticSources sources;
  sources.runSelfCheck = []() -> QCoro::Task<QString> {
    co_return QStringLiteral("[SELFTEST] ok");
  };
  sources.listLogFiles = [files] { return files; };
  sources.describeLogStatus = [] { return QStringLiteral("[LOG_STATUS] 3 files"); };
  KeepingDialog dialog;
  FileExportService service(dialog, noFolder);
  DiagnosticBundleExporter exporter(systemClock(), sources, service);

  int ticks = 0;
  qint64 maxGap = 0;
  QElapsedTimer sinceTick;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    maxGap = std::max(maxGap, sinceTick.restart());
    ++ticks;
  });

  QElapsedTimer total;
  total.start();
  sinceTick.start();
  timer.start();
  const StartedPtr<bool> done = startTask<bool>(exporter.exportDiagnosticBundle());
  while (!done->done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  timer.stop();
  const qint64 elapsed = total.elapsed();

  std::printf("diagnostic bundle, 3 x %lld MiB logs: %lld ms, archive %lld bytes\n",
              static_cast<long long>(kFileBytes / (1024 * 1024)), static_cast<long long>(elapsed),
              static_cast<long long>(dialog.bytes));
  std::printf("UI timer: %d ticks, longest gap %lld ms (limit %lld ms)\n", ticks,
              static_cast<long long>(maxGap), static_cast<long long>(kMaxGapMs));
  if (done->error || !done->value || !*done->value) {
    std::printf("FAILED: the export did not save\n");
    return 1;
  }
  if (maxGap > kMaxGapMs) {
    std::printf("FAILED: the UI thread was held for %lld ms\n", static_cast<long long>(maxGap));
    return 1;
  }
  return 0;
}
