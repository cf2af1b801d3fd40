#include "shell/boot/webview_environment.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <cstdlib>

#include "foundation/logger.h"

namespace vusk::shell {

namespace fs = std::filesystem;

namespace {
std::optional<fs::path>& chosen() {
  static std::optional<fs::path> folder;
  return folder;
}

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("vusk_webview_environment"));
  return l;
}

std::optional<fs::path> envFolder(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return fs::path(v);
}

// Creates the folder and proves it writable with a probe file.
void useFolder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw std::runtime_error(ec.message());
  QFile probe(QString::fromStdString((folder / ".probe").string()));
  if (!probe.open(QIODevice::WriteOnly))
    throw std::runtime_error(probe.errorString().toStdString());
  probe.close();
  probe.remove();
}
}  // namespace

QString webViewDataFolderName(const QString& clientWord) {
  QString name;
  for (QChar c : clientWord) {
    const bool kept = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                      (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
    name += kept ? c : QChar(u'_');
  }
  return name.isEmpty() ? QStringLiteral("Vusk") : name;
}

std::vector<fs::path> webViewDataFolderCandidates() {
  const std::string name = webViewDataFolderName().toStdString();
  std::vector<fs::path> out;
  for (const char* var : {"LOCALAPPDATA", "TEMP"})
    if (const auto base = envFolder(var)) out.push_back(*base / name / "WebView2");
  if (out.empty()) {
    std::optional<fs::path> data = envFolder("XDG_DATA_HOME");
    if (!data)
      if (const auto home = envFolder("HOME")) data = *home / ".local" / "share";
    if (data) out.push_back(*data / name / "WebView2");
  }
  return out;
}

const std::optional<fs::path>& customWebViewEnvironment() { return chosen(); }

void createWebViewEnvironment() {
  if (chosen()) return;
  const std::vector<fs::path> candidates = webViewDataFolderCandidates();
  if (candidates.empty()) {
    log().logTaggedWarn(
        QStringLiteral("LOCALAPPDATA / TEMP 环境变量都为空, 跳过 WebViewEnvironment 自定义"));
    return;
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const QString folder = QString::fromStdString(candidates[i].string());
    try {
      useFolder(candidates[i]);
      chosen() = candidates[i];
      log().info(QStringLiteral("WebViewEnvironment 创建成功, userDataFolder=") + folder);
      return;
    } catch (const std::exception& e) {
      chosen().reset();
      log().warn(QStringLiteral("userDataFolder=") + folder + QStringLiteral(" 不可用 (") +
                 QString::fromUtf8(e.what()) + QStringLiteral("), 尝试下一个候选"));
      if (i + 1 == candidates.size())
        log().error(
            QStringLiteral(
                "所有 userDataFolder 候选都失败, 退化到默认路径 (Program Files 装机仍会失败)"),
            QString::fromUtf8(e.what()));
    }
  }
}

bool isWebViewRuntimeInstalled() {
  const QDir libs(QLibraryInfo::path(QLibraryInfo::LibrariesPath));
  return !libs.entryList({QStringLiteral("libQt6WebEngineCore.so*")}, QDir::Files).isEmpty();
}

namespace detail {
void resetWebViewEnvironmentForTest() { chosen().reset(); }
}  // namespace detail

}  // namespace vusk::shell
