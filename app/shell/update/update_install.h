#pragma once

// The install half of the update road that talks to the network: the probe that tells an
// installer link from a web page, the download into the update folder with its checks, the
// launch of the installer, and the browser road.

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"
#include "net/cancel_signal.h"

namespace vusk {
class PreferencesStore;
}

namespace vusk::update {

class ConnectionProbe;

// A failure of the install half; its text is the user's message.
class UpdateInstallError : public std::runtime_error {
 public:
  explicit UpdateInstallError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

 private:
  QString message_;
};

// The download was cancelled through its token.
class UpdateDownloadCancelled : public std::runtime_error {
 public:
  UpdateDownloadCancelled() : std::runtime_error("update download cancelled") {}
};

inline constexpr int kMaxUpdateRedirects = 5;
inline constexpr Millis kUpdateDownloadLimit{600000};
inline constexpr Millis kProbeRequestLimit{6000};

// Why an installer whose SHA-256 differs from the announced one is not started.
QString checksumMismatchText();

// The private folder the installers are downloaded into: "vusk-update" inside the shared
// temporary folder, 0700. Only files in it are ever cleaned. Throws UpdateInstallError when it
// cannot be made private (a link or a non-folder in its place).
std::filesystem::path updateDownloadDirectory(const std::filesystem::path& tempDir);

// True when the https link's path ends with an installer extension, or a HEAD answer (status
// below 400, not 405) names an installer by its headers. Never fails: any error is false.
QCoro::Task<bool> probeInstallerUrl(Clock& clock, QString url,
                                    std::optional<QList<QSslCertificate>> trustedRoots);

struct DownloadRequest {
  Clock* clock = nullptr;
  PreferencesStore* prefs = nullptr;
  ConnectionProbe* connection = nullptr;
  DownloadCancelTokenPtr cancel;
  QString sha256;  // required: nothing is launched without a digest to check it against
  std::function<void(double)> progress;  // fraction 0..1, or -1 while the size is not known
  QString url;
  QString appVersion;
  QString buildNumber;
  std::filesystem::path tempDir;
  std::optional<QList<QSslCertificate>> trustedRoots;
};

// Downloads the installer (https only, at most 5 redirects, each to https, 600 s), checks that
// it is an installer and matches the digest, records whether a connection should resume after
// the update, marks the file as from the Internet and starts it. Completes once the installer
// was started; throws UpdateInstallError with the user's message, or UpdateDownloadCancelled.
// A file that fails a check is deleted; a launch failure keeps it.
QCoro::Task<std::filesystem::path> downloadUpdate(DownloadRequest request);

// Writes the resume-after-update marker when connected and the version text is not empty.
QCoro::Task<void> markResumeAfterUpdate(PreferencesStore& prefs, Clock& clock, bool connected,
                                        QString versionAndBuild);

// Opens the link in the browser: http and https only (updUrlUnsafe), a link that does not
// parse fails with updUrlInvalid, a launcher that refuses with updUrlOpenFailed.
void openUpdateInBrowser(const QString& url);

}  // namespace vusk::update
