#pragma once

// The typed settings document plugged into the foundation's generic "config" persistence.
// Secrets in the document (profile URLs, the backup password) are sealed by the process-wide
// stored-value protection at this boundary only.

#include <QJsonObject>

#include "foundation/config_persistence.h"
#include "models/config.h"

namespace vusk {

Json jsonFromQt(const QJsonObject& object);
QJsonObject qtFromJson(const Json& object);  // `object` must be a JSON object

// The stored document: read (older secret forms still read) and written sealed.
Config configFromDocument(const QJsonObject& document);
QJsonObject configToDocument(const Config& config);

// The codec of the typed document: canonical = read with the Config reader and write back in
// full; the default document = defaultConfig.
ConfigDocumentCodec configDocumentCodec();

}  // namespace vusk
