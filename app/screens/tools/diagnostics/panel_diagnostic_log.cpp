/*
 * Collects the facts about a failed panel start-up, makes one direct request to the first
 * configuration source and writes the result as a text file. writePanelDiagnosticLog drives it: it
 * reads build values and panel state, awaits fetchDirect, has panelDiagnosticText lay out the
 * report and saves that through QSaveFile. Gathering and formatting are kept apart, so the text
 * depends only on the facts and fetch result passed in. Failures of the request become lines in
 * the report, whereas failures of the gathering or saving end as a log warning.
 */
#include "screens/tools/diagnostics/panel_diagnostic_log.h"

#include <QDir>
#include <QSaveFile>

#include "foundation/app_directories.h"
#include "foundation/error_text.h"
#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "foundation/save_file.h"
#include "models/record.h"
#include "panel/board_config.h"
#include "panel/build_constants.h"
#include "panel/fallback_oss_fetch.h"
#include "panel/panel_errors.h"
#include "panel/panel_http.h"
#include "panel/panel_transport.h"

namespace vusk::screens::tools {
namespace {

// Counted in QString characters, not in bytes.
constexpr int kHeadLength = 50;

// A missing entry and an empty one read the same, so a build with one source still gets both
// source lines.
QString sourceLine(const QStringList& sources, int index) {
  const QString value = index < sources.size() ? sources[index] : QString();
  return value.isEmpty() ? QStringLiteral("(空)") : redactUrl(value);
}

// A JSON string is taken as it is, null gives an empty text, and any other value is serialised
// again. For such a value the length in the report is that of the compact JSON, without the
// original spacing.
QString bodyTextOf(const Json& body) {
  if (body.is_string()) return QString::fromUtf8(body.get<std::string>());
  if (body.is_null()) return {};
  return QString::fromStdString(body.dump());
}

// Tests only whether the text parses; a bare number such as 123 counts as JSON too.
bool parsesAsJson(const QString& text) {
  try {
    [[maybe_unused]] const Json parsed = Json::parse(text.toStdString());
    return true;
  } catch (...) {
    return false;
  }
}

Json decipher(const QString& body, const QString& key) {
  // Thrown rather than returned, so a missing key appears in the report as a deciphering failure
  // with its reason.
  if (key.isEmpty()) throw board::DocumentFormatError(QStringLiteral("the shared key is empty"));
  return board::openEncipheredConfig(body, key);
}

// Adds lines step by step and stops at the first point where nothing more can be learned. A 404
// answer, for example, gets its status, length and head, but no content type and no deciphering
// attempt.
void appendFetchSection(QStringList& lines, const DirectFetchResult& fetch, const QString& key) {
  lines << QStringLiteral("[网络诊断] 尝试直连 OSS...");
  if (!fetch.status) {
    lines << QStringLiteral("  请求失败: ") + redactLogText(fetch.error);
    return;
  }
  lines << QStringLiteral("  HTTP 状态码: ") + QString::number(*fetch.status);
  lines << QStringLiteral("  响应长度: ") + QString::number(fetch.body.size()) +
               QStringLiteral(" 字符");
  lines << QStringLiteral("  前50字符: ") + redactLogText(fetch.body.left(kHeadLength));
  if (*fetch.status != 200 || fetch.body.isEmpty()) return;
  if (parsesAsJson(fetch.body.trimmed())) {
    lines << QStringLiteral("  内容类型: 明文JSON");
    return;
  }
  lines << QStringLiteral("  内容类型: XOR+Base64 加密");
  try {
    const Json doc = decipher(fetch.body, key);
    // The key is checked first because indexing a const JSON object with a missing key is
    // undefined. Without "domains" the value is null, which the report shows as "null".
    const Json domains = doc.is_object() && doc.contains("domains") ? doc["domains"] : Json();
    lines << QStringLiteral("  解密: 成功");
    lines << QStringLiteral("  domains: ") +
                 maskedDomainsText(QString::fromStdString(domains.dump()));
  } catch (const std::exception& e) {
    lines << QStringLiteral("  解密: 失败 — ") + redactLogText(QString::fromUtf8(e.what()));
  }
}

}  // namespace

// Parses the text so that each address is masked separately: an array of two entries becomes "[x,
// y]", with x and y the masked forms. Entries that are not strings are serialised and then masked
// as well.
QString maskedDomainsText(const QString& jsonText) {
  Json value;
  try {
    value = Json::parse(jsonText.toStdString());
  } catch (...) {
    // Text that is not JSON is still masked, as one piece.
    return redactUrl(jsonText);
  }
  if (value.is_null()) return QStringLiteral("null");
  if (value.is_string()) return redactUrl(QString::fromUtf8(value.get<std::string>()));
  if (!value.is_array()) return redactUrl(QString::fromStdString(value.dump()));
  QStringList parts;
  for (const Json& entry : value)
    parts << redactUrl(entry.is_string() ? QString::fromUtf8(entry.get<std::string>())
                                         : QString::fromStdString(entry.dump()));
  return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

QString panelDiagnosticText(const PanelDiagnosticFacts& f,
                            const std::optional<DirectFetchResult>& fetch) {
  QStringList lines;
  lines << QStringLiteral("=== XBoard 诊断日志 ===");
  lines << QStringLiteral("时间: ") +
               f.now.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
  lines << QStringLiteral("错误: ") + redactLogText(f.error);
  lines << QString();
  lines << QStringLiteral("[构建参数]");
  // The report has exactly two source lines; further entries in the list are not shown.
  lines << QStringLiteral("  OSS_URL_1: ") + sourceLine(f.sources, 0);
  lines << QStringLiteral("  OSS_URL_2: ") + sourceLine(f.sources, 1);
  // A key of 16 characters gives "已注入(16字符)", enough to tell a missing key from a present one
  // without revealing it.
  lines << QStringLiteral("  XOR_KEY: ") +
               (f.xorKey.isEmpty() ? QStringLiteral("⚠️ 未注入(空)")
                                   : QStringLiteral("已注入(") + QString::number(f.xorKey.size()) +
                                         QStringLiteral("字符)"));
  lines << QStringLiteral("  PANEL_TYPE: ") + f.panelType;
  lines << QString();
  lines << QStringLiteral("[BoardConfig]");
  lines << QStringLiteral("  state: ") + f.configState;
  lines << QStringLiteral("  lastError: ") +
               (f.configLastError ? redactLogText(*f.configLastError) : QStringLiteral("(无)"));
  lines << QString();
  lines << QStringLiteral("[面板URL] 数量: ") + QString::number(f.panelDomains.size());
  for (const QString& d : f.panelDomains) lines << QStringLiteral("  - ") + redactUrl(d);
  lines << QString();
  if (fetch) appendFetchSection(lines, *fetch, f.xorKey);
  lines << QString();
  lines << QStringLiteral("=== 诊断结束 ===");
  return lines.join(u'\n') + u'\n';
}

// Any HTTP answer counts as a result, error statuses included; only a request that got no answer
// is reported through error.
QCoro::Task<DirectFetchResult> fetchDirect(Clock& clock, QString url) {
  DirectFetchResult out;
  // Its own client: no proxy, no shared connections, closed in every outcome.
  auto client = std::make_shared<board::PanelPlatformClient>(clock, board::PlatformClientOptions{});
  auto request = std::make_shared<board::PanelRequest>();
  request->path = url;
  try {
    try {
      auto sending = client->send(request, kDiagnosticFetchLimit, kDiagnosticFetchLimit);
      const board::PanelResponse r = co_await std::move(sending);
      out.status = r.status;
      out.body = bodyTextOf(r.body);
    } catch (const board::HttpFailure& f) {
      // Without a response there is no status to report, so the failure goes on to the outer
      // handler.
      if (!f.response) throw;
      out.status = f.response->status;
      out.body = bodyTextOf(f.response->body);
    }
  } catch (...) {
    // The status may already be set when serialising the body throws, for instance on invalid
    // UTF-8. Clearing it makes appendFetchSection treat the whole request as failed.
    out.status.reset();
    out.body.clear();
    out.error = exceptionText(std::current_exception());
  }
  client->close();
  co_return out;
}

QCoro::Task<void> writePanelDiagnosticLog(PanelDiagnosticLogDeps deps, QString error) {
  Clock& clock = deps.clock ? *deps.clock : systemClock();
  try {
    board::BoardConfig* config = deps.board ? deps.board() : nullptr;
    // Without a configuration there is nothing to describe: this ends in the handler below, with a
    // warning and no file.
    if (!config)
      throw board::StateError(
          QStringLiteral("BoardConfig not initialized. Call initialize() first."));
    PanelDiagnosticFacts facts;
    facts.now = clock.now();
    facts.error = error;
    facts.sources = deps.sources ? deps.sources() : board::buildOssUrls();
    facts.xorKey = deps.xorKey ? deps.xorKey() : board::buildXorKey();
    facts.panelType = deps.panelType ? deps.panelType() : board::buildPanelType();
    // Everything needed from config is read before the request is awaited, so the pointer is not
    // used after the suspension.
    facts.configState = QStringLiteral("ConfigAccessorState.") + toString(config->status());
    facts.configLastError = config->boardConfigLastError();
    facts.panelDomains =
        deps.panelDomains ? deps.panelDomains() : board::allowedPanelDomains(*config);
    std::optional<DirectFetchResult> fetch;
    // value(0) gives an empty string for an empty list, so no request is made and the report has
    // no fetch section.
    const QString first = facts.sources.value(0);
    if (!first.isEmpty()) {
      auto fetching = fetchDirect(clock, first);
      fetch = co_await std::move(fetching);
    }
    const QString text = panelDiagnosticText(facts, fetch);
    const std::filesystem::path folder =
        deps.folder ? deps.folder() : appDirectories().appSupportPath();
    const QString path = QDir(QString::fromStdString(folder.string()))
                             .filePath(QString::fromLatin1(kPanelDiagnosticFileName));
    QDir().mkpath(QString::fromStdString(folder.string()));
    // QSaveFile writes to a temporary file and replaces the target on commit, so an earlier report
    // survives a failure up to that point.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      throw std::runtime_error(("cannot open " + path + ": " + file.errorString()).toStdString());
    // QSaveFile remembers a write error and refuses the later commit, so the result is not tested
    // here.
    file.write(text.toUtf8());
    if (QString why; !commitSaveFile(file, &why))
      throw std::runtime_error(("cannot write " + path + ": " + why).toStdString());
    logInfo(QStringLiteral("[Initialization] 诊断文件已写入: ") + path);
  } catch (...) {
    logWarn(QStringLiteral("[Initialization] 写诊断文件失败: ") +
            exceptionText(std::current_exception()));
  }
}

std::function<QCoro::Task<void>(QString)> panelDiagnosticLogHook(PanelDiagnosticLogDeps deps) {
  // Each call passes a copy of deps, so the hook can run more than once and a running task does
  // not depend on the hook's lifetime.
  return [deps = std::move(deps)](QString error) { return writePanelDiagnosticLog(deps, error); };
}

}  // namespace vusk::screens::tools
