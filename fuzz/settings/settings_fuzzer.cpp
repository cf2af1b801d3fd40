// The stored settings document under arbitrary bytes, read the ways start-up reads it: as JSON
// through the Config reader (plain, and with the stored-value protection opening secrets), and
// as the persisted document through the codec, the geo-URL rewrite and the migration steps.
//
// What must hold for any input, besides no crash: a document the reader accepts is written and
// read back as the same Config (plain and sealed); the codec's canonical form is canonical again
// and reads as the same Config, also once saved as text and loaded again; a document the codec
// accepted still reads after the geo-URL rewrite and the migrations.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "foundation/config_persistence.h"
#include "foundation/stored_value_protection.h"
#include "models/config.h"
#include "models/config_document.h"

namespace {

using vusk::Config;
using vusk::Json;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "fuzz_settings: %s %s\n", what, detail.c_str());
  std::abort();
}

template <class F>
auto attempt(F&& f) -> std::optional<decltype(f())> {
  try {
    return f();
  } catch (const std::exception&) {
    return std::nullopt;  // a clear rejection
  }
}

template <class F>
auto mustWork(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    fail(what, e.what());
  }
}

const vusk::ConfigDocumentCodec& codec() {
  static const vusk::ConfigDocumentCodec kCodec = [] {
    // A fixed installation key and build key, so sealed and older-form secrets are opened.
    vusk::installStoredValueProtection(std::make_shared<const vusk::StoredValueProtection>(
        std::string("0123456789abcdef"), std::string("fuzz-build-key")));
    return vusk::configDocumentCodec();
  }();
  return kCodec;
}

void readJson(const Json& json) {
  if (const auto c = attempt([&] { return vusk::configFromJson(json); })) {
    (void)vusk::toString(*c);
    (void)std::hash<Config>{}(*c);
    const Json written = mustWork("plain write failed:", [&] { return vusk::configToJson(*c); });
    const Config back =
        mustWork("plain write does not read back:", [&] { return vusk::configFromJson(written); });
    if (!(back == *c)) fail("plain round trip changed the settings", vusk::dumpJson(written));
  }
  if (const auto c = attempt([&] { return vusk::configFromStoredJson(json); })) {
    const Json sealed =
        mustWork("sealed write failed:", [&] { return vusk::configToStoredJson(*c); });
    const Config back = mustWork("sealed write does not read back:",
                                 [&] { return vusk::configFromStoredJson(sealed); });
    if (!(back == *c)) fail("sealed round trip changed the settings");
  }
}

void readDocument(const QJsonObject& stored) {
  const auto& c = codec();
  const auto canonical = attempt([&] { return c.canonical(stored); });
  if (!canonical) return;
  const Config first = mustWork("canonical form does not read:",
                                [&] { return vusk::configFromDocument(*canonical); });
  const QJsonObject again =
      mustWork("canonical form is refused:", [&] { return c.canonical(*canonical); });
  if (!(vusk::configFromDocument(again) == first)) fail("canonical form is not canonical");
  // Saved as text and loaded again, the way the preferences keep it.
  const QByteArray saved = QJsonDocument(*canonical).toJson(QJsonDocument::Compact);
  const QJsonDocument loaded = QJsonDocument::fromJson(saved);
  if (!loaded.isObject()) fail("saved settings text does not load", saved.toStdString());
  const auto reloaded =
      attempt([&] { return vusk::configFromDocument(c.canonical(loaded.object())); });
  if (!reloaded || !(*reloaded == first))
    fail("saved settings load as other settings", saved.toStdString());

  QJsonObject document = *canonical;
  QJsonObject patch = document.value(QStringLiteral("patchClashConfig")).toObject();
  patch.insert(QStringLiteral("geox-url"),
               vusk::migrateGeoXUrlToCdn(patch.value(QStringLiteral("geox-url")).toObject(), c));
  document.insert(QStringLiteral("patchClashConfig"), patch);
  const QJsonObject defaultDns = c.defaultDocument.value(QStringLiteral("patchClashConfig"))
                                     .toObject()
                                     .value(QStringLiteral("dns"))
                                     .toObject();
  const auto outcome =
      vusk::applyMigrationSteps(document, {}, 0, {}, vusk::configMigrationSteps(defaultDns));
  mustWork("migrated document does not read:",
           [&] { return vusk::configFromDocument(outcome.config); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)codec();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const Json json = Json::parse(text, nullptr, false);
  if (!json.is_discarded()) readJson(json);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  if (document.isObject()) readDocument(document.object());
  return 0;
}
