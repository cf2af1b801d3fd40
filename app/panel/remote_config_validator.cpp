#include "panel/remote_config_validator.h"

#include <QUrl>

#include "panel/panel_errors.h"

namespace vusk::board {
namespace {

using T = ValidationErrorType;

bool validText(const Json& obj, const char* key) {
  return obj.contains(key) && obj.at(key).is_string();
}

bool schemeUrl(const QString& text, const char* a, const char* b) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString s = url.scheme().toLower();
  return s == QLatin1String(a) || s == QLatin1String(b);
}

void validateServiceList(const Json& doc, const char* key, std::vector<ValidationError>& out) {
  const QString k = QString::fromLatin1(key);
  const Json& list = doc.at(key);
  if (!list.is_array()) {
    out.push_back({k, k + QStringLiteral(" must be an array"), T::invalidType});
    return;
  }
  for (size_t i = 0; i < list.size(); ++i) {
    const QString at = k + u'[' + QString::number(i) + u']';
    const Json& item = list[i];
    if (!item.is_object()) {
      out.push_back({at, QStringLiteral("Service item must be an object"), T::invalidType});
      continue;
    }
    if (!validText(item, "url"))
      out.push_back({at + QStringLiteral(".url"),
                     QStringLiteral("Service item must have a valid url field"), T::missingField});
    if (!validText(item, "description"))
      out.push_back({at + QStringLiteral(".description"),
                     QStringLiteral("Service item must have a valid description field"),
                     T::missingField});
    if (k == u"proxy" && !validText(item, "protocol"))
      out.push_back({at + QStringLiteral(".protocol"),
                     QStringLiteral("Proxy item must have a valid protocol field"),
                     T::missingField});
  }
}

}  // namespace

QString toString(ValidationErrorType t) {
  switch (t) {
    case T::missingField:
      return QStringLiteral("missingField");
    case T::invalidType:
      return QStringLiteral("invalidType");
    case T::invalidFormat:
      return QStringLiteral("invalidFormat");
  }
  return {};
}

QString ValidationError::toString() const {
  return QStringLiteral("ValidationError(field: ") + field + QStringLiteral(", message: ") +
         message + QStringLiteral(", type: ValidationErrorType.") + board::toString(type) + u')';
}

std::vector<ValidationError> validateRemoteConfigJson(const Json& doc) {
  std::vector<ValidationError> out;
  bool any = false;
  if (doc.is_object())
    for (const char* k :
         {"domains", "panels", "proxy", "ws", "update", "onlineSupport", "subscription"})
      any = any || doc.contains(k);
  if (!any) {
    out.push_back({QStringLiteral("root"),
                   QStringLiteral("Configuration must contain at least one of: domains, panels, "
                                  "proxy, ws, update, onlineSupport, subscription"),
                   T::missingField});
    return out;
  }
  if (doc.contains("panels")) {
    const Json& panels = doc["panels"];
    if (!panels.is_object()) {
      out.push_back(
          {QStringLiteral("panels"), QStringLiteral("Panels must be a map"), T::invalidType});
    } else {
      for (auto it = panels.begin(); it != panels.end(); ++it) {
        const QString type = qstr(it.key());
        const QString base = QStringLiteral("panels.") + type;
        if (!it.value().is_array()) {
          out.push_back(
              {base, QStringLiteral("Panel list for ") + type + QStringLiteral(" must be an array"),
               T::invalidType});
          continue;
        }
        for (size_t i = 0; i < it.value().size(); ++i) {
          const QString at = base + u'[' + QString::number(i) + u']';
          const Json& item = it.value()[i];
          if (!item.is_object()) {
            out.push_back({at, QStringLiteral("Panel item must be an object"), T::invalidType});
            continue;
          }
          if (!validText(item, "url"))
            out.push_back({at + QStringLiteral(".url"),
                           QStringLiteral("Panel item must have a valid url field"),
                           T::missingField});
          if (!validText(item, "description"))
            out.push_back({at + QStringLiteral(".description"),
                           QStringLiteral("Panel item must have a valid description field"),
                           T::missingField});
        }
      }
    }
  }
  if (doc.contains("proxy")) validateServiceList(doc, "proxy", out);
  if (doc.contains("ws")) validateServiceList(doc, "ws", out);
  if (doc.contains("onlineSupport")) {
    const Json& list = doc["onlineSupport"];
    if (!list.is_array()) {
      out.push_back({QStringLiteral("onlineSupport"),
                     QStringLiteral("onlineSupport must be an array"), T::invalidType});
    } else {
      for (size_t i = 0; i < list.size(); ++i) {
        const QString at = QStringLiteral("onlineSupport[") + QString::number(i) + u']';
        const Json& item = list[i];
        if (!item.is_object()) {
          out.push_back(
              {at, QStringLiteral("Online support item must be an object"), T::invalidType});
          continue;
        }
        const std::pair<const char*, const char*> rows[] = {
            {"url", "Online support item must have a valid url field"},
            {"description", "Online support item must have a valid description field"},
            {"apiBaseUrl", "Online support item must have a valid apiBaseUrl field"},
            {"wsBaseUrl", "Online support item must have a valid wsBaseUrl field"}};
        for (const auto& [key, msg] : rows)
          if (!validText(item, key))
            out.push_back(
                {at + u'.' + QString::fromLatin1(key), QString::fromLatin1(msg), T::missingField});
        if (validText(item, "apiBaseUrl") &&
            !isValidHttpUrl(qstr(item["apiBaseUrl"].get<std::string>())))
          out.push_back({at + QStringLiteral(".apiBaseUrl"),
                         QStringLiteral("apiBaseUrl must be a valid HTTP/HTTPS URL"),
                         T::invalidFormat});
        if (validText(item, "wsBaseUrl") &&
            !isValidWebSocketUrl(qstr(item["wsBaseUrl"].get<std::string>())))
          out.push_back({at + QStringLiteral(".wsBaseUrl"),
                         QStringLiteral("wsBaseUrl must be a valid WebSocket URL"),
                         T::invalidFormat});
      }
    }
  }
  if (doc.contains("subscription") && !doc["subscription"].is_object())
    out.push_back({QStringLiteral("subscription"), QStringLiteral("subscription must be an object"),
                   T::invalidType});
  return out;
}

bool isValidRemoteConfig(const Json& document) {
  try {
    return validateRemoteConfigJson(document).empty();
  } catch (const std::exception&) {
    return false;
  }
}

bool isValidHttpUrl(const QString& text) { return schemeUrl(text, "http", "https"); }
bool isValidWebSocketUrl(const QString& text) { return schemeUrl(text, "ws", "wss"); }

ParsedConfiguration parseAndValidateConfiguration(const Json& document,
                                                  const QString& defaultPanelType,
                                                  const QDateTime& now) {
  try {
    if (isValidRemoteConfig(document))
      return parsedConfigurationFromJson(document, defaultPanelType, now);
    QStringList texts;
    for (const auto& e : validateRemoteConfigJson(document)) texts << e.toString();
    throw ConfigurationParseException(QStringLiteral("Configuration validation failed: ") +
                                      texts.join(QStringLiteral(", ")));
  } catch (const ConfigurationParseException&) {
    throw;
  } catch (const std::exception& e) {
    throw ConfigurationParseException(QStringLiteral("Failed to parse configuration: ") +
                                      errorText(e));
  }
}

}  // namespace vusk::board
