#pragma once

// The rules of the self-update road that need no network: reading and comparing versions,
// choosing the Windows entry of the remote configuration and of the panel's answer, telling an
// installer link, answer or body from a web page, naming the downloaded file, and the user
// texts of failures.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

#include "panel/remote_config_document.h"
#include "shell/update/update_check.h"

namespace vusk::update {

struct VersionTag {
  std::vector<qint64> numbers{0};  // never empty
  QString preRelease;              // empty for a release
  bool operator==(const VersionTag&) const = default;
};

struct ParsedVersion {
  VersionTag tag;
  bool unparsable = false;  // a non-empty text with no number in it
};

// Full-width digits and full stop folded, zero-width characters, byte-order marks and control
// characters dropped, trimmed.
QString normalizeVersionInput(const QString& text);
ParsedVersion parseVersionTag(const QString& text);
// Negative, zero or positive as a is older than, equal to or newer than b.
int compareVersionTags(const VersionTag& a, const VersionTag& b);
// Three numbers from the panel's version text ("V1.2" gives "1.2.0"); the empty text stays.
QString normalizePanelVersion(const QString& text);

// "win64" -> "windows", "darwin" -> "macos", "apk" -> "android"; else the trimmed, lower-cased
// name itself.
QString normalizePlatformName(const QString& name);

// The Windows entry of the panel's version answer (force false, no digest), or none.
using PanelVersionMap = std::map<QString, QString>;
std::optional<board::UpdatePlatformInfo> platformUpdateEntry(const PanelVersionMap& answer);
// The newer of the two; a tie keeps the remote configuration's entry.
std::optional<board::UpdatePlatformInfo> newerPlatformEntry(
    const std::optional<board::UpdatePlatformInfo>& remote,
    const std::optional<board::UpdatePlatformInfo>& panel);

// Link and answer checks.
inline const QStringList kInstallerExtensions = {".apk", ".dmg",      ".pkg", ".exe",
                                                 ".msi", ".appimage", ".deb", ".rpm"};
bool hasInstallerExtension(const QString& url);
// The Content-Disposition names a file with an installer extension, or the Content-Type is a
// non-text installer type.
bool isInstallerResponse(const std::optional<QString>& disposition,
                         const std::optional<QString>& contentType);
// The extension to append to the downloaded file, or none when its path already has one.
std::optional<QString> updateFileName(const std::optional<QString>& disposition,
                                      const std::optional<QString>& contentType,
                                      const QString& path);
// The first bytes of a file read as an installer (signatures, binary bytes, no valid UTF-8)
// rather than a text page.
bool looksLikeInstaller(const QByteArray& head);
// The printable ASCII characters among the first 160 bytes, for the log.
QString printableHead(const QByteArray& head);

// The downloaded file's name: "update_" and the last segment of the URL's path as written
// there, with every character other than a letter, digit, ".", "_" or "-" replaced by "_", so
// that no separator, parent step or drive colon reaches the path.
QString downloadFileNameFor(const QString& url);

// The state "Update Now" works with after its refresh: the fresh one when it found an update
// with a link, else the one the dialog shows.
UpdateCheckState pickRefreshedUpdateState(const UpdateCheckState& fresh,
                                          const UpdateCheckState& old);

// The friendly error text of a technical-looking text, else the text unchanged.
QString sanitizeErrorText(const QString& text);

// The shell's success range: a result code above 32.
bool shellResultSucceeded(int resultCode);
// Opens the downloaded installer with the desktop's handler; logs "windows launch: " path
// " resultCode:" code.
bool shellOpen(const std::filesystem::path& file);

// The progress dialog's status line for a report: the percentage while the fraction is known.
QString progressStatusText(double progress);

// The SHA-256 of a file in lower-case hexadecimal; none when it cannot be read.
std::optional<QString> fileSha256(const std::filesystem::path& file);

}  // namespace vusk::update
