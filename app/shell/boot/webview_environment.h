#pragma once

// The storage folder of the in-app web views' profile (cookies, caches). Each candidate folder
// is created and tried in turn; the first usable one becomes the custom environment, else the
// web views keep the engine's default folder.

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

namespace vusk::shell {

// "TolviClient" with every character outside [A-Za-z0-9._-] replaced by "_" ("Vusk" if empty).
QString webViewDataFolderName(const QString& clientWord = QStringLiteral("TolviClient"));
// LOCALAPPDATA\<name>\WebView2, then TEMP\<name>\WebView2 (each when set and not empty); with
// neither, the user's data folder (XDG_DATA_HOME, else ~/.local/share) on this desktop.
std::vector<std::filesystem::path> webViewDataFolderCandidates();

// The chosen folder, or none.
const std::optional<std::filesystem::path>& customWebViewEnvironment();
// Nothing when a folder is already chosen; otherwise the candidates in order, each logged
// with the tag "vusk_webview_environment".
void createWebViewEnvironment();
// Whether the web-view runtime (the web engine library) is present.
bool isWebViewRuntimeInstalled();

namespace detail {
void resetWebViewEnvironmentForTest();
}

}  // namespace vusk::shell
