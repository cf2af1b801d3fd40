#include "foundation/file_log_sink.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringConverter>
#include <QSysInfo>
#include <QTimeZone>
#include <QVariant>
#include <cstdio>
#include <memory>
#include <system_error>

#include "foundation/log_banner.h"
#include "foundation/redaction.h"
#include "platform/folders.h"

namespace vusk {

namespace fs = std::filesystem;

// Log files hold the user's traffic and account details: readable by their owner only.
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString sanitizeAppId(const QString& text) {
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_-]"));
  QString out = text;
  out.replace(other, QStringLiteral("_"));
  return out.isEmpty() ? QStringLiteral("app") : out;
}

QString windowsVersionLabelFor(const QString& osText) {
  static const QRegularExpression build(QStringLiteral("Build (\\d+)"));
  const auto m = build.match(osText);
  if (m.hasMatch() && m.captured(1).toLongLong() >= 22000) {
    QString out = osText;
    const auto at = out.indexOf(QLatin1String("Windows 10"));
    if (at >= 0) out.replace(at, 10, QStringLiteral("Windows 11"));
    return out;
  }
  return osText;
}

FileLogSinkEnvironment FileLogSinkEnvironment::platformDefaults() {
  FileLogSinkEnvironment env;
  env.supportDir = [] { return platform::applicationSupportDir(); };
  env.versionText = []() -> std::optional<QString> {
    // The shell sets the application version and the build number (a property of the
    // application object) at start-up.
    const QString v = QCoreApplication::applicationVersion();
    if (v.isEmpty() || !QCoreApplication::instance()) return std::nullopt;
    const QVariant build = QCoreApplication::instance()->property("buildNumber");
    if (!build.isValid()) return std::nullopt;
    return v + u'+' + build.toString();
  };
  env.productName = []() -> std::optional<QString> { return QSysInfo::prettyProductName(); };
  env.osVersionText = [] { return QSysInfo::prettyProductName(); };
  return env;
}

FileLogSink::FileLogSink(Clock& clock, FileLogSinkEnvironment env)
    : clock_(clock), env_(std::move(env)) {
  flag_ = sanitizeAppId(env_.clientFlag);
  baseName_ = flag_;
}

FileLogSink::~FileLogSink() {
  if (timer_) clock_.cancel(*timer_);
}

void FileLogSink::appLogWrite(const QString& line) {
  pending_.push_back(redactSensitiveText(line));
  while (pending_.size() > kMaxPending) pending_.pop_front();
  if (ready_) scheduleLogFlush();
}

void FileLogSink::scheduleLogFlush() {
  if (pending_.size() >= kFlushAtLines) {
    if (timer_) clock_.cancel(*timer_);
    timer_.reset();
    flushLogFile();
    return;
  }
  if (!timer_) {
    timer_ = clock_.schedule(kFlushDelay, [this] {
      timer_.reset();
      flushLogFile();
    });
  }
}

void FileLogSink::flushLogFileNow() {
  if (timer_) clock_.cancel(*timer_);
  timer_.reset();
  flushLogFile();
}

void FileLogSink::flushLogFile() {
  if (pending_.empty() || !current_) return;
  QString text;
  for (const QString& l : pending_) {
    text += l;
    text += u'\n';
  }
  pending_.clear();
  // A batch that cannot be written is dropped; the next batch tries again.
  QFile file(QString::fromStdString(current_->string()));
  if (file.open(QIODevice::WriteOnly | QIODevice::Append, kOwnerOnly)) {
    file.write(text.toUtf8());
    file.close();
  }
  rotateLogFiles();
}

void FileLogSink::rotateLogFiles() {
  if (!current_ || !folder_) return;
  std::error_code ec;
  const auto size = fs::file_size(*current_, ec);
  if (ec || size < static_cast<std::uintmax_t>(kRotateBytes)) return;
  auto named = [&](const char* tail) { return *folder_ / (baseName_.toStdString() + tail); };
  auto move = [&](const fs::path& from, const fs::path& to) {
    std::error_code e;
    if (!fs::exists(from, e)) return;
    if (fs::exists(to, e)) fs::remove(to, e);
    fs::rename(from, to, e);
  };
  move(named(".1.log"), named(".2.log"));
  move(named(".log"), named(".1.log"));
  current_ = named(".log");
  QFile fresh(QString::fromStdString(current_->string()));
  if (fresh.open(QIODevice::WriteOnly | QIODevice::Truncate, kOwnerOnly)) fresh.close();
}

QString FileLogSink::deviceDescriptionText() const {
  try {
    const std::optional<QString> product = env_.productName ? env_.productName() : std::nullopt;
    return logBannerPlatformText(product.value_or(QString()), env_.abi);
  } catch (...) {
    return QString();
  }
}

QString FileLogSink::windowsVersionLabel() const {
  return windowsVersionLabelFor(env_.osVersionText ? env_.osVersionText() : QString());
}

QString FileLogSink::bannerText() const {
  std::optional<QString> version;
  try {
    if (env_.versionText) version = env_.versionText();
  } catch (...) {
    version.reset();
  }
  const QString device = deviceDescriptionText();
  const QString bar(11, QChar(0x2550));
  const QDateTime utc = clock_.now().toUTC();
  QString banner = bar + u' ' + QString::fromLatin1("Tolvi") + u' ' +
                   version.value_or(QStringLiteral("unknown")) + QStringLiteral(" | ") +
                   QStringLiteral("windows ") + windowsVersionLabel() + QStringLiteral(" | ");
  if (!device.isEmpty()) banner += device + QStringLiteral(" | ");
  banner += QStringLiteral("flag=") + flag_ + QStringLiteral(" | pid=") +
            QString::number(processId()) + QStringLiteral(" | @ ") +
            utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z' + u' ' + bar;
  return banner;
}

QCoro::Task<void> FileLogSink::initFileLogSink(std::optional<QString> suffix) {
  // Initialisation runs to its end without waiting, so a concurrent call sees it done.
  if (ready_ || initialising_) co_return;
  initialising_ = true;
  try {
    if (!env_.supportDir) throw std::runtime_error("no application-support folder");
    const fs::path folder = env_.supportDir() / (flag_.toStdString() + "-logs");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw std::runtime_error(folder.string() + ": " + ec.message());
    folder_ = folder;
    baseName_ = flag_;
    if (suffix && !suffix->isEmpty()) baseName_ = flag_ + u'-' + sanitizeAppId(*suffix);
    current_ = folder / (baseName_.toStdString() + ".log");
    ready_ = true;
    initError_.reset();
    // The banner goes ahead of the lines that waited for initialisation.
    pending_.push_front(redactSensitiveText(bannerText()));
    scheduleLogFlush();
  } catch (const std::exception& e) {
    initError_ = QString::fromUtf8(e.what());
    const QString line = QStringLiteral("[FileLogSink] init failed: ") + *initError_;
    if (env_.console) {
      env_.console(line);
    } else {
      std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    }
  }
  initialising_ = false;
  co_return;
}

std::optional<QByteArray> FileLogSink::readLogTailForReport() {
  try {
    flushLogFileNow();
    if (!current_) return std::nullopt;
    QFile file(QString::fromStdString(current_->string()));
    if (!file.exists() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text = QString::fromUtf8(file.readAll());
    if (text.size() > kReportTailChars) text = text.right(kReportTailChars);
    return redactLogText(text).toUtf8();
  } catch (...) {
    return std::nullopt;
  }
}

QStringList FileLogSink::logFiles() const {
  QStringList out;
  if (!folder_) return out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(*folder_, ec)) {
    const QString name = QString::fromStdString(entry.path().filename().string());
    if (name.startsWith(flag_)) out << QString::fromStdString(entry.path().string());
  }
  out.sort();
  return out;
}

// ---------------------------------------------------------------------------------------------

namespace {
struct SinkSlot {
  std::unique_ptr<FileLogSink> sink;
  std::optional<FileLogSinkEnvironment> env;
  Clock* clock = nullptr;
};
SinkSlot& sinkSlot() {
  // The system clock is made first so that it outlives the sink, which cancels its flush timer
  // when it is destroyed at exit.
  systemClock();
  static SinkSlot slot;
  return slot;
}
}  // namespace

FileLogSink& fileLogSinkInstance() {
  SinkSlot& slot = sinkSlot();
  if (!slot.sink) {
    slot.sink = std::make_unique<FileLogSink>(
        slot.clock ? *slot.clock : systemClock(),
        slot.env ? *slot.env : FileLogSinkEnvironment::platformDefaults());
  }
  return *slot.sink;
}

void setFileLogSinkEnvironment(FileLogSinkEnvironment env, Clock* clock) {
  SinkSlot& slot = sinkSlot();
  slot.env = std::move(env);
  slot.clock = clock;
}

void resetFileLogSinkForTest() {
  SinkSlot& slot = sinkSlot();
  slot.sink.reset();
  slot.env.reset();
  slot.clock = nullptr;
}

std::optional<QByteArray> readLogTailForReport() {
  return fileLogSinkInstance().readLogTailForReport();
}

}  // namespace vusk
