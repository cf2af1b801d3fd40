#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vusk {

// Text rewrites that mask secrets, personal data and network identities while keeping the text
// readable. Pure functions of their input, except for the process-wide set of configured names
// (proxy, group and node names the core reports). None of them throws.
//
// In rising strength:
//   redactUrl            one URL
//   redactForReport      the base stage with source-package references masked
//   redactSensitiveText  every log line (console, file, in-app list)
//   redactLogText        whole logs that leave the device
//   redactIssueText      grouping and message texts of issue reports

// --- masks ---
QString maskShortSecret(const QString& value);
QString maskToken(const QString& value);
QString maskUnparsedUrl(const QString& value);
QString maskHost(const QString& host);
QString maskEmailAddress(const QString& email);
QString maskSocksUrl(const QString& url);

// --- steps ---
QString redactUrl(const QString& url);
QString redactUrlPath(const QString& path);
// Parameters in their order (decoded names and values, one value per name).
QString redactQueryString(const QList<std::pair<QString, QString>>& parameters);
QString redactUserPaths(const QString& text);
QString redactIpv6(const QString& text);
QString redactQuotedNames(const QString& text);

// --- entry points ---
QString redactTextBase(const QString& text, bool strict);
QString redactForReport(const QString& text);
QString redactSensitiveText(const QString& text);
QString redactLogText(const QString& text);
QString redactIssueText(const QString& text);
QString redactIssueText(const std::optional<QString>& text);
// redactSensitiveText as a value: what the start-up installs for the panel SDK's log texts and
// what the diagnostic bundle applies to the files it adds.
using RedactionHook = QString (*)(const QString&);
RedactionHook redactionHook();

// --- configured names ---
// Adds names (trimmed; at least 2 characters; not a reserved policy name) to the process-wide
// set, which holds at most kMaxRedactionNames names and never shrinks.
void registerRedactionNames(const QStringList& names);
// Replaces every registered name in the text by "[name]" (longest name first at each place).
QString redactConfiguredNames(const QString& text);
int registeredRedactionNameCount();
inline constexpr int kMaxRedactionNames = 4000;

// The sensitive keys of redactSensitiveText, in the order they are applied.
const QStringList& sensitiveKeys();
// The keys among them whose values are hidden completely (passwords, secrets, cookies, API
// keys) instead of keeping their first and last characters.
bool isFullyMaskedKey(const QString& key);

namespace detail {
// Empties the configured names; only for tests.
void resetRedactionNamesForTest();
}  // namespace detail

}  // namespace vusk
