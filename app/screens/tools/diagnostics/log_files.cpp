/*
 * Reads what logging left on disk, and what the core reports about itself, as texts and paths for
 * diagnostics. describeLogStatus builds on listLogFiles, so the report and the list follow the
 * same filter. The functions fail in different ways: readBootDiagnostics and a failed core request
 * give none, listLogFiles throws when the folder cannot be walked, and describeLogStatus turns
 * that exception into a line of its report.
 */
#include "screens/tools/diagnostics/log_files.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "core/controller_client.h"
#include "core/external_core_handler.h"
#include "foundation/file_log_sink.h"

namespace fs = std::filesystem;

namespace vusk::screens::tools {

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const QString& bootLogPrefix() {
  static const QString prefix = bootLogPrefixFor(QString::fromLatin1(kDefaultAppBaseName));
  return prefix;
}

std::filesystem::path bootDiagnosticsLogPath() {
  // The vusk:: is needed: the function of the same name in this namespace hides the outer one. The
  // process id makes this the path of the running process.
  return vusk::bootDiagnosticsLogPath(bootLogPrefix(), processId());
}

bool isBootDiagnosticsLogFile(const QString& fileName) {
  return vusk::isBootDiagnosticsLogFile(fileName, bootLogPrefix());
}

// Joins the boot files of every process with this prefix, since the part between the head and
// ".log" is not looked at. Each file gets a "--- name ---" line above its text.
std::optional<QString> readBootDiagnostics(const QString& prefix) {
  try {
    const std::optional<fs::path> folder = tempDirectoryPath();
    std::error_code ec;
    if (!folder || !fs::is_directory(*folder, ec)) return std::nullopt;
    const QString head = prefix + QStringLiteral("-boot-diagnostics-");
    QStringList sections;
    // `ec` covers only the opening of the folder. An error while stepping on throws instead, and
    // the outer catch then gives none, dropping the sections read so far.
    for (const auto& entry : fs::directory_iterator(*folder, ec)) {
      std::error_code typeError;
      if (!entry.is_regular_file(typeError)) continue;
      const QString name = QString::fromStdString(entry.path().filename().string());
      if (!name.startsWith(head) || !name.endsWith(QStringLiteral(".log"))) continue;
      QFile file(QString::fromStdString(entry.path().string()));
      // A file removed or locked since the listing is left out.
      if (!file.open(QIODevice::ReadOnly)) continue;
      // Bytes that are not UTF-8 become replacement characters here, so a damaged file still shows
      // its readable part.
      sections << QStringLiteral("--- ") + name + QStringLiteral(" ---\n") +
                      QString::fromUtf8(file.readAll());
    }
    if (ec || sections.isEmpty()) return std::nullopt;
    return sections.join(QStringLiteral("\n\n"));
  } catch (...) {
    return std::nullopt;
  }
}

QStringList listLogFiles(const FileLogSink& sink) {
  const std::optional<fs::path> folder = sink.logFolder();
  std::error_code ec;
  // A folder that is not known or not there yet means no files, not an error; only a folder that
  // exists but cannot be walked throws.
  if (!folder || !fs::is_directory(*folder, ec)) return {};
  std::vector<std::pair<fs::file_time_type, fs::path>> files;
  fs::directory_iterator it(*folder, ec);
  if (ec) throw std::runtime_error(folder->string() + ": " + ec.message());
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) throw std::runtime_error(folder->string() + ": " + ec.message());
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const QString name = QString::fromStdString(it->path().filename().string());
    if (!name.startsWith(sink.flag())) continue;
    // Read once per file before sorting: a log still being written could otherwise change its time
    // between two comparisons.
    const auto stamp = fs::last_write_time(it->path(), fileError);
    if (fileError) continue;  // gone since the listing
    files.emplace_back(stamp, it->path());
  }
  // A failed increment can turn the iterator into the end iterator and so leave the loop before
  // the check inside it; this one keeps a cut-off listing from passing as a whole one.
  if (ec) throw std::runtime_error(folder->string() + ": " + ec.message());
  // Newest first; files with equal times keep the order the folder gave them.
  std::stable_sort(files.begin(), files.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  QStringList out;
  for (const auto& f : files) out << QString::fromStdString(f.second.string());
  return out;
}

QString describeLogStatus(const FileLogSink& sink) {
  QString out;
  auto line = [&out](const QString& text) { out += text + u'\n'; };
  line(QStringLiteral("initialized: ") +
       (sink.ready() ? QStringLiteral("true") : QStringLiteral("false")));
  const std::optional<fs::path> folder = sink.logFolder();
  line(QStringLiteral("logsDir:     ") + (folder ? QString::fromStdString(folder->string())
                                                 : QStringLiteral("(null — init 未成功?)")));
  line(QStringLiteral("flag:        ") + sink.flag());
  line(QStringLiteral("bufferedLines(未刷盘): ") + QString::number(sink.pendingCount()));
  if (const auto error = sink.initError()) line(QStringLiteral("initError:   ") + *error);
  // A listing that throws costs only this part: the lines above are already in `out` and are still
  // returned.
  try {
    const QStringList files = listLogFiles(sink);
    line(QStringLiteral("diskLogFiles: ") + QString::number(files.size()));
    for (const QString& path : files) {
      const QFileInfo info(path);
      std::error_code ec;
      const auto size = fs::file_size(path.toStdString(), ec);
      // A file may vanish after the listing, so an unreadable size gets its own line and the loop
      // goes on.
      if (ec) {
        line(QStringLiteral("  - ") + info.fileName() + QStringLiteral("  (读取大小失败)"));
      } else {
        line(QStringLiteral("  - ") + info.fileName() + QStringLiteral("  ") +
             QString::number(static_cast<qulonglong>(size)) + u'B');
      }
    }
    if (files.isEmpty()) {
      line(
          QStringLiteral("⚠️ 盘上无日志文件。若 initialized=false 见 initError;若 "
                         "initialized=true 仍空,可能是本次会话刚起未写、或写盘权限丢。"));
    }
  } catch (const std::exception& e) {
    line(QStringLiteral("列举日志文件失败: ") + QString::fromUtf8(e.what()));
  }
  return out;
}

// Gives none when no core is running. It sets no time limit, so a caller that must not wait long
// has to put one around it.
QCoro::Task<std::optional<QString>> fetchCoreDiag(ExternalCoreHandler& handler) {
  ControllerClient* client = handler.runningClient();
  if (!client) co_return std::nullopt;
  try {
    auto request = client->fetchDiagnostics();
    // Awaited inside the try so that a request failing later still ends in the catch; handing the
    // task on would let its exception past it.
    co_return co_await std::move(request);
  } catch (...) {
    co_return std::nullopt;
  }
}

}  // namespace vusk::screens::tools
