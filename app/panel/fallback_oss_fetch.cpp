/*
 * Downloads a panel configuration from up to four sources at the same time and hands the first
 * usable one, in source order, to BoardConfig. Each source runs as its own task, which turns
 * failures into codes in a FallbackPass shared by the whole run; the codes feed the single issue
 * report when nothing was usable. A body may be plain JSON or enciphered, and a short form listing
 * only domains is rewritten into the panels form. A life watch taken before the first wait stops a
 * resumed coroutine from using a fetcher that is gone.
 */
#include "panel/fallback_oss_fetch.h"

#include <QStringDecoder>
#include <QUrl>

#include "foundation/issue_reports.h"
#include "foundation/logger.h"
#include "foundation/started_task.h"
#include "panel/board_config.h"
#include "panel/panel_domains.h"
#include "panel/panel_errors.h"
#include "panel/panel_transport.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("initialization_provider"));
  return l;
}

// Logs name a source by its host, which leaves out path and query. Text without a host is cut to
// its first 20 characters.
QString labelOf(const QString& url) {
  const QString host = QUrl(url).host();
  return host.isEmpty() ? url.left(20) : host;
}

QString strictUtf8(const QByteArray& bytes) {
  // Stateless makes the decoder report an incomplete sequence at the end of the input as an error
  // instead of keeping it for a next call.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString s = utf8(bytes);
  // The word "decode" in this and similar messages has a function: fetchOssSource looks for it to
  // choose between its two log lines.
  if (utf8.hasError())
    throw DocumentFormatError(QStringLiteral("the body is not valid UTF-8 (decode)"));
  return s;
}

}  // namespace

// The key must not be empty, because its byte count is the divisor in the loop; fetchOssSource
// checks that before it calls.
Json openEncipheredConfig(const QString& body, const QString& key) {
  // The abort option rejects a body with any foreign character instead of skipping it, so
  // surrounding white space such as a final newline has to be trimmed first.
  const auto raw = QByteArray::fromBase64Encoding(body.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
  if (!raw) throw DocumentFormatError(QStringLiteral("invalid Base64 (decode)"));
  const QByteArray k = key.toUtf8();
  QByteArray plain = *raw;
  // The key repeats over the data: with a key of 3 bytes, byte 7 is combined with key byte 7 % 3 =
  // 1. XOR undoes itself, so the same loop would also encipher.
  for (qsizetype i = 0; i < plain.size(); ++i) plain[i] = char(plain[i] ^ k[i % k.size()]);
  const QString text = strictUtf8(plain);
  try {
    return Json::parse(text.toStdString());
  } catch (const std::exception& e) {
    throw DocumentFormatError(QStringLiteral("invalid JSON: ") + QString::fromUtf8(e.what()));
  }
}

FallbackOssFetcher::FallbackOssFetcher(Clock& clock, std::function<BoardConfig*()> board,
                                       QStringList sources, QString xorKey)
    : clock_(clock),
      board_(std::move(board)),
      sources_(std::move(sources)),
      xorKey_(std::move(xorKey)) {}

QString FallbackOssFetcher::buildKeyPresenceLabel() const {
  return xorKey_.isEmpty() ? QStringLiteral("absent") : QStringLiteral("present");
}

// Gives the parsed configuration only if it has at least one non-empty panel list; otherwise the
// result is empty and the reason is in the pass. The arguments are taken by value so that the
// coroutine frame owns them across its waits.
QCoro::Task<std::optional<Json>> FallbackOssFetcher::fetchOssSource(
    QString url, std::shared_ptr<FallbackPass> pass) {
  const QString label = labelOf(url);
  log().info(QStringLiteral("[Fallback] 直连: ") + label);
  auto client = std::make_shared<PanelPlatformClient>(clock_, PlatformClientOptions{});
  auto request = std::make_shared<PanelRequest>();
  request->path = url;
  std::optional<QString> code;
  QString errorText;
  std::optional<Json> result;
  const LifeWatch life = life_.watch();
  try {
    PanelResponse r;
    std::optional<int> badStatus;
    try {
      r = co_await client->send(request, kConnectLimit, kAnswerLimit);
    } catch (const HttpFailure& f) {
      if (!life) co_return std::nullopt;
      // A failure with an answer is an HTTP status and becomes a code such as http_404 below. One
      // without an answer goes on to the outer handlers, which sort it by kind.
      if (!f.response) throw;
      badStatus = f.response->status;
    }
    if (!life) co_return std::nullopt;
    if (badStatus) {
      pass->failureCodes.insert(QStringLiteral("http_") + QString::number(*badStatus));
      log().warn(QStringLiteral("[Fallback] ") + label + QStringLiteral(" HTTP ") +
                 QString::number(*badStatus));
    } else {
      // Counts sources that answered successfully, even if the body turns out useless, so the
      // report can tell unreachable sources from bad content.
      ++pass->reached;
      const QString body = strictUtf8(QByteArray::fromStdString(r.body.get<std::string>()));
      if (body.isEmpty()) {
        pass->failureCodes.insert(QStringLiteral("empty_response"));
        log().warn(QStringLiteral("[Fallback] ") + label + QStringLiteral(" 空响应"));
      } else {
        Json doc;
        bool plainJson = false;
        try {
          doc = Json::parse(body.toStdString());
          // Plain JSON is tried first and needs no key. The flag is needed beside doc, because a
          // body of "null" also parses and leaves doc null.
          plainJson = true;
        } catch (...) {
        }
        if (!plainJson) {
          if (xorKey_.isEmpty()) {
            // This code is recorded in addition to invalid_config, which the handler of the
            // exception adds.
            pass->failureCodes.insert(QStringLiteral("missing_xor_key"));
            throw DocumentFormatError(QStringLiteral("Encrypted config requires XOR_KEY"));
          }
          doc = openEncipheredConfig(body, xorKey_);
        }
        if (!doc.is_object())
          throw DocumentFormatError(QStringLiteral("not a JSON object (decode)"));
        QStringList keys;
        for (auto it = doc.begin(); it != doc.end(); ++it) keys << QString::fromStdString(it.key());
        log().info(QStringLiteral("[Fallback] ") + label + QStringLiteral(" 解密成功: [") +
                   keys.join(QStringLiteral(", ")) + u']');
        // The short form {"domains": ["a"]} becomes {"panels": {"xboard": [{"url": "a",
        // "description": "a"}]}}, given that normalisation keeps "a" as it is. A non-empty string
        // in panel_type replaces "xboard", and an existing "panels" is overwritten. If "domains"
        // is not an array the list is empty, which the check below rejects.
        if (doc.contains("domains")) {
          const Json& d = doc.at("domains");
          std::vector<Json> values;
          if (d.is_array()) values.assign(d.begin(), d.end());
          const QStringList domains = normalizePanelDomains(values);
          const QString type = doc.contains("panel_type") && doc.at("panel_type").is_string() &&
                                       !doc.at("panel_type").get<std::string>().empty()
                                   ? QString::fromStdString(doc.at("panel_type").get<std::string>())
                                   : QStringLiteral("xboard");
          Json list = Json::array();
          for (const QString& dom : domains)
            list.push_back({{"url", dom.toStdString()}, {"description", dom.toStdString()}});
          doc["panelType"] = type.toStdString();
          doc["panels"] = Json{{type.toStdString(), list}};
        }
        // One non-empty array under "panels" is enough. A missing "panels" or {"xboard": []}
        // counts as empty_panels, while a "panels" of another type is a format error.
        bool usable = false;
        if (!doc.contains("panels") || doc.at("panels").is_object()) {
          if (doc.contains("panels"))
            for (const auto& v : doc.at("panels"))
              if (v.is_array() && !v.empty()) usable = true;
        } else {
          throw DocumentFormatError(QStringLiteral("\"panels\" is not an object (decode)"));
        }
        if (usable) {
          result = doc;
        } else {
          pass->failureCodes.insert(QStringLiteral("empty_panels"));
          log().warn(QStringLiteral("[Fallback] ") + label +
                     QStringLiteral(" 解密成功但 panels 为空，视为废数据，尝试下一个"));
        }
      }
    }
  } catch (const HttpFailure& f) {
    switch (f.kind) {
      case HttpFailureKind::connectionTimeout:
      case HttpFailureKind::receiveTimeout:
      case HttpFailureKind::sendTimeout:
        code = QStringLiteral("timeout");
        break;
      case HttpFailureKind::badCertificate:
        code = QStringLiteral("tls_error");
        break;
      case HttpFailureKind::connectionError:
        // A failed TLS handshake can arrive as a plain connection error, so only the cause tells
        // it from a network fault.
        code = f.causeKind == CauseKind::tlsHandshake ? QStringLiteral("tls_error")
                                                      : QStringLiteral("network_error");
        break;
      default:
        code = QStringLiteral("fetch_error");
    }
    errorText = QString::fromUtf8(f.what());
  } catch (const DocumentFormatError& e) {
    code = QStringLiteral("invalid_config");
    errorText = QString::fromUtf8(e.what());
  } catch (const std::exception& e) {
    code = QStringLiteral("invalid_config");
    errorText = QString::fromUtf8(e.what());
  }
  client->close();
  if (code) {
    pass->failureCodes.insert(*code);
    if (errorText.contains(QStringLiteral("FormatException")) ||
        errorText.contains(QStringLiteral("decode")))
      log().error(QStringLiteral("[Fallback] ") + label +
                  QStringLiteral(" 解密/解析失败（XOR 密钥不匹配或文件内容异常）: ") + errorText);
    else
      log().warn(QStringLiteral("[Fallback] ") + label + QStringLiteral(" 网络请求失败: ") +
                 errorText);
  }
  co_return result;
}

QCoro::Task<void> FallbackOssFetcher::fetchFallbackOssConfig() {
  log().info(QStringLiteral("[Fallback] XOR_KEY: ") +
             (xorKey_.isEmpty() ? QStringLiteral("⚠️ 未注入(空)")
                                : QStringLiteral("✅ 已注入(") + QString::number(xorKey_.size()) +
                                      QStringLiteral("字符)")));
  QList<std::pair<int, QString>> sources;
  // The pair keeps the one-based slot number, so logs still name the right source after blanks are
  // skipped: with slot 1 blank, the first entry is slot 2.
  for (int i = 0; i < sources_.size() && i < 4; ++i)
    if (!sources_[i].trimmed().isEmpty()) sources << std::pair{i + 1, sources_[i].trimmed()};
  if (sources.isEmpty()) {
    log().warn(QStringLiteral("[Fallback] OSS_URL_1..4 均未配置"));
    reportIssue(QStringLiteral("oss_config_unreachable"), QStringLiteral("no_sources"),
                IssueTags{{QStringLiteral("oss_sources"), QStringLiteral("0")},
                          {QStringLiteral("oss_xor_key"), buildKeyPresenceLabel()}});
    co_return;
  }
  log().info(QStringLiteral("[Fallback] OSS URLs: ") + QString::number(sources.size()) +
             QStringLiteral(" 个 (并发竞速)"));
  auto pass = std::make_shared<FallbackPass>();
  const LifeWatch life = life_.watch();
  std::vector<StartedPtr<std::optional<Json>>> running;
  // All tasks are started before the first wait, so the sources load side by side and the slowest
  // one sets the total time.
  for (const auto& [n, url] : sources)
    running.push_back(startTask<std::optional<Json>>(fetchOssSource(url, pass)));
  // Waits for every task, even after one has succeeded. This lets source order decide the winner
  // and not speed, and it completes the failure codes before they are read.
  for (auto& r : running) {
    if (!r->done) {
      auto gate = std::make_shared<Gate>();
      whenDone<std::optional<Json>>(r, [gate] { gate->open(); });
      co_await Gate::wait(gate);
    }
  }
  if (!life) co_return;
  for (size_t i = 0; i < running.size(); ++i) {
    // The value is an optional inside an optional: the outer one is missing if the task has no
    // result, the inner one if the source gave nothing usable.
    if (running[i]->error || !running[i]->value || !*running[i]->value) continue;
    BoardConfig* board = board_ ? board_() : nullptr;
    // A usable configuration without a BoardConfig to take it is an error for the caller; the
    // remaining sources are not tried.
    if (!board)
      throw StateError(QStringLiteral("BoardConfig not initialized. Call initialize() first."));
    board->applyRemoteConfigJson(**running[i]->value, QStringLiteral("direct_fallback"));
    log().info(QStringLiteral("[Fallback] ✅ 注入面板URL: ") +
               QString::number(allowedPanelDomains(*board).size()) +
               QStringLiteral("（来自 OSS_URL_") + QString::number(sources[int(i)].first) +
               QStringLiteral("）"));
    co_return;
  }
  log().warn(QStringLiteral(
      "[Fallback] 所有 OSS URL 均失败（请检查：1.OSS文件是否已上传 2.XOR密钥是否与加密时一致 "
      "3.OSS地址是否可访问 4.panels 是否为空）"));
  // The codes come from a set, so they are sorted and free of duplicates: two sources with
  // http_404 and one with a timeout give "http_404,timeout" whatever the order of arrival.
  QStringList codes(pass->failureCodes.begin(), pass->failureCodes.end());
  const QString joined = codes.join(u',');
  reportIssue(QStringLiteral("oss_config_unreachable"),
              QStringLiteral("sources=") + QString::number(sources.size()) + u'|' + joined,
              IssueTags{{QStringLiteral("oss_sources"), QString::number(sources.size())},
                        {QStringLiteral("oss_reached"), QString::number(pass->reached)},
                        {QStringLiteral("oss_failures"), joined},
                        {QStringLiteral("oss_xor_key"), buildKeyPresenceLabel()}});
}

}  // namespace vusk::board
