#include "panel/remote_config_manager.h"

#include <QStringDecoder>
#include <QUrl>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "panel/build_constants.h"
#include "panel/panel_errors.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("remote_config_manager"));
  return l;
}

bool jsonAccepts(const QString& text, std::string* error = nullptr) {
  try {
    const Json parsed = Json::parse(text.toStdString());
    (void)parsed;
    return true;
  } catch (const Json::parse_error& e) {
    if (error) *error = e.what();
    return false;
  }
}

}  // namespace

RemoteConfigFetchResult RemoteConfigFetchResult::ok(QString source, Json data) {
  RemoteConfigFetchResult r;
  r.success = true;
  r.data = std::move(data);
  r.source = std::move(source);
  return r;
}
RemoteConfigFetchResult RemoteConfigFetchResult::failure(QString source, QString error,
                                                         bool decrypt) {
  RemoteConfigFetchResult r;
  r.error = std::move(error);
  r.source = std::move(source);
  r.isDecryptError = decrypt;
  return r;
}
RemoteConfigFetchResult RemoteConfigFetchResult::placeholder() {
  return failure(QStringLiteral("none"), QStringLiteral("未配置"));
}

RemoteConfigKeyMismatch& remoteConfigKeyMismatch() {
  static RemoteConfigKeyMismatch* flag = new RemoteConfigKeyMismatch();  // lives for the process
  return *flag;
}

QString smartDecrypt(const QString& text, const QString& xorKey) {
  const QString t = text.trimmed();
  std::string parseError;
  if (jsonAccepts(t, &parseError)) {
    log().info(QStringLiteral("[smartDecrypt] 内容为明文JSON，直接返回"));
    return t;
  }
  if (t.contains(QStringLiteral("\"domains\"")) || t.contains(QStringLiteral("\"panel_type\"")))
    log().warn(
        QStringLiteral(
            "[smartDecrypt] ⚠️ 内容疑似明文JSON但格式错误（是否缺少开头的 { "
            "？）: ") +
        QString::fromStdString(parseError));
  const bool placeholder = xorKey == QLatin1String(kXorKeyPlaceholder);
  if (placeholder)
    log().warn(QStringLiteral(
        "[smartDecrypt] ⚠️ XOR_KEY 为默认占位符！构建时很可能没有传入 XOR_KEY "
        "设置"));
  QString failure;
  try {
    const auto decoded = QByteArray::fromBase64Encoding(
        t.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || t.isEmpty()) throw DocumentFormatError(QStringLiteral("invalid Base64"));
    const QByteArray key = xorKey.toUtf8();
    if (key.isEmpty()) throw DocumentFormatError(QStringLiteral("empty key"));
    QByteArray bytes = *decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString plain = utf8(bytes);
    if (utf8.hasError()) throw DocumentFormatError(QStringLiteral("Unexpected extension byte"));
    std::string err;
    if (!jsonAccepts(plain, &err)) throw DocumentFormatError(QString::fromStdString(err));
    log().info(QStringLiteral("[smartDecrypt] XOR+Base64 解密成功 (key=") +
               QString::number(xorKey.size()) + QStringLiteral("字符)"));
    return plain;
  } catch (const std::exception& e) {
    failure = errorText(e);
  }
  const QString reason = placeholder
                             ? QStringLiteral("默认占位符（CI未注入XOR_KEY，请检查打包配置）")
                             : QStringLiteral("已注入") + QString::number(xorKey.size()) +
                                   QStringLiteral("字符（与OSS配置加密密钥不匹配）");
  log().error(QStringLiteral("[smartDecrypt] ❌ XOR解密失败 [") + reason + QStringLiteral("]: ") +
              failure);
  log().error(QStringLiteral("[smartDecrypt] 诊断: 数据长度=") + QString::number(t.size()));
  return text;
}

QCoro::Task<std::optional<size_t>> firstSuccessIndex(
    std::vector<StartedPtr<RemoteConfigFetchResult>> items,
    std::function<bool(const RemoteConfigFetchResult&)> test, Clock& clock, Millis grace) {
  if (items.empty()) co_return std::nullopt;
  enum class St { pending, good, bad };
  struct State {
    std::vector<St> states;
    bool graceStarted = false;
    bool graceOver = false;
    Clock::TimerId graceTimer = 0;
    std::optional<size_t> answer;
    bool finished = false;
  };
  auto state = std::make_shared<State>();
  state->states.assign(items.size(), St::pending);
  auto gate = std::make_shared<Gate>();
  // One pass over the items after every change.
  auto evaluate = std::make_shared<std::function<void()>>();
  *evaluate = [state, gate, &clock, grace, weak = std::weak_ptr<std::function<void()>>(evaluate)] {
    if (state->finished) return;
    bool anyGood = false;
    for (St s : state->states) anyGood = anyGood || s == St::good;
    for (size_t i = 0; i < state->states.size(); ++i) {
      const St s = state->states[i];
      if (s == St::good) {
        state->answer = i;
        state->finished = true;
        if (state->graceStarted) clock.cancel(state->graceTimer);
        gate->open();
        return;
      }
      if (s == St::bad || (s == St::pending && state->graceOver)) continue;
      // A pending item before the grace period is over.
      if (anyGood && !state->graceStarted) {
        state->graceStarted = true;
        state->graceTimer = clock.schedule(grace, [state, weak] {
          state->graceOver = true;
          if (auto f = weak.lock()) (*f)();
        });
      }
      return;
    }
    bool anyPending = false;
    for (St s : state->states) anyPending = anyPending || s == St::pending;
    if (anyPending) return;
    state->finished = true;
    if (state->graceStarted) clock.cancel(state->graceTimer);
    gate->open();
  };
  for (size_t i = 0; i < items.size(); ++i) {
    // The callback lives inside the item: it must not own the item.
    Started<RemoteConfigFetchResult>* item = items[i].get();
    whenDone<RemoteConfigFetchResult>(items[i], [state, item, i, test, evaluate] {
      state->states[i] = (!item->error && test(*item->value)) ? St::good : St::bad;
      (*evaluate)();
    });
  }
  co_await Gate::wait(gate);
  co_return state->answer;
}

RemoteConfigManager::RemoteConfigManager(Clock& clock, std::vector<RemoteConfigSourceEntry> sources,
                                         int maxRetries, Millis retryDelay,
                                         SimpleHttpClient::ProxyUrlProvider proxyUrl,
                                         std::function<QString()> xorKey,
                                         RemoteConfigKeyMismatch* keyMismatch)
    : clock_(clock),
      sources_(std::move(sources)),
      maxRetries_(maxRetries),
      retryDelay_(retryDelay),
      xorKey_(xorKey ? std::move(xorKey) : std::function<QString()>([] { return buildXorKey(); })),
      keyMismatch_(keyMismatch ? keyMismatch : &remoteConfigKeyMismatch()) {
  for (size_t i = 0; i < sources_.size(); ++i)
    clients_.push_back(std::make_unique<SimpleHttpClient>(clock_, proxyUrl));
}

QCoro::Task<RemoteConfigFetchResult> RemoteConfigManager::fetchRemoteConfigSource(size_t index) {
  const RemoteConfigSourceEntry src = sources_[index];
  struct Count {
    std::shared_ptr<int> n;
    explicit Count(std::shared_ptr<int> c) : n(std::move(c)) { ++*n; }
    ~Count() { --*n; }
  } count(inFlight_);
  SimpleHttpClient* client = clients_[index].get();
  QString failureText;
  bool decrypt = false;
  QString detail;
  const LifeWatch life = life_.watch();
  try {
    const QUrl parsed(src.url);
    const QString display =
        parsed.isValid() && !parsed.host().isEmpty() ? parsed.host() : src.url.left(20);
    log().info(QStringLiteral("获取 OSS 配置 (") + src.name + QStringLiteral("): ") +
               maskHost(display));
    const auto text = co_await client->fetchTextDirectOrViaProxy(src.url, src.timeout);
    if (!life) co_return RemoteConfigFetchResult::failure(src.name, QStringLiteral("cancelled"));
    if (!text || text->trimmed().isEmpty())
      co_return RemoteConfigFetchResult::failure(src.name, QStringLiteral("OSS 配置数据为空"));
    Json doc;
    try {
      doc = Json::parse(smartDecrypt(*text, xorKey_()).toStdString());
    } catch (const Json::parse_error& e) {
      throw DocumentFormatError(QString::fromUtf8(e.what()));
    }
    if (!doc.is_object()) throw DocumentTypeError(QStringLiteral("the document is no JSON object"));
    QStringList keys;
    for (auto it = doc.begin(); it != doc.end(); ++it) keys << qstr(it.key());
    log().info(QStringLiteral("OSS 配置获取成功 (") + src.name + QStringLiteral("), keys: (") +
               keys.join(QStringLiteral(", ")) + u')');
    co_return RemoteConfigFetchResult::ok(src.name, std::move(doc));
  } catch (const DocumentFormatError& e) {
    decrypt = true;
    detail = errorText(e);
  } catch (const DocumentTypeError& e) {
    decrypt = true;
    detail = errorText(e);
  } catch (const std::exception& e) {
    detail = errorText(e);
    decrypt = detail.contains(QStringLiteral("FormatException"));
  }
  if (decrypt)
    failureText = QStringLiteral("OSS 配置解密/解析失败（XOR密钥不匹配或文件内容异常）");
  else if (detail.contains(QStringLiteral("SocketException")) ||
           detail.contains(QStringLiteral("Connection")))
    failureText = QStringLiteral("OSS 地址不可达（请检查网络或URL是否正确）");
  else
    failureText = QStringLiteral("OSS 配置源异常: ") + detail;
  log().error(failureText + QStringLiteral(" (") + src.name + u')', LoggedError(detail));
  co_return RemoteConfigFetchResult::failure(src.name, failureText, decrypt);
}

QCoro::Task<RemoteConfigFetchOutcome> RemoteConfigManager::fetchRemoteConfig() {
  if (sources_.empty())
    throw PlainError(
        QStringLiteral("没有可用的配置源，请在 config.yaml 中配置 remote_config.sources"));
  std::vector<StartedPtr<RemoteConfigFetchResult>> items;
  for (size_t i = 0; i < sources_.size(); ++i)
    items.push_back(startTask(fetchRemoteConfigSource(i)));
  // Named before the wait (no temporaries inside a co_await expression with this compiler).
  QCoro::Task<std::optional<size_t>> first = firstSuccessIndex(
      items, [](const RemoteConfigFetchResult& r) { return r.success; }, clock_);
  const LifeWatch life = life_.watch();
  const std::optional<size_t> winner = co_await std::move(first);
  if (!life) throw OwnerGoneError();
  RemoteConfigFetchOutcome outcome;
  if (winner) {
    const RemoteConfigFetchResult r = co_await resultOf(items[*winner]);
    if (!life) throw OwnerGoneError();
    log().info(QStringLiteral("[RemoteConfigManager] ✅ 主源成功: ") + r.source);
    keyMismatch_->set(false);
    outcome.primary = r;
    co_return outcome;
  }
  QStringList failures;
  std::vector<RemoteConfigFetchResult> last;
  for (auto& item : items) {
    const RemoteConfigFetchResult r = co_await resultOf(item);
    failures << r.source + QStringLiteral(": ") + r.error.value_or(QString());
    log().warn(QStringLiteral("[RemoteConfigManager] ❌ ") + r.source + QStringLiteral(" 失败: ") +
               r.error.value_or(QString()));
    last.push_back(r);
  }
  if (!life) throw OwnerGoneError();
  std::optional<RemoteConfigFetchResult> primary, backup;
  if (maxRetries_ > 0) {
    log().info(QStringLiteral("[RemoteConfigManager] 首轮全失败，并发重试所有 ") +
               QString::number(sources_.size()) + QStringLiteral(" 个源..."));
    co_await clock_.sleep(retryDelay_);
    if (!life) throw OwnerGoneError();
    std::vector<StartedPtr<RemoteConfigFetchResult>> again;
    for (size_t i = 0; i < sources_.size(); ++i)
      again.push_back(startTask(fetchRemoteConfigSource(i)));
    last.clear();
    for (auto& item : again) last.push_back(co_await resultOf(item));
    if (!life) throw OwnerGoneError();
    for (const auto& r : last) {
      if (!r.success) continue;
      if (!primary) {
        primary = r;
        log().info(QStringLiteral("[RemoteConfigManager] ✅ 重试主源成功: ") + r.source);
      } else if (!backup) {
        backup = r;
        log().info(QStringLiteral("[RemoteConfigManager] ✅ 重试备源成功: ") + r.source);
      }
    }
  }
  if (!primary) {
    log().warn(QStringLiteral("[RemoteConfigManager] 所有配置源均失败: [") +
               failures.join(QStringLiteral(", ")) + u']');
    bool anyDecrypt = false;
    for (const auto& r : last) anyDecrypt = anyDecrypt || r.isDecryptError;
    if (!last.empty() && anyDecrypt) keyMismatch_->set(true);
  } else {
    keyMismatch_->set(false);
  }
  if (primary) outcome.primary = *primary;
  if (backup) outcome.backup = *backup;
  co_return outcome;
}

}  // namespace vusk::board
