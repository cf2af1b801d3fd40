/*
 * Fetches an installer over https, checks it and opens it, or hands the link to the browser.
 * downloadUpdate() prepares a private folder, follows redirects itself with one getInto() call per
 * hop, and opens the file only after both its first bytes and its SHA-256 have passed. Network
 * waits block no thread: a reply's finished signal opens a Gate the coroutine awaits, and a timer
 * aborts a reply that takes too long. Failures leave as UpdateInstallError with text for the user,
 * a cancelled download as UpdateDownloadCancelled.
 */
#include "shell/update/update_install.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <memory>
#include <system_error>

#include "foundation/gate.h"
#include "foundation/link_policy.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/user_messages.h"
#include "platform/folders.h"
#include "platform/shell.h"
#include "shell/update/update_check.h"
#include "shell/update/update_deps.h"
#include "shell/update/update_rules.h"

namespace fs = std::filesystem;

namespace vusk::update {

namespace {

QString downloadFailedText() { return userMessage("updDownloadFailed", "Update download failed"); }

// Puts the general message before the reason, as in "Update download failed: HTTP status 404". It
// does not return, so callers need no exit of their own after it.
[[noreturn]] void failDownload(const QString& reason) {
  throw UpdateInstallError(downloadFailedText() + QStringLiteral(": ") + reason);
}

QSslConfiguration sslFor(const std::optional<QList<QSslCertificate>>& roots) {
  QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
  // A given list replaces the default authorities instead of adding to them; without one the
  // defaults stay.
  if (roots) ssl.setCaCertificates(*roots);
  return ssl;
}

std::optional<QString> headerOf(QNetworkReply* reply, const char* name) {
  // Keeps a missing header (nullopt) apart from one that is present but empty.
  if (!reply->hasRawHeader(name)) return std::nullopt;
  return QString::fromUtf8(reply->rawHeader(name));
}

void removeQuietly(const fs::path& p) {
  std::error_code ec;
  // The error_code form does not throw, so clean-up cannot replace the failure being reported.
  fs::remove(p, ec);
}

// What one GET hop ended with.
struct Hop {
  int status = 0;  // 0: no answer
  // A list, because downloadUpdate() refuses a redirect with more than one target instead of
  // picking one.
  QList<QByteArray> locations;
  std::optional<QString> disposition;
  std::optional<QString> contentType;
  QString errorText;
  bool cancelled = false;
  bool timedOut = false;
  bool written = false;  // the body of a 2xx answer went to the file
};

// Runs one GET without following redirects and reports how it ended in the Hop, leaving it to the
// caller to decide what is a failure. nam and clock are references and must outlive the coroutine.
QCoro::Task<Hop> getInto(QNetworkAccessManager& nam, Clock& clock, QUrl url, fs::path file,
                         Millis limit, DownloadCancelTokenPtr cancel,
                         std::function<void(double)> progress,
                         std::optional<QList<QSslCertificate>> roots) {
  QNetworkRequest request(url);
  request.setRawHeader("Accept", "*/*");
  // Each redirect comes back as an answer, so resolveRedirect() can judge the target before any
  // request goes to it.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  request.setSslConfiguration(sslFor(roots));
  QNetworkReply* reply = nam.get(request);
  auto hop = std::make_shared<Hop>();
  auto out = std::make_shared<QFile>(QString::fromStdString(file.string()));
  auto gate = std::make_shared<Gate>();
  // Context of the connections below. It goes with the frame, which cuts the reply's signals off
  // from the handlers.
  QObject ctx;
  auto statusNow = [reply] {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  };
  // The total for the progress, or -1. With a compressed body Content-Length counts compressed
  // bytes, which cannot be set against the bytes read here.
  auto sizeKnown = [reply]() -> qint64 {
    const QByteArray enc = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (enc == "gzip" || enc == "deflate" || enc == "compress") return -1;
    bool ok = false;
    const qint64 n = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    return ok ? n : -1;
  };
  auto received = std::make_shared<qint64>(0);
  QObject::connect(reply, &QNetworkReply::readyRead, &ctx, [=] {
    // Read before the status is tested, so an unwanted body is drained and not left in the reply's
    // buffer.
    const QByteArray chunk = reply->readAll();
    const int status = statusNow();
    if (status < 200 || status > 299) return;  // the body of a redirect or error is dropped
    // The file is opened at the first chunk of a 2xx answer, so redirects and error pages do not
    // create one.
    if (!out->isOpen() && !out->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
      // Set before the abort: the code after the wait fills errorText only when it is empty, so
      // this reason is not replaced by the abort's own.
      hop->errorText = QStringLiteral("cannot write ") + out->fileName();
      reply->abort();
      return;
    }
    out->write(chunk);
    hop->written = true;
    *received += chunk.size();
    if (progress) {
      const qint64 total = sizeKnown();
      // 300 of 1200 bytes give 0.25; an unknown or zero total gives -1, which the progress model
      // shows as indeterminate.
      progress(total >= 1 ? double(*received) / double(total) : -1.0);
    }
  });
  QObject::connect(reply, &QNetworkReply::finished, &ctx, [gate] { gate->open(); });
  const CancelSignal::ListenerId cancelId = cancel ? cancel->addCancelListener([hop, reply] {
    hop->cancelled = true;
    reply->abort();
  })
                                                   : 0;
  const Clock::TimerId timer = clock.schedule(limit, [hop, reply] {
    hop->timedOut = true;
    reply->abort();
  });
  // A reply that has already finished sends no further signal, and the wait would not end.
  if (reply->isFinished()) gate->open();
  co_await Gate::wait(gate);
  // The timer and the cancel listener hold the bare reply pointer, so both are removed before the
  // reply is given up for deletion.
  clock.cancel(timer);
  if (cancel && cancelId != 0) cancel->removeCancelListener(cancelId);
  // Picks up bytes that were still buffered when the reply finished. After a cancel or time-out
  // the file is thrown away, so they are left.
  if (!hop->cancelled && !hop->timedOut && reply->bytesAvailable() > 0) {
    const QByteArray rest = reply->readAll();
    const int status = statusNow();
    if (status >= 200 && status <= 299 && (out->isOpen() || out->open(QIODevice::WriteOnly))) {
      out->write(rest);
      hop->written = true;
    }
  }
  out->close();
  hop->status = statusNow();
  for (const auto& [name, value] : reply->rawHeaderPairs())
    if (name.toLower() == "location") hop->locations << value;
  hop->disposition = headerOf(reply, "Content-Disposition");
  hop->contentType = headerOf(reply, "Content-Type");
  // A 3xx status is left without error text, since the caller handles it as a redirect. With no
  // answer at all the status is 0 and the network error is recorded.
  if (hop->errorText.isEmpty() && reply->error() != QNetworkReply::NoError &&
      (hop->status < 300 || hop->status > 399))
    hop->errorText = reply->errorString();
  // Asks the token itself too, so a cancel that did not come through the listener still counts.
  if (cancel && cancel->cancelled()) hop->cancelled = true;
  // Deferred, because the coroutine may be resuming from inside the reply's own signal.
  reply->deleteLater();
  co_return *hop;
}

// The next address of a redirect answer: only https targets with a host.
std::optional<QUrl> resolveRedirect(const QUrl& current, int status, const QByteArray& location) {
  if (status < 300 || status > 399 || location.trimmed().isEmpty()) return std::nullopt;
  // A relative Location is resolved against the current address: "/files/a.exe" keeps its scheme
  // and host. A step down to http is refused below.
  const QUrl target = current.resolved(QUrl(QString::fromUtf8(location.trimmed())));
  if (!target.isValid() || target.scheme().toLower() != u"https" || target.host().isEmpty())
    return std::nullopt;
  return target;
}

}  // namespace

QString checksumMismatchText() {
  return userMessage("updChecksumMismatch",
                     "Package checksum mismatch (SHA-256), installation cancelled for your safety");
}

fs::path updateDownloadDirectory(const fs::path& tempDir) {
  const fs::path dir = tempDir / "vusk-update";
  std::error_code ec;
  // symlink_status looks at the entry itself, not at what a link points to, so a link in the
  // folder's place is refused. A folder not there yet passes and is created below.
  const fs::file_status st = fs::symlink_status(dir, ec);
  if (fs::exists(st) && (fs::is_symlink(st) || !fs::is_directory(st)))
    failDownload(QStringLiteral("the update folder is not a plain folder"));
  if (!platform::ensureDir(dir, 0700))
    failDownload(QStringLiteral("cannot create the update folder"));
  // A folder left by an earlier run keeps whatever mode it had: make it private again.
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (ec) failDownload(QStringLiteral("cannot make the update folder private"));
  return dir;
}

// Tells whether the link leads to an installer. Any failure counts as "no", which makes
// startUpdateNow() open the browser, so nothing is thrown.
QCoro::Task<bool> probeInstallerUrl(Clock& clock, QString url,
                                    std::optional<QList<QSslCertificate>> roots) {
  try {
    const QUrl u(url);
    if (u.scheme().toLower() != u"https") co_return false;
    // An installer's file extension settles it without a request.
    if (hasInstallerExtension(url)) co_return true;
    QNetworkAccessManager nam;
    QNetworkRequest request(u);
    // Qt follows redirects here, but not from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setSslConfiguration(sslFor(roots));
    QNetworkReply* reply = nam.head(request);
    auto gate = std::make_shared<Gate>();
    QObject ctx;
    QObject::connect(reply, &QNetworkReply::finished, &ctx, [gate] { gate->open(); });
    // One request: its own limit is the tighter of the two.
    const Clock::TimerId timer = clock.schedule(kProbeRequestLimit, [reply] { reply->abort(); });
    if (reply->isFinished()) gate->open();
    co_await Gate::wait(gate);
    clock.cancel(timer);
    reply->deleteLater();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP answer came, as after a failed connection or the timer's abort.
    if (!statusAttr.isValid()) co_return false;
    const int status = statusAttr.toInt();
    if (status == 405 || status > 399) co_return false;
    // The reply is still valid after deleteLater(): deletion waits for the event loop, and there
    // is no suspension in between.
    co_return isInstallerResponse(headerOf(reply, "Content-Disposition"),
                                  headerOf(reply, "Content-Type"));
  } catch (...) {
    co_return false;
  }
}

QCoro::Task<void> markResumeAfterUpdate(PreferencesStore& prefs, Clock& clock, bool connected,
                                        QString versionAndBuild) {
  if (!connected || versionAndBuild.isEmpty()) co_return;
  try {
    // Version 1.4.0, build 27 and a clock at 5000 ms are stored as "1.4.0+27|5000".
    co_await prefs.prefsSetString(QString::fromLatin1(prefkey::kResumeVpnAfterUpdate),
                                  versionAndBuild + u'|' + QString::number(clock.nowMs()));
  } catch (...) {
    // the marker only saves the user a reconnect
  }
}

QCoro::Task<fs::path> downloadUpdate(DownloadRequest r) {
  const QUrl start(r.url);
  if (start.scheme().toLower() != u"https")
    failDownload(QStringLiteral("insecure update URL scheme"));
  // The comparison at the end is exact, so spaces and capitals in the given digest are levelled
  // here.
  const QString digest = r.sha256.trimmed().toLower();
  if (digest.isEmpty()) failDownload(QStringLiteral("no SHA-256 to check the installer against"));
  Clock& clock = *r.clock;

  const fs::path dir = updateDownloadDirectory(r.tempDir);
  try {
    co_await r.prefs->prefsRemove(QString::fromLatin1(prefkey::kPendingApkPath));
    co_await r.prefs->prefsRemove(QString::fromLatin1(prefkey::kPendingApkBuild));
  } catch (...) {
  }
  {
    std::error_code ec;
    // Clears earlier downloads before the new one. If the folder cannot be listed, the loop simply
    // does not run.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
      std::error_code e2;
      // is_regular_file follows links, so links are ruled out separately; only real files whose
      // names start with "update_" are removed.
      if (!entry.is_regular_file(e2) || entry.is_symlink(e2)) continue;
      if (entry.path().filename().string().rfind("update_", 0) == 0) removeQuietly(entry.path());
    }
  }
  fs::path path = dir / downloadFileNameFor(r.url).toStdString();

  QNetworkAccessManager nam;
  // A monotonic clock, so a change of the system time neither shortens nor stretches the limit.
  const Millis begun = clock.monotonic();
  QUrl current = start;
  Hop hop;
  for (int redirects = 0;; ++redirects) {
    // The limit covers all hops together: if the first took 20 s, the second gets 20 s less. When
    // nothing is left, 1 ms is passed, so the hop times out at once instead of getting a zero or
    // negative limit.
    const Millis left = kUpdateDownloadLimit - (clock.monotonic() - begun);
    auto transfer = getInto(nam, clock, current, path, std::max(left, Millis(1)), r.cancel,
                            r.progress, r.trustedRoots);
    hop = co_await std::move(transfer);
    // Tested first, because an aborted reply also carries an error and would otherwise be reported
    // as a failed download.
    if (hop.cancelled) {
      removeQuietly(path);
      throw UpdateDownloadCancelled();
    }
    if (hop.status >= 200 && hop.status <= 299 && hop.errorText.isEmpty() && !hop.timedOut) break;
    // From here the hop was no success: whatever it wrote goes before the next hop or the failure.
    removeQuietly(path);
    if (hop.timedOut) failDownload(QStringLiteral("the download took longer than 600 s"));
    if (hop.status >= 300 && hop.status <= 399) {
      if (hop.locations.size() > 1)
        failDownload(QStringLiteral("the redirect answer has several Location headers"));
      // The counter starts at 0, so exactly kMaxUpdateRedirects redirects are followed and the
      // next is refused. value(0) of an empty list is an empty array, which resolveRedirect()
      // rejects.
      const std::optional<QUrl> next =
          redirects < kMaxUpdateRedirects
              ? resolveRedirect(current, hop.status, hop.locations.value(0))
              : std::nullopt;
      if (!next) failDownload(QStringLiteral("insecure or too many redirects"));
      current = *next;
      continue;
    }
    if (!hop.errorText.isEmpty()) failDownload(hop.errorText);
    failDownload(QStringLiteral("HTTP status ") + QString::number(hop.status));
  }

  QByteArray head;
  {
    // The inner scope closes the file before it is renamed or removed below; Windows may refuse
    // both while it is open.
    QFile f(QString::fromStdString(path.string()));
    if (f.open(QIODevice::ReadOnly)) head = f.read(512);
  }
  // Comes before the digest check, so a web page served in place of the package gets the message
  // about an expired link, not one about a checksum.
  if (!looksLikeInstaller(head)) {
    appLog(QStringLiteral("[update] 下载内容不是安装包(") + QString::number(head.size()) +
           QStringLiteral(" 字节起):") + printableHead(head));
    removeQuietly(path);
    throw UpdateInstallError(userMessage("updPackageInvalid",
                                         "The downloaded file is not an installer. The download "
                                         "link may have expired, please contact support."));
  }
  if (const auto ext =
          updateFileName(hop.disposition, hop.contentType, QString::fromStdString(path.string()))) {
    // The result is appended to the path as a suffix: "update_7" with ".msi" becomes
    // "update_7.msi". If the rename fails, the old name stays in use.
    const fs::path renamed = fs::path(path.string() + ext->toStdString());
    std::error_code ec;
    fs::rename(path, renamed, ec);
    if (!ec) path = renamed;
  }
  // Hashes the file under its final name, the one opened below. A file that cannot be read counts
  // as a mismatch.
  const std::optional<QString> actual = fileSha256(path);
  if (!actual || *actual != digest) {
    removeQuietly(path);
    throw UpdateInstallError(checksumMismatchText());
  }
  // An empty app version gives an empty string, and markResumeAfterUpdate() then stores nothing.
  const QString versionAndBuild =
      r.appVersion.isEmpty() ? QString() : r.appVersion + u'+' + r.buildNumber;
  co_await markResumeAfterUpdate(*r.prefs, clock, r.connection && r.connection->isConnected(),
                                 versionAndBuild);
  // Marked before it is opened, so the mark is in place when the shell gets the file.
  platform::markDownloadedFromInternet(path);
  if (!shellOpen(path))
    throw UpdateInstallError(userMessage("updOpenInstallerFailed", "Failed to open the installer") +
                             QStringLiteral(": ShellExecute"));
  co_return path;
}

void openUpdateInBrowser(const QString& url) {
  // StrictMode rejects a malformed link where the default mode would try to repair it.
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  if (url.trimmed().isEmpty() || !u.isValid())
    throw UpdateInstallError(userMessage("updUrlInvalid", "The update link is invalid"));
  const QString scheme = u.scheme().toLower();
  // Plain http is accepted here, unlike in downloadUpdate(): the link only goes to the browser,
  // and this program runs nothing from it.
  if (scheme != u"http" && scheme != u"https")
    throw UpdateInstallError(
        userMessage("updUrlUnsafe", "The update link is not secure and was blocked"));
  // Through the one door: a web link without a host is not opened either.
  const bool opened = content::openExternalLinkNow(url);
  if (!opened)
    throw UpdateInstallError(userMessage(
        "updUrlOpenFailed", "Could not open the update link. Please open it in a browser"));
}

}  // namespace vusk::update
