/*
 * Takes a configuration through its stored QJsonObject form and back, checking that secrets are
 * sealed in the text and that the codec rejects what the reader cannot accept.
 */
#include "models/config_document.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "platform/credential_store.h"

namespace vusk {
namespace {

TEST(ConfigDocument, CodecRoundTripSealsSecrets) {
  platform::MemoryCredentialStore store;
  // Installed before the document is written, since configToDocument takes no cipher argument of
  // its own.
  installStoredValueProtection(
      std::make_shared<const StoredValueProtection>(StoredValueProtection::load(store, "bk")));
  Config c;
  c.profiles = {Profile{.id = "1",
                        .url = "https://sub.example.net/s?token=abcdef123456",
                        .autoUpdateDuration = std::chrono::hours(6)}};
  c.dav = DAV{"https://dav.example.org", "me", "pw-secret", "backup.zip"};
  c.themeProps.primaryColor = 0xFF665390;
  c.windowProps.width = 800.5;
  const QJsonObject doc = configToDocument(c);
  const QByteArray text = QJsonDocument(doc).toJson();
  EXPECT_FALSE(text.contains("abcdef"));
  EXPECT_FALSE(text.contains("pw-secret"));
  EXPECT_EQ(configFromDocument(doc), c);

  const ConfigDocumentCodec codec = configDocumentCodec();
  EXPECT_EQ(configFromDocument(codec.defaultDocument), defaultConfig());
  const QJsonObject canonical = codec.canonical(doc);
  EXPECT_EQ(configFromDocument(canonical), c);
  // A stored document the reader rejects makes the codec throw, so the caller keeps it aside.
  QJsonObject bad = doc;
  bad["themeProps"] = "dark";
  EXPECT_THROW(codec.canonical(bad), JsonReadError);
  // The protection is process-wide, so it is removed again to keep later tests from running with
  // this one's key.
  installStoredValueProtection(nullptr);
}

}  // namespace
}  // namespace vusk
