#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

namespace vusk {

// A source of uniformly distributed random numbers below `bound` (a secure one in production).
using RandomBelow = std::function<std::uint32_t(std::uint32_t bound)>;
// The operating system's secure random source.
std::uint32_t secureRandomBelow(std::uint32_t bound);

// 24 characters, each drawn uniformly from a-z, A-Z, 0-9.
QString generateControllerSecret(const RandomBelow& random = secureRandomBelow);

// "\\.\pipe\vuskcore-" + pid + "-" + 8 lower-case hexadecimal digits.
QString makeCorePipeName(qint64 pid, const RandomBelow& random = secureRandomBelow);

// "D:P(A;;GA;;;<sid>)(A;;GA;;;SY)".
QString formatPipeSddl(const QString& sid);
// The descriptor for the first "S-1-5-21-…" (else "S-1-12-1-…") identifier with four further
// parts found in a user lookup's output; none when there is none.
std::optional<QString> pipeSecurityDescriptorFor(const QString& text);

// A file as UTF-8 split into lines (LF, CR LF or CR). A file that cannot be read gives none.
std::optional<QStringList> readFileLines(const QString& path);

// Replaces JSON escapes of unpaired UTF-16 surrogates by "\ufffd"; pairs and escaped
// backslashes stay. Texts without "\ud" pass unchanged.
QString escapeLoneSurrogates(const QString& jsonText);

}  // namespace vusk
