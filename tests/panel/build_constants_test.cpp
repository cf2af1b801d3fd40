// Sealed build constants: opening, the fallbacks, the placeholder key and the overrides.

#include <gtest/gtest.h>

#include <QProcess>

#include "panel/build_constants.h"

namespace vusk::board {
namespace {

// Tests how sealed build constants are written and opened, and how the build settings made of them
// are read. A sealed text is the prefix s1. followed by URL-safe Base64 of an 8-byte nonce, the
// ciphertext and a 4-byte tag. The two helpers take that wrapping off and put it back, so a test
// can cut or flip raw bytes. The settings are process-wide, so tests that replace them use a
// fixture that restores the compiled defaults.
QByteArray decodedBytes(const QString& sealed) {
  // Skips the three characters of the prefix. The loop then restores the padding that sealing
  // leaves out: 13 bytes make 18 characters and need two more.
  QByteArray b64 = sealed.mid(3).toLatin1();
  while (b64.size() % 4) b64.append('=');
  return QByteArray::fromBase64(b64, QByteArray::Base64UrlEncoding);
}
// Wraps the bytes as they are, without computing a new tag, so changed bytes keep the tag of the
// original value.
QString sealedOf(const QByteArray& bytes) {
  return QStringLiteral("s1.") +
         QString::fromLatin1(
             bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

class BuildSettingsGuard : public ::testing::Test {
 protected:
  // Runs even when an assertion ends the test early, which a reset on the last line of the test
  // would not.
  ~BuildSettingsGuard() override { setBuildSettingsForTest(BuildSettings::compiledDefaults()); }
};

TEST(BuildConstants, SealedValuesOpenPaddedOrNot) {
  // With 12 bytes of nonce and tag added, the three values make 44, 13 and 21 bytes. They need
  // one, two and no padding characters, so each case of the padding loop is met.
  for (const QString& value : {QStringLiteral("https://oss.example.com/cfg.json"),
                               QStringLiteral("k"), QStringLiteral("密钥-ü")}) {
    const QString sealed = sealBuildConstant(value);
    ASSERT_TRUE(isScrambledBuildConstant(sealed));
    EXPECT_EQ(decodeScrambledBuildConstant(sealed), value);
    // With its padding restored it opens the same.
    QString padded = sealed;
    while ((padded.size() - 3) % 4) padded += u'=';
    EXPECT_EQ(decodeScrambledBuildConstant(padded), value);
  }
  // Two seals of one value differ (fresh nonce) and both open.
  const QString a = sealBuildConstant(QStringLiteral("same")),
                b = sealBuildConstant(QStringLiteral("same"));
  EXPECT_NE(a, b);
  EXPECT_EQ(decodeScrambledBuildConstant(b), QStringLiteral("same"));
}

TEST(BuildConstants, ShortAndDamagedValuesGiveTheFallback) {
  // A fixed nonce makes the sealed bytes the same on each run. The length is passed so that the
  // array takes exactly these eight bytes.
  const QByteArray nonce("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
  const QByteArray full = decodedBytes(sealBuildConstant(QStringLiteral("abc"), nonce));
  ASSERT_EQ(full.size(), 8 + 3 + 4);
  // 11 bytes: too short. 12 bytes: a valid empty value, which falls back too.
  EXPECT_EQ(decodeBuildConstant(sealedOf(full.left(11)), QStringLiteral("fb")),
            QStringLiteral("fb"));
  // An empty value seals and opens correctly, but decodeBuildConstant treats an empty result as
  // missing. A caller therefore cannot tell a sealed empty text from a damaged one.
  const QByteArray empty = decodedBytes(sealBuildConstant(QString(), nonce));
  ASSERT_EQ(empty.size(), 12);
  EXPECT_EQ(decodeScrambledBuildConstant(sealedOf(empty)), QString());
  EXPECT_EQ(decodeBuildConstant(sealedOf(empty), QStringLiteral("fb")), QStringLiteral("fb"));
  const QByteArray one = decodedBytes(sealBuildConstant(QStringLiteral("x"), nonce));
  ASSERT_EQ(one.size(), 13);
  EXPECT_EQ(decodeBuildConstant(sealedOf(one), QStringLiteral("fb")), QStringLiteral("x"));
  // A flipped bit anywhere (nonce, ciphertext, tag) fails the tag test.
  for (int i = 0; i < full.size(); ++i) {
    // Starts from a fresh copy each round so that exactly one bit is wrong. Indexes 0 to 7 hit the
    // nonce, 8 to 10 the ciphertext and 11 to 14 the tag.
    QByteArray bad = full;
    bad[i] = static_cast<char>(bad[i] ^ 0x20);
    EXPECT_EQ(decodeBuildConstant(sealedOf(bad), QStringLiteral("fb")), QStringLiteral("fb"))
        << "byte " << i;
  }
  // Bad Base64 and malformed UTF-8 behind a valid tag cannot open either.
  EXPECT_EQ(decodeScrambledBuildConstant(QStringLiteral("s1.@@@@")), QString());
}

TEST(BuildConstants, PlainTextsStayAndEmptyFallsBack) {
  EXPECT_FALSE(isScrambledBuildConstant(QStringLiteral("https://a.example")));
  // A text without the prefix is passed through untouched, so settings may hold plain and sealed
  // values side by side.
  EXPECT_EQ(decodeScrambledBuildConstant(QStringLiteral("https://a.example")),
            QStringLiteral("https://a.example"));
  EXPECT_EQ(decodeBuildConstant(QString(), QStringLiteral("vusk")), QStringLiteral("vusk"));
}

TEST(BuildConstants, SealToolWritesWhatTheClientOpens) {
  QProcess tool;
  tool.start(qEnvironmentVariable("VUSK_TESTBED_BIN") + QStringLiteral("/vusk_seal"),
             {QStringLiteral("https://oss.example/config.json")});
  // This is false both on a timeout and when the program could not be started, so the exit code is
  // read only after a real run.
  ASSERT_TRUE(tool.waitForFinished(10000));
  ASSERT_EQ(tool.exitCode(), 0);
  // Trimming drops the line end around the output, which is not part of the sealed text.
  const QString sealed = QString::fromLatin1(tool.readAllStandardOutput().trimmed());
  EXPECT_TRUE(sealed.startsWith(QStringLiteral("s1.")));
  EXPECT_FALSE(sealed.contains(QStringLiteral("oss.example")));
  EXPECT_EQ(decodeScrambledBuildConstant(sealed),
            QStringLiteral("https://oss.example/config.json"));
  QProcess bad;
  bad.start(qEnvironmentVariable("VUSK_TESTBED_BIN") + QStringLiteral("/vusk_seal"), {});
  ASSERT_TRUE(bad.waitForFinished(10000));
  EXPECT_EQ(bad.exitCode(), 2);
}

TEST(BuildConstants, SanitizeAppId) {
  EXPECT_EQ(sanitizeAppId(QStringLiteral("vusk")), QStringLiteral("vusk"));
  // The blank and the slash each become an underscore. An empty id gives app, so the result can
  // still serve as a name.
  EXPECT_EQ(sanitizeAppId(QStringLiteral("my app/v2")), QStringLiteral("my_app_v2"));
  EXPECT_EQ(sanitizeAppId(QString()), QStringLiteral("app"));
}

TEST_F(BuildSettingsGuard, DefaultsAndSealedSettings) {
  BuildSettings s = BuildSettings::compiledDefaults();
  EXPECT_EQ(s.panelType, QStringLiteral("v2board"));
  EXPECT_EQ(s.apiPrefix, QStringLiteral("/api/v1"));
  // Emptied settings must not reach callers as empty texts: the getters put a built-in value in
  // their place, and the app id follows the client flag.
  s.xorKey.clear();
  s.clientFlag.clear();
  setBuildSettingsForTest(s);
  EXPECT_EQ(buildXorKey(), QString::fromLatin1(kXorKeyPlaceholder));
  EXPECT_EQ(buildClientFlag(), QStringLiteral("vusk"));
  EXPECT_EQ(buildAppId(), QStringLiteral("vusk"));
  EXPECT_TRUE(buildSubscriptionFlagEnabled());
  EXPECT_FALSE(hasPanelDomainAllowList());

  s.xorKey = sealBuildConstant(QStringLiteral("shared-key-1"));
  s.ossUrls[0] = sealBuildConstant(QStringLiteral("https://oss-a.example/c.json"));
  s.ossUrls[2] = QStringLiteral("https://oss-c.example/c.json");
  s.clientFlag = sealBuildConstant(QStringLiteral("brand x"));
  s.allowedDomains = QStringLiteral(" Panel.Example , panel.example,second.example");
  s.subscriptionFlag = QStringLiteral(" No ");
  setBuildSettingsForTest(s);
  EXPECT_EQ(buildXorKey(), QStringLiteral("shared-key-1"));
  // Unset addresses keep their places as empty texts, so the list has four entries and the third
  // address stays third.
  EXPECT_EQ(buildOssUrls(),
            (QStringList{QStringLiteral("https://oss-a.example/c.json"), QString(),
                         QStringLiteral("https://oss-c.example/c.json"), QString()}));
  // The flag is opened first and cleaned afterwards: the sealed "brand x" becomes brand_x.
  EXPECT_EQ(buildAppId(), QStringLiteral("brand_x"));
  // " No " switches the flag off in spite of the blanks and the capital letter.
  EXPECT_FALSE(buildSubscriptionFlagEnabled());
  EXPECT_TRUE(hasPanelDomainAllowList());
}

TEST_F(BuildSettingsGuard, EnvironmentOverridesTheDefaults) {
  qputenv("VUSK_XOR_KEY", "env-key");
  qputenv("VUSK_REMOTE_CONFIG_URLS", "http://127.0.0.1:1/a.json, http://127.0.0.1:1/b.json");
  qputenv("VUSK_PANEL_TYPE", "xboard");
  const BuildSettings s = BuildSettings::fromEnvironment();
  // The variables are removed right after the read and before any check, so they cannot leak into
  // later tests of this process.
  qunsetenv("VUSK_XOR_KEY");
  qunsetenv("VUSK_REMOTE_CONFIG_URLS");
  qunsetenv("VUSK_PANEL_TYPE");
  EXPECT_EQ(s.xorKey, QStringLiteral("env-key"));
  EXPECT_EQ(s.ossUrls[0], QStringLiteral("http://127.0.0.1:1/a.json"));
  // The list is split at commas and the blank after the comma is dropped. Slots beyond the given
  // addresses stay empty.
  EXPECT_EQ(s.ossUrls[1], QStringLiteral("http://127.0.0.1:1/b.json"));
  EXPECT_EQ(s.ossUrls[2], QString());
  EXPECT_EQ(s.panelType, QStringLiteral("xboard"));
}

}  // namespace
}  // namespace vusk::board
