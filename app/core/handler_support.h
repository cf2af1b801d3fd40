#pragma once

// Small helpers the core owner and its parts share: the text of a caught error, the bridge
// between the two JSON forms and the reading of the running configuration file.

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <exception>
#include <optional>
#include <string>

#include "net/controller_error.h"
#include "models/record.h"

namespace vusk::handler_support {

inline QString errorText(std::exception_ptr e) {
  try {
    if (e) std::rethrow_exception(e);
  } catch (const ControllerError& c) {
    return c.message();
  } catch (const std::exception& x) {
    return QString::fromUtf8(x.what());
  } catch (...) {
  }
  return QStringLiteral("unknown error");
}

inline QJsonObject toQJson(const Json& j) {
  return QJsonDocument::fromJson(QByteArray::fromStdString(j.dump())).object();
}
inline Json fromQJson(const QJsonObject& o) {
  return Json::parse(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString());
}

// The file's JSON text, none when it cannot be read or parsed.
inline std::optional<Json> readJsonFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  Json j = Json::parse(f.readAll().toStdString(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

// Built outside coroutine bodies: GCC 12 mishandles brace-initialiser lists inside them.
inline QJsonObject oneKey(const QString& key, const QJsonValue& value) {
  QJsonObject o;
  o.insert(key, value);
  return o;
}
inline Json oneKeyJson(const std::string& key, const Json& value) {
  Json o = Json::object();
  o[key] = value;
  return o;
}

// The configuration's "mode" text, none when it has none.
inline std::optional<QString> modeText(const Json& config) {
  if (config.is_object() && config.contains("mode") && config["mode"].is_string())
    return QString::fromStdString(config["mode"].get<std::string>());
  return std::nullopt;
}

inline bool truthy(const Json& config, const char* key) {
  auto it = config.find(key);
  return it != config.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace vusk::handler_support
