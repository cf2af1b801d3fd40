#include "panel/config_file_loader.h"

#include <yaml-cpp/yaml.h>
#include <QFile>
#include <QUrl>

#include "foundation/logger.h"
#include "foundation/redaction.h"
#include "panel/build_constants.h"
#include "panel/panel_errors.h"

namespace vusk::board {
namespace {

const TaggedLogger& log() {
  static const TaggedLogger l(QStringLiteral("config_file_loader"));
  return l;
}

struct YamlKindError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

QString yText(const YAML::Node& n, const char* key) {
  if (!n.IsScalar()) throw YamlKindError(std::string("\"") + key + "\" must be a text");
  return QString::fromStdString(n.Scalar());
}
int yInt(const YAML::Node& n, const char* key) {
  try {
    if (!n.IsScalar()) throw YAML::Exception(YAML::Mark(), "no scalar");
    return n.as<int>();
  } catch (const YAML::Exception&) {
    throw YamlKindError(std::string("\"") + key + "\" must be an integer");
  }
}
bool yBool(const YAML::Node& n, const char* key) {
  try {
    if (!n.IsScalar()) throw YAML::Exception(YAML::Mark(), "no scalar");
    return n.as<bool>();
  } catch (const YAML::Exception&) {
    throw YamlKindError(std::string("\"") + key + "\" must be a bool");
  }
}
YAML::Node yMap(const YAML::Node& parent, const char* key) {
  const YAML::Node n = parent[key];
  if (!n || n.IsNull()) return YAML::Node(YAML::NodeType::Map);
  if (!n.IsMap()) throw YamlKindError(std::string("\"") + key + "\" must be a map");
  return n;
}
bool has(const YAML::Node& n, const char* key) { return n[key] && !n[key].IsNull(); }

RemoteConfigSource parseRemoteConfigSource(const YAML::Node& n, int position) {
  if (!n.IsMap()) throw YamlKindError("a source must be a map");
  RemoteConfigSource s;
  const QString name = has(n, "name") ? yText(n["name"], "name") : QString();
  s.name = name.isEmpty() ? QStringLiteral("source_") + QString::number(position) : name;
  s.url = has(n, "url") ? yText(n["url"], "url") : QString();
  if (has(n, "headers")) {
    if (!n["headers"].IsMap()) throw YamlKindError("\"headers\" must be a map");
    NamedList<QString> h;
    for (const auto& kv : n["headers"])
      h.emplace_back(QString::fromStdString(kv.first.as<std::string>()),
                     yText(kv.second, "headers"));
    s.headers = h;
  }
  if (has(n, "timeout_seconds")) s.timeout = Seconds(yInt(n["timeout_seconds"], "timeout_seconds"));
  return s;
}

RemoteConfigSettings parseRemoteConfigSettings(const YAML::Node& n) {
  RemoteConfigSettings s;
  YAML::Node sources = n["sources"];
  if (sources && !sources.IsNull() && !sources.IsSequence())
    throw YamlKindError("\"sources\" must be a list");
  const int count = sources && sources.IsSequence() ? static_cast<int>(sources.size()) : 0;
  log().info(QStringLiteral("[ConfigLoader] 解析远程配置源: ") + QString::number(count) +
             QStringLiteral(" 个源"));
  for (int i = 0; i < count; ++i) s.sources.push_back(parseRemoteConfigSource(sources[i], i));
  log().info(QStringLiteral("[ConfigLoader] 成功解析 ") + QString::number(s.sources.size()) +
             QStringLiteral(" 个配置源"));
  for (const auto& src : s.sources)
    log().info(QStringLiteral("[ConfigLoader] - ") + src.name + QStringLiteral(": ") +
               redactUrl(src.url));
  if (has(n, "max_retries")) s.maxRetries = yInt(n["max_retries"], "max_retries");
  if (has(n, "timeout_seconds")) s.timeout = Seconds(yInt(n["timeout_seconds"], "timeout_seconds"));
  if (has(n, "retry_delay_seconds"))
    s.retryDelay = Seconds(yInt(n["retry_delay_seconds"], "retry_delay_seconds"));
  return s;
}

Json headersJson(const NamedList<QString>& h) {
  Json j = Json::object();
  for (const auto& [k, v] : h) j[sstr(k)] = sstr(v);
  return j;
}

}  // namespace

Json RemoteConfigSource::toJson() const {
  Json j = Json::object();
  j["name"] = sstr(name);
  j["url"] = sstr(url);
  if (headers) j["headers"] = headersJson(*headers);
  if (timeout) j["timeoutSeconds"] = timeout->count();
  return j;
}

Json RemoteConfigSettings::toJson() const {
  Json list = Json::array();
  for (const auto& s : sources) list.push_back(s.toJson());
  Json j = Json::object();
  j["sources"] = list;
  j["maxRetries"] = maxRetries;
  j["timeoutSeconds"] = timeout.count();
  j["retryDelaySeconds"] = retryDelay.count();
  return j;
}

QString SubscriptionSettings::toString() const {
  const QString v = preferEncrypt ? QStringLiteral("true") : QStringLiteral("false");
  return QStringLiteral("SubscriptionSettings(preferEncrypt: ") + v +
         QStringLiteral(", enableRace: ") + v + u')';
}
Json SubscriptionSettings::toJson() const { return Json{{"preferEncrypt", preferEncrypt}}; }

Json LogSettings::toJson() const {
  return Json{{"enabled", enabled}, {"level", sstr(level)}, {"prefix", sstr(prefix)}};
}

QString ConfigSettings::toString() const {
  return QStringLiteral("ConfigSettings(provider: ") + provider + QStringLiteral(", apiPrefix: ") +
         apiPrefix + QStringLiteral(", subscription: ") + subscription.toString() + u')';
}

Json ConfigSettings::toJson() const {
  Json j = Json::object();
  j["currentProvider"] = sstr(provider);
  j["apiPrefix"] = sstr(apiPrefix);
  j["remoteConfig"] = remoteConfig.toJson();
  j["subscription"] = subscription.toJson();
  j["log"] = log.toJson();
  return j;
}

ConfigSettings fallbackConfigSettings() {
  ConfigSettings s;
  s.provider = QStringLiteral("Vusk");
  s.apiPrefix = QStringLiteral("/api/v1");
  s.remoteConfig.maxRetries = 0;
  s.remoteConfig.timeout = Seconds(5);
  s.remoteConfig.retryDelay = Seconds(2);
  s.log.prefix = QStringLiteral("[BoardConfig]");
  return s;
}

ConfigSettings parseBundledConfigYaml(const QString& text) {
  try {
    const YAML::Node root = YAML::Load(text.toStdString());
    if (!root.IsMap()) throw YamlKindError("the configuration file is no YAML map");
    ConfigSettings s;
    if (has(root, "panel_type"))
      s.provider = yText(root["panel_type"], "panel_type");
    else if (has(root, "provider"))
      s.provider = yText(root["provider"], "provider");
    else
      s.provider = QStringLiteral("xboard");
    s.apiPrefix = has(root, "api_prefix") ? yText(root["api_prefix"], "api_prefix")
                                          : QStringLiteral("/api/v1");
    s.remoteConfig = parseRemoteConfigSettings(yMap(root, "remote_config"));
    const YAML::Node sub = yMap(root, "subscription");
    if (has(sub, "prefer_encrypt"))
      s.subscription.preferEncrypt = yBool(sub["prefer_encrypt"], "prefer_encrypt");
    const YAML::Node lg = yMap(root, "log");
    if (has(lg, "enabled")) s.log.enabled = yBool(lg["enabled"], "enabled");
    if (has(lg, "level")) s.log.level = yText(lg["level"], "level");
    if (has(lg, "prefix")) s.log.prefix = yText(lg["prefix"], "prefix");
    return s;
  } catch (const std::exception& e) {
    log().error(QStringLiteral("解析 YAML 配置失败"), LoggedError(QString::fromUtf8(e.what())));
    throw;
  }
}

ConfigSettings applyBuildDefines(const ConfigSettings& settings) {
  QStringList urls;
  for (const QString& u : buildOssUrls())
    if (!u.isEmpty()) urls << u;
  const QString panelType = buildPanelType();
  const QString apiPrefix = buildApiPrefix();
  log().info(QStringLiteral("[ConfigLoader] 构建参数检查: OSS_URL数=") +
             QString::number(urls.size()) + QStringLiteral(", PANEL_TYPE=\"") + panelType +
             QStringLiteral("\", API_PREFIX=\"") + apiPrefix + u'"');
  for (int k = 1; k <= urls.size(); ++k)
    log().info(QStringLiteral("[ConfigLoader] OSS_URL_") + QString::number(k) +
               QStringLiteral(": 已注入"));
  ConfigSettings out = settings;
  if (!urls.isEmpty()) {
    log().info(QStringLiteral("[ConfigLoader] 使用构建注入的 ") + QString::number(urls.size()) +
               QStringLiteral(" 个配置源, 面板类型: ") + panelType);
    out.remoteConfig.sources.clear();
    for (int i = 0; i < urls.size(); ++i)
      out.remoteConfig.sources.push_back(
          {QStringLiteral("source_") + QString::number(i), urls[i], std::nullopt, std::nullopt});
  } else {
    log().info(QStringLiteral("[ConfigLoader] 未注入配置源, 使用配置文件的源; 面板类型: ") +
               panelType + QStringLiteral(", API 前缀: ") + apiPrefix);
  }
  out.provider = panelType;
  out.apiPrefix = apiPrefix;
  return out;
}

ConfigSettings loadBundledConfig(std::optional<QString> assetText) {
  try {
    QString text;
    if (assetText) {
      text = *assetText;
    } else {
      QFile f(QStringLiteral(":/") + QLatin1String(kBundledConfigAsset));
      if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("the configuration file cannot be read");
      text = QString::fromUtf8(f.readAll());
    }
    ConfigSettings parsed = parseBundledConfigYaml(text);
    log().info(QStringLiteral("从 assets 加载配置: ") + QLatin1String(kBundledConfigAsset));
    return applyBuildDefines(parsed);
  } catch (const std::exception& e) {
    log().error(QStringLiteral("加载配置文件失败"), LoggedError(QString::fromUtf8(e.what())));
    return fallbackConfigSettings();
  }
}

bool isRemoteConfigSettingsValid(const RemoteConfigSettings& s) {
  return !s.sources.empty() && s.maxRetries >= 0 && s.timeout >= Seconds(1) &&
         s.retryDelay >= Seconds(0);
}

bool isLogSettingsValid(const LogSettings& s) {
  const QString l = s.level.toLower();
  return (l == u"debug" || l == u"info" || l == u"warning" || l == u"error") && !s.prefix.isEmpty();
}

bool isConfigSettingsValid(const ConfigSettings& s) {
  return isRemoteConfigSettingsValid(s.remoteConfig) && isLogSettingsValid(s.log);
}

QStringList validateSourceUrl(const QString& url) {
  if (url.isEmpty()) return {QStringLiteral("Source URL cannot be empty")};
  const QUrl u(url, QUrl::StrictMode);
  if (!u.isValid()) return {QStringLiteral("Invalid URL: ") + redactUrl(url)};
  if (u.scheme().isEmpty() || u.host().isEmpty())
    return {QStringLiteral("Invalid URL format: ") + redactUrl(url)};
  return {};
}

QStringList validateRemoteConfigSettings(const RemoteConfigSettings& s) {
  QStringList out;
  if (s.sources.empty()) out << QStringLiteral("Remote config sources cannot be empty");
  if (s.maxRetries < 0) out << QStringLiteral("Max retries must be >= 0");
  if (s.timeout < Seconds(1)) out << QStringLiteral("Timeout must be greater than 0");
  if (s.retryDelay < Seconds(0)) out << QStringLiteral("Retry delay must be >= 0");
  for (size_t i = 0; i < s.sources.size(); ++i)
    for (const QString& e : validateSourceUrl(s.sources[i].url))
      out << QStringLiteral("sources[") + QString::number(i) + QStringLiteral("]: ") + e;
  return out;
}

QStringList validateLogSettings(const LogSettings& s) {
  QStringList out;
  const QString l = s.level.toLower();
  if (!(l == u"debug" || l == u"info" || l == u"warning" || l == u"error"))
    out << QStringLiteral("Invalid log level: ") + s.level;
  if (s.prefix.isEmpty()) out << QStringLiteral("Log prefix cannot be empty");
  return out;
}

QStringList configSettingsErrors(const ConfigSettings& s) {
  return validateRemoteConfigSettings(s.remoteConfig) + validateLogSettings(s.log);
}

}  // namespace vusk::board
