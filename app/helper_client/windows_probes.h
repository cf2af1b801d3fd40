#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <optional>

#include <qcoro/qcorotask.h>

#include "helper_client/helper_client.h"
#include "models/enums.h"
#include "platform/registry.h"

namespace vusk {

// The first "S-1-5-21" SID of four more parts, else the first "S-1-12-1" one; none otherwise.
std::optional<QString> extractUserSid(const QString& text);
// The current user's SID through the platform (whoami /user on Windows); none on failure.
std::optional<QString> currentUserSid();

// Smart App Control: HKLM "SYSTEM\CurrentControlSet\Control\CI\Policy"
// "VerifiedAndReputablePolicyState"; none when the key or value is missing or unreadable.
// (The core's start-failure texts own the SmartAppControlState enumeration.)
std::optional<uint32_t> readSmartAppControlPolicyValue(
    platform::Registry& registry = platform::registry());
// The state's member name: 0 "off", 1 "on", 2 "evaluation", anything else or none "unknown".
QString smartAppControlStateName(std::optional<uint32_t> policyValue);

// Runs a console tool and collects its output. The exit code is the tool's own (a failing
// tool with output is still a failure). A start failure throws std::runtime_error.
QCoro::Task<CommandOutput> runCommand(QString program, QStringList arguments);

// Stops this client's own stray cores: processes whose image is exactly `coreExecutable` and
// that run as this user, and, given a `homeDir`, that were started on that home folder
// ("-d <homeDir>"); cores of other folders, other installations, other users or merely of the
// same name are left alone. Waits (up to `limit`) until the stopped ones are gone, so their
// ports are free again. Never throws; gives the number of processes stopped.
int killStrayCores(const std::filesystem::path& coreExecutable,
                   const std::filesystem::path& homeDir = {},
                   std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

}  // namespace vusk
