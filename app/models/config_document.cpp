/*
 * Bridges Qt's JSON objects and the typed settings by passing compact text between the two JSON
 * libraries.
 */
#include "models/config_document.h"

#include <QJsonDocument>

namespace vusk {

Json jsonFromQt(const QJsonObject& object) {
  const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
  return Json::parse(text.constData(), text.constData() + text.size());
}

QJsonObject qtFromJson(const Json& object) {
  // Checked first because Qt's object() returns an empty object for an array, which would silently
  // lose the data.
  if (!object.is_object()) detail::throwKind("an object", object);
  const std::string text = dumpJson(object);
  return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

Config configFromDocument(const QJsonObject& document) {
  return configFromStoredJson(jsonFromQt(document));
}

QJsonObject configToDocument(const Config& config) {
  return qtFromJson(configToStoredJson(config));
}

ConfigDocumentCodec configDocumentCodec() {
  ConfigDocumentCodec codec;
  codec.canonical = [](const QJsonObject& stored) {
    return configToDocument(configFromDocument(stored));
  };
  // Written without a cipher, unlike the canonical form, and computed once when the codec is
  // built.
  codec.defaultDocument = qtFromJson(configToJson(defaultConfig()));
  return codec;
}

}  // namespace vusk
