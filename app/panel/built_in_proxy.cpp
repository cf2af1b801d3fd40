#include "panel/built_in_proxy.h"

#include "panel/app_http.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpServer>
#include <QUrl>

#include "foundation/clock.h"
#include "foundation/logger.h"
#include "foundation/preferences_store.h"
#include "foundation/started_task.h"
#include "panel/app_http.h"
#include "panel/panel_errors.h"
#include "platform/credential_store.h"

namespace vusk::board {
namespace {

const QRegularExpression& socksRe() {
  static const QRegularExpression re(QStringLiteral("^socks5h?://"),
                                     QRegularExpression::CaseInsensitiveOption);
  return re;
}
const QRegularExpression& credentialRe() {
  static const QRegularExpression re(QStringLiteral("^[0-9a-f]{12}:[0-9a-f]{32}$"));
  return re;
}

QString randomHex(int n) {
  static const char digits[] = "0123456789abcdef";
  QString out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) out.append(QChar(digits[QRandomGenerator::system()->bounded(16)]));
  return out;
}

SocketError badFormat() { return SocketError(QStringLiteral("内置代理地址格式不对")); }

}  // namespace

bool isSocksUrl(const QString& text) { return socksRe().match(text).hasMatch(); }

QString decodeProxyCredential(const QString& text) {
  const QByteArray raw = text.toUtf8();
  // A lone "%" or one not followed by two hex digits does not decode.
  for (qsizetype i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') continue;
    if (i + 2 >= raw.size() || !isxdigit(static_cast<unsigned char>(raw[i + 1])) ||
        !isxdigit(static_cast<unsigned char>(raw[i + 2])))
      return text;
  }
  const QByteArray decoded = QByteArray::fromPercentEncoding(raw);
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString out = utf8(decoded);
  if (utf8.hasError()) return text;
  return out;
}

BuiltInProxyAddress parseBuiltInProxyUrl(const QString& text) {
  QString t = text.trimmed();
  const auto m = socksRe().match(t);
  if (m.hasMatch()) t = t.mid(m.capturedLength());
  while (t.endsWith(u'/')) t.chop(1);
  BuiltInProxyAddress out;
  const qsizetype at = t.lastIndexOf(u'@');
  if (at >= 0) {
    const QString user = t.left(at);
    t = t.mid(at + 1);
    const qsizetype colon = user.indexOf(u':');
    QString name = colon >= 0 ? user.left(colon) : user;
    if (colon >= 0) out.password = decodeProxyCredential(user.mid(colon + 1));
    name = decodeProxyCredential(name);
    if (!name.isEmpty()) out.username = name;
  }
  const qsizetype colon = t.lastIndexOf(u':');
  QString host = colon >= 0 ? t.left(colon) : QString();
  bool ok = false;
  const QString portText = colon >= 0 ? t.mid(colon + 1) : QString();
  bool digits = !portText.isEmpty();
  for (QChar c : portText) digits = digits && c.isDigit();
  const int port = digits ? portText.toInt(&ok) : 0;
  if (host.startsWith(u'[') && host.endsWith(u']')) host = host.mid(1, host.size() - 2);
  if (host.isEmpty() || !ok || port < 1 || port > 65535) throw badFormat();
  out.host = host;
  out.port = port;
  return out;
}

QCoro::Task<QHostAddress> resolveProxyHost(QString host, Clock& clock) {
  QList<QHostAddress> addresses;
  std::optional<QString> failure;
  try {
    addresses = co_await lookupHost(host, clock, Millis(3000));
  } catch (const SocketError& e) {
    failure = e.message();
  }
  if (failure) throw SocketError(QStringLiteral("内置代理地址解析失败: ") + *failure);
  if (addresses.isEmpty()) throw SocketError(QStringLiteral("内置代理地址解析为空"));
  co_return pickIpv4First(addresses);
}

QString parseSocksNodeLines(const QString& text) {
  static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
  QStringList lines;
  for (const QString& raw : stripInvisibleCharacters(text).split(lineBreaks)) {
    const QString l = raw.trimmed();
    if (l.isEmpty() || l.startsWith(u'#')) continue;
    lines << l;
  }
  int socks = 0;
  for (const QString& l : lines) socks += isSocksUrl(l) ? 1 : 0;
  if (socks == 0 || (socks == 1 && lines.size() == 1)) return text;
  QStringList kept;
  int n = 0;
  for (const QString& l : lines) {
    if (!isSocksUrl(l)) {
      kept << l;
      continue;
    }
    try {
      const BuiltInProxyAddress a = parseBuiltInProxyUrl(l);
      ++n;
      Json j = Json::object();
      j["name"] = "socks" + std::to_string(n);
      j["type"] = "socks5";
      j["server"] = sstr(a.host);
      j["port"] = a.port;
      if (a.username) j["username"] = sstr(*a.username);
      if (a.password) j["password"] = sstr(*a.password);
      kept << qstr(j.dump());
    } catch (const SocketError&) {
      // A malformed SOCKS line is left out.
    }
  }
  return kept.join(u'\n');
}

QString builtInProxySpec(const Json& value) {
  Json list;
  if (value.is_string()) {
    const QString t = qstr(value.get<std::string>());
    if (t.trimmed().startsWith(u'[')) {
      try {
        Json parsed = Json::parse(value.get<std::string>());
        if (parsed.is_array()) list = parsed;
      } catch (const std::exception&) {
      }
    }
    if (!list.is_array()) return parseSocksNodeLines(t);
  } else if (value.is_array()) {
    list = value;
  } else {
    return textOf(value);
  }
  QStringList socksLines, nodeLines;
  for (const Json& item : list) {
    if (item.is_object()) {
      try {
        nodeLines << qstr(item.dump());
      } catch (const std::exception&) {
      }
    } else if (item.is_string()) {
      const QString t = qstr(item.get<std::string>()).trimmed();
      if (t.startsWith(u'{'))
        nodeLines << t;
      else if (isSocksUrl(t))
        socksLines << t;
    }
  }
  if (nodeLines.isEmpty() && socksLines.size() < 2)
    return socksLines.isEmpty() ? QString() : socksLines.front();
  return parseSocksNodeLines((socksLines + nodeLines).join(u'\n'));
}

QString apiProxySpecFromContact(const Json& contact) {
  if (contact.is_object() && contact.contains("api_proxy_nodes")) {
    const Json& nodes = contact["api_proxy_nodes"];
    if (nodes.is_array() && !nodes.empty()) {
      const QString spec = builtInProxySpec(nodes);
      if (!spec.trimmed().isEmpty()) return spec;
    }
  }
  const Json url = contact.is_object() && contact.contains("api_proxy_url")
                       ? contact["api_proxy_url"]
                       : Json(nullptr);
  return builtInProxySpec(url);
}

QString configuredApiProxyUrl(const QString& apiProxySpec) {
  const QString lower = apiProxySpec.toLower();
  if (lower.startsWith(QStringLiteral("socks5://")) ||
      lower.startsWith(QStringLiteral("socks5h://")))
    return apiProxySpec;
  return {};
}

ApiInboundPortRange ApiInboundPortRange::fromEnvironment() {
  ApiInboundPortRange r;
  bool ok = false;
  const int base = qEnvironmentVariableIntValue("VUSK_API_INBOUND_PORT_BASE", &ok);
  if (ok && base > 0 && base + r.count - 1 <= 65535) r.first = base;
  return r;
}

bool isLocalPortFree(int port) {
  QTcpServer server;
  const bool ok = server.listen(QHostAddress::LocalHost, static_cast<quint16>(port));
  server.close();
  return ok;
}

ApiInbound::ApiInbound(PreferencesStore& prefs, platform::CredentialStore& credentials,
                       ApiInboundPortRange range)
    : prefs_(prefs), credentials_(credentials), range_(range), port_(range.first) {}

QCoro::Task<std::pair<QString, QString>> ApiInbound::apiInboundCredentials() {
  if (pair_) co_return std::pair<QString, QString>(*pair_);
  auto valid = [](const std::optional<QString>& t) {
    return t && credentialRe().match(*t).hasMatch();
  };
  std::optional<QString> text;
  {
    platform::CredentialResult err;
    auto stored = credentials_.read(kApiInboundAuthCredential, &err);
    if (stored) text = QString::fromStdString(*stored);
  }
  std::optional<QString> legacy;
  try {
    legacy = co_await prefs_.prefsGetString(QString::fromLatin1(prefkey::kApiInboundAuth));
  } catch (const std::exception&) {
    legacy.reset();
  }
  if (pair_)
    co_return std::pair<QString, QString>(*pair_);  // another caller finished while this one waited
  if (!valid(text) && valid(legacy)) {
    // An older installation kept the pair in the preferences: move it.
    text = legacy;
    credentials_.write(kApiInboundAuthCredential, text->toStdString());
  }
  if (!valid(text)) {
    text = randomHex(12) + u':' + randomHex(32);
    credentials_.write(kApiInboundAuthCredential, text->toStdString());
  }
  const qsizetype colon = text->indexOf(u':');
  pair_ = std::make_pair(text->left(colon), text->mid(colon + 1));
  if (legacy) {
    try {
      co_await prefs_.prefsRemove(QString::fromLatin1(prefkey::kApiInboundAuth));
    } catch (const std::exception&) {
    }
  }
  co_return std::pair<QString, QString>(*pair_);
}

QCoro::Task<int> ApiInbound::loadApiInboundPort() {
  if (!loaded_) {
    try {
      auto text = co_await prefs_.prefsGetString(QString::fromLatin1(prefkey::kApiInboundPort));
      if (text) {
        bool digits = !text->isEmpty();
        for (QChar c : *text) digits = digits && c.isDigit();
        bool ok = false;
        const int p = digits ? text->toInt(&ok) : 0;
        if (ok && range_.contains(p)) port_ = p;
      }
    } catch (const std::exception&) {
    }
    loaded_ = true;
  }
  co_return port_;
}

QCoro::Task<void> ApiInbound::saveApiInboundPort(int port) {
  const int previous = port_;
  port_ = port;
  loaded_ = true;
  if (port != previous && listener_) {
    try {
      listener_(port);
    } catch (const std::exception&) {
    }
  }
  try {
    co_await prefs_.prefsSetString(QString::fromLatin1(prefkey::kApiInboundPort),
                                   QString::number(port));
  } catch (const std::exception&) {
  }
}

QCoro::Task<int> ApiInbound::pickFreeApiInboundPort(std::set<int> inUse, int current,
                                                    std::optional<int> runningPort) {
  std::vector<int> candidates{current};
  for (int p = range_.first; p <= range_.last(); ++p)
    if (p != current) candidates.push_back(p);
  for (int p : candidates) {
    if (inUse.count(p)) continue;
    if ((runningPort && *runningPort == p) || isLocalPortFree(p)) co_return p;
  }
  co_return current;
}

QCoro::Task<int> ApiInbound::ensureUniqueApiInboundPort(std::set<int> inUse) {
  const int current = co_await loadApiInboundPort();
  const int chosen =
      co_await pickFreeApiInboundPort(std::move(inUse), current, runtime_.runningPort());
  if (chosen != current) co_await saveApiInboundPort(chosen);
  co_return chosen;
}

QCoro::Task<QString> ApiInbound::apiInboundSocksUrl() {
  const int port = co_await loadApiInboundPort();
  auto credentials = apiInboundCredentials();
  const std::pair<QString, QString> pair = co_await credentials;
  co_return QStringLiteral("socks5://") + pair.first + u':' + pair.second +
      QStringLiteral("@127.0.0.1:") + QString::number(port);
}

QCoro::Task<std::optional<QString>> ApiInbound::apiInboundProxyUrl(QString apiProxySpec) {
  try {
    const QString configured = configuredApiProxyUrl(apiProxySpec);
    if (!configured.isEmpty()) co_return configured;
    if (!runtime_.carriesInbound || !runtime_.carriesInbound()) co_return std::nullopt;
    bool running = false;
    const LifeWatch life = life_.watch();
    if (runtime_.coreRunning) {
      try {
        running = co_await runtime_.coreRunning();
      } catch (const std::exception&) {
        running = false;
      }
    }
    if (!running || !life) co_return std::nullopt;
    co_return co_await apiInboundSocksUrl();
  } catch (const std::exception&) {
    co_return std::nullopt;
  }
}

}  // namespace vusk::board
