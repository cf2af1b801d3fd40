#pragma once

// The small file support reads when the panel connection could not be set up: what the build
// was given, the state of the panel configuration, the panel addresses in use and what the
// first remote-configuration source answered to one direct request. Every address in it is
// masked, and every text that came from outside (the error, the last configuration error, the
// head of the answer, failure texts) passes the log redaction; the fixed lines are kept as they
// are, since the redaction would rewrite the key-presence line that never holds the key.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "foundation/clock.h"

namespace vusk::board {
class BoardConfig;
}

namespace vusk::screens::tools {

inline constexpr const char* kPanelDiagnosticFileName = "xboard_diagnostic.log";
inline constexpr Millis kDiagnosticFetchLimit{5000};

// What the direct request to the first source gave.
struct DirectFetchResult {
  std::optional<int> status;  // none: the request failed
  QString body;               // the answer as UTF-8 text
  QString error;              // the failure's text when there is no status
};

// The build-time values and the panel state the file describes.
struct PanelDiagnosticFacts {
  QDateTime now;
  QString error;
  QStringList sources;  // the build's source addresses ("" when unset)
  QString xorKey;       // only its length is written
  QString panelType;
  QString configState;  // "ConfigAccessorState.ready"
  std::optional<QString> configLastError;
  QStringList panelDomains;
};

// The file's text, every outside text redacted; the direct-fetch section only when the first source
// is set (`fetch` is then its result).
QString panelDiagnosticText(const PanelDiagnosticFacts& facts,
                            const std::optional<DirectFetchResult>& fetch);

// The "domains" value of a deciphered configuration as the file shows it: each address masked.
QString maskedDomainsText(const QString& jsonText);

struct PanelDiagnosticLogDeps {
  Clock* clock = nullptr;                         // none: the system clock
  std::function<board::BoardConfig*()> board;     // none or null: not initialised
  std::function<QStringList()> sources;           // none: the build's addresses
  std::function<QString()> xorKey;                // none: the build's key
  std::function<QString()> panelType;             // none: the build's panel type
  std::function<QStringList()> panelDomains;      // none: the allowed panel domains of `board`
  std::function<std::filesystem::path()> folder;  // none: the app support folder
};

// One GET to `url` over a client of its own: no proxy, the platform's trusted roots, opening,
// answering and reading each limited to 5 s. Never fails.
QCoro::Task<DirectFetchResult> fetchDirect(Clock& clock, QString url);

// Builds the file and replaces any earlier one; logs where it went or why it was not written.
// Never fails; a failure before the write leaves an earlier file in place.
QCoro::Task<void> writePanelDiagnosticLog(PanelDiagnosticLogDeps deps, QString error);

// The panel start-up's hook over `deps`.
std::function<QCoro::Task<void>(QString)> panelDiagnosticLogHook(PanelDiagnosticLogDeps deps);

}  // namespace vusk::screens::tools
