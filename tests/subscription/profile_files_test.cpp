// Profile files at rest: the blob, the profile key and its fallback file, serialised atomic
// writes, the config read, the node test and the validated write of a downloaded body.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <fstream>

#include "foundation/issue_reports.h"
#include "platform/credential_store.h"
#include "core_config/yaml_reader.h"
#include "subscription/profile_files.h"
#include "subscription/subscription_settings.h"
#include "support/await.h"
#include "support/full_disk.h"
#include "support/temp_root.h"
#include "testbed/http/cipher.h"

namespace vusk {
namespace {

using test::awaitTask;

// One visible node, one group and one rule, so the text passes the node test wherever a usable
// body is needed. Several tests compare sizes, counts or the exact text against it: a second entry
// in proxies, for example, would break the checks that expect one.
const char* kYaml =
    "proxies:\n  - {name: a, type: ss, server: 1.2.3.4, port: 1, cipher: aes-128-gcm, password: "
    "x}\nproxy-groups:\n  - {name: P, type: select, proxies: [a]}\nrules:\n  - MATCH,P\n";

// Gives the bytes as they lie on disk, still enciphered, unlike the store's own read methods. A
// file that cannot be opened gives an empty string, not an error.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The result of stat is not looked at: the struct starts zeroed, so a missing file gives mode 0
// and fails a comparison with 0600.
unsigned modeOf(const std::filesystem::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits, which would otherwise make a regular file differ from 0600.
  return st.st_mode & 0777;
}

// The credential store and the clock belong to the fixture, not to a profile store, so a test can
// build several stores one after another over the same folder and the same entry, as happens
// across restarts.
class ProfileFiles : public test::TempDirFixture {
 protected:
  platform::MemoryCredentialStore creds;
  VirtualClock clock;
  std::filesystem::path support() const { return tempPath("support"); }
  ProfileFileStore makeStore() { return ProfileFileStore(support(), creds, clock); }
  // Lists everything in the profiles folder, temporary files included, which is how the write
  // tests notice leftovers. With the error code overload a folder that does not exist yet gives an
  // empty list instead of throwing.
  std::vector<std::string> profileDirEntries() {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(support() / "profiles", ec))
      out.push_back(e.path().filename().string());
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // fixed list.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(ProfileFiles, BlobRoundTripAndBounds) {
  const QByteArray key = randomBytes(16);
  const QByteArray blob = encryptProfileBlob(QByteArray(kYaml), key);
  // The header is five bytes: the four letters, then the version byte 2.
  EXPECT_TRUE(blob.startsWith("VUSK\x02"));
  // Enciphering adds a fixed 33 bytes, five of them the header, and no padding: a text of n bytes
  // gives a blob of n + 33.
  EXPECT_EQ(blob.size(), 33 + qsizetype(strlen(kYaml)));
  EXPECT_EQ(decryptProfileBlob(blob, key), QByteArray(kYaml));
  const QByteArray empty = encryptProfileBlob(QByteArray(), key);
  ASSERT_EQ(empty.size(), 33);
  // An empty text is a valid content: the result holds an empty array, which is different from the
  // refusal checked on the next lines.
  EXPECT_EQ(decryptProfileBlob(empty, key), QByteArray());
  // 32 bytes is one short of the smallest possible blob, so the length has to be checked before
  // the parts are cut out.
  EXPECT_FALSE(decryptProfileBlob(empty.left(32), key));
  EXPECT_FALSE(decryptProfileBlob(QByteArray(kYaml), key));
  QByteArray v1 = blob;
  // Index 4 is the version byte. The rest of the blob stays intact, so the old version number by
  // itself is enough for a refusal.
  v1[4] = 1;
  EXPECT_FALSE(decryptProfileBlob(v1, key));
  // Every byte after the header is covered by the tag.
  for (qsizetype i = 5; i < blob.size(); i += 7) {
    // A fresh copy each round keeps exactly one bit changed. The loop samples positions 5, 12, 19
    // and so on, which lands in both the fixed part and the enciphered text.
    QByteArray flipped = blob;
    flipped[i] = char(flipped[i] ^ 0x01);
    EXPECT_FALSE(decryptProfileBlob(flipped, key)) << i;
  }
  // A key of the wrong length is a caller's mistake and throws, in both directions, while a blob
  // that does not open is an expected case and gives an empty result.
  EXPECT_THROW(encryptProfileBlob(QByteArray("x"), QByteArray(15, 'k')), std::invalid_argument);
  EXPECT_THROW(decryptProfileBlob(blob, QByteArray(15, 'k')), std::invalid_argument);
}

TEST_F(ProfileFiles, WriteReadRoundTripAndFlippedByteIsFormatError) {
  auto store = makeStore();
  const auto path = store.profileFilePath(QStringLiteral("p1"));
  awaitTask(store.writeProfileFileText(path, QString::fromUtf8(kYaml)));
  EXPECT_EQ(store.readProfileFileText(path), QString::fromUtf8(kYaml));
  EXPECT_EQ(modeOf(path), 0600u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_TRUE(readAll(path).rfind("VUSK", 0) == 0);
  EXPECT_EQ(readAll(path).find("proxies"), std::string::npos);  // never in clear

  std::string bytes = readAll(path);
  // Byte 20 lies past the five header bytes and inside the 33 that every blob has, so the file
  // still looks like a blob and fails only when it is deciphered.
  bytes[20] = char(bytes[20] ^ 0x40);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  try {
    store.readProfileFileBytes(path);
    FAIL();
  } catch (const ProfileFormatError& e) {
    // The whole message is pinned, so rewording it means changing this test too.
    EXPECT_STREQ(e.what(), "订阅文件解密失败：客户端将自动重新拉取订阅。");
  }
  // Plain content is never taken as a profile.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << kYaml;
  // The YAML is valid and has a node, yet without the header it is refused: there is no fallback
  // that reads clear text.
  EXPECT_THROW(store.readProfileFileBytes(path), ProfileFormatError);
}

TEST_F(ProfileFiles, KeyPersistsAcrossStoresAndComesFromTheCredentialEntry) {
  QByteArray first;
  {
    // The inner scope ends this store before the next one is made, so the second can know the key
    // only from the credential entry.
    auto store = makeStore();
    first = store.profileFileKey();
    EXPECT_EQ(first.size(), 16);
    awaitTask(store.writeProfileFileText(store.profileFilePath(QStringLiteral("k")),
                                         QStringLiteral("x: 1")));
  }
  const auto stored = creds.read(kProfileKeyEntry);
  ASSERT_TRUE(stored);
  // The entry holds the 16 key bytes as Base64 text, not raw.
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(*stored)), first);
  auto again = makeStore();
  EXPECT_EQ(again.profileFileKey(), first);
  // Equal keys alone would not show that the files survive; reading the first store's file through
  // the second does.
  EXPECT_EQ(again.readProfileFileText(again.profileFilePath(QStringLiteral("k"))),
            QStringLiteral("x: 1"));
}

TEST_F(ProfileFiles, DamagedEntryGivesTemporaryKeyAndLeavesTheEntry) {
  // Valid Base64 of 15 bytes, one short of a key, so the entry decodes well and fails only on its
  // length.
  const std::string fifteen = QByteArray(15, 'a').toBase64().toStdString();
  creds.write(kProfileKeyEntry, fifteen);
  auto store = makeStore();
  EXPECT_EQ(store.profileFileKey().size(), 16);
  EXPECT_TRUE(store.keyIsTemporary());
  // The damaged entry is neither replaced nor removed. A temporary key must not be stored over it,
  // and the fallback file is not made either.
  EXPECT_EQ(creds.read(kProfileKeyEntry), fifteen);
  EXPECT_FALSE(std::filesystem::exists(store.fallbackKeyPath()));
}

TEST_F(ProfileFiles, ReadFailureGivesTemporaryKeyAndWritesNothing) {
  // Just one read fails, and the store's own read uses it up. The direct read at the end therefore
  // works and shows that the entry is really absent, not merely unreadable.
  creds.failReads(kProfileKeyEntry, 1);
  auto store = makeStore();
  store.profileFileKey();
  EXPECT_TRUE(store.keyIsTemporary());
  EXPECT_FALSE(creds.read(kProfileKeyEntry));
}

TEST_F(ProfileFiles, FallbackFileWhenStorageRefusesAndMovedBackLater) {
  creds.failWrites(kProfileKeyEntry, 1);
  QByteArray key;
  {
    // With the entry refused, the new key goes to the fallback file. It will be found again by a
    // later store, so it does not count as temporary.
    auto store = makeStore();
    key = store.profileFileKey();
    ASSERT_TRUE(std::filesystem::exists(store.fallbackKeyPath()));
    EXPECT_EQ(modeOf(store.fallbackKeyPath()), 0600u);
    EXPECT_FALSE(store.keyIsTemporary());
    // The file never holds the key in clear.
    EXPECT_NE(QByteArray::fromStdString(readAll(store.fallbackKeyPath())).trimmed(),
              key.toBase64());
  }
  // Storage refuses again: the file stays and gives the same key.
  creds.failWrites(kProfileKeyEntry, 1);
  {
    auto store = makeStore();
    EXPECT_EQ(store.profileFileKey(), key);
    EXPECT_TRUE(std::filesystem::exists(store.fallbackKeyPath()));
  }
  // The third store meets no refusal: it takes the key from the file, moves it into the credential
  // entry and removes the file. The key stays the same through all three stores, so profiles
  // written earlier remain readable.
  auto store = makeStore();
  EXPECT_EQ(store.profileFileKey(), key);
  EXPECT_FALSE(std::filesystem::exists(store.fallbackKeyPath()));
  EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(*creds.read(kProfileKeyEntry))), key);
}

TEST_F(ProfileFiles, ConcurrentWritesLandInOrderWithNoTemporaryFileLeft) {
  auto store = makeStore();
  const auto path = store.profileFilePath(QStringLiteral("c"));
  // QCoro tasks start when they are called, so all five writes are under way before the first one
  // is awaited.
  std::vector<QCoro::Task<void>> writes;
  for (int i = 0; i < 5; ++i)
    writes.push_back(store.writeProfileFileText(path, QStringLiteral("v: %1").arg(i)));
  for (auto& w : writes) awaitTask(std::move(w));
  // The last call made wins, which holds only if the writes to one path run in call order and not
  // in the order they happen to finish.
  EXPECT_EQ(store.readProfileFileText(path), QStringLiteral("v: 4"));
  EXPECT_EQ(profileDirEntries(), std::vector<std::string>{"c.yaml"});
}

TEST_F(ProfileFiles, FailedWriteLeavesNoTemporaryFileAndTheNextWriteRuns) {
  auto store = makeStore();
  const auto path = store.profileFilePath(QStringLiteral("f"));
  // A neighbouring file, written first, which has to come through the failed write to f untouched.
  awaitTask(store.writeProfileFileText(store.profileFilePath(QStringLiteral("g")),
                                       QStringLiteral("other: 1")));
  // A folder where the file should be: the replace cannot rename over it.
  std::filesystem::create_directories(path / "inner");
  EXPECT_THROW(awaitTask(store.writeProfileFileText(path, QStringLiteral("new: 1"))),
               ProfileFileSystemError);
  // The name f.yaml here is the folder standing in the way. A temporary file left by the failed
  // rename would show up as a third name.
  EXPECT_EQ(profileDirEntries(), (std::vector<std::string>{"f.yaml", "g.yaml"}));
  std::filesystem::remove_all(path);
  // The same store is used again on purpose: a failed write must not block the writes queued after
  // it.
  awaitTask(store.writeProfileFileText(path, QStringLiteral("new: 2")));
  EXPECT_EQ(store.readProfileFileText(path), QStringLiteral("new: 2"));
  EXPECT_EQ(store.readProfileFileText(store.profileFilePath(QStringLiteral("g"))),
            QStringLiteral("other: 1"));
}

// A full disk refuses the new profile: the stored one stays byte for byte and the caller sees
// the failure.
TEST_F(ProfileFiles, AProfileTheDiskRefusesKeepsTheStoredOne) {
  auto store = makeStore();
  const auto path = store.profileFilePath(QStringLiteral("full"));
  awaitTask(store.writeProfileFileText(path, QStringLiteral("v: 1")));
  const std::string before = readAll(path);
  {
    // The stored blob is 4 + 33 = 37 bytes, so the limit is 101, while the new one needs 5,003 +
    // 33 = 5,036. The inner scope lifts the limit before the checks that follow.
    test::FullDisk full(before.size() + 64);
    EXPECT_THROW(
        awaitTask(store.writeProfileFileText(path, QStringLiteral("v: ") + QString(5000, u'2'))),
        ProfileFileSystemError);
  }
  EXPECT_EQ(readAll(path), before);
  EXPECT_EQ(profileDirEntries(), std::vector<std::string>{"full.yaml"});
}

TEST_F(ProfileFiles, ProfileIdsThatAreNotPlainNamesAreRefused) {
  auto store = makeStore();
  // The id becomes a file name in the profiles folder, so an empty id, a parent reference, either
  // kind of slash and a colon are refused before a path is built.
  for (const char* id : {"", "..", "../x", "a/b", "a\\b", "c:x"})
    EXPECT_THROW(store.profileFilePath(QString::fromUtf8(id)), std::invalid_argument) << id;
  EXPECT_NO_THROW(store.profileFilePath(QStringLiteral("1767225600000123abcdefgh")));
}

TEST_F(ProfileFiles, NodeTestAndItsCache) {
  auto store = makeStore();
  const QString hiddenOnly = QStringLiteral(
      "proxies:\n  - {name: __vusk_api_in__, type: socks5, server: 127.0.0.1, port: 1}\n");
  // A node whose name has the reserved prefix is not counted, so a config with no other node is
  // treated as having none.
  EXPECT_FALSE(awaitTask(store.configHasNodes(hiddenOnly)));
  EXPECT_TRUE(awaitTask(store.configHasNodes(QString::fromUtf8(kYaml))));
  EXPECT_TRUE(awaitTask(
      store.configHasNodes(QStringLiteral("proxy-providers:\n  p: {type: http, url: x}\n"))));
  // Text that does not parse answers no instead of throwing, so callers need no separate path for
  // broken YAML.
  EXPECT_FALSE(awaitTask(store.configHasNodes(QStringLiteral("proxies: [unclosed"))));
  EXPECT_EQ(store.nodeCacheSize(), 4u);
  // A fifth distinct text leaves the size at four: the cache is bounded. Whether an older answer
  // gives way or the new one is not kept is left open here.
  EXPECT_FALSE(awaitTask(store.configHasNodes(QStringLiteral("a: 1"))));
  EXPECT_EQ(store.nodeCacheSize(), 4u);
  // A large text is tested off the UI thread with the same answer.
  QString big = QStringLiteral("proxies:\n");
  // The loop runs until the text is at least ten characters over the threshold, whatever value the
  // constant has.
  for (int i = 0; big.size() < ProfileFileStore::kLargeTextChars + 10; ++i)
    big += QStringLiteral("  - {name: n%1, type: ss, server: 1.1.1.1, port: 1}\n").arg(i);
  EXPECT_TRUE(awaitTask(store.configHasNodes(big)));
}

TEST_F(ProfileFiles, GetProfileConfigMapEmptyAndNotAMap) {
  auto store = makeStore();
  // A profile without a file gives an empty map, the same answer as a blank file, so a caller
  // cannot tell the two apart from the result.
  EXPECT_TRUE(awaitTask(store.getProfileConfig(QStringLiteral("missing"))).empty());
  awaitTask(store.writeProfileFileText(store.profileFilePath(QStringLiteral("m")),
                                       QString::fromUtf8(kYaml)));
  const auto map = awaitTask(store.getProfileConfig(QStringLiteral("m")));
  ASSERT_TRUE(map.is_object());
  EXPECT_EQ(map["proxies"].size(), 1u);
  awaitTask(store.writeProfileFileText(store.profileFilePath(QStringLiteral("e")),
                                       QStringLiteral("  \n")));
  EXPECT_TRUE(awaitTask(store.getProfileConfig(QStringLiteral("e"))).empty());
  // The Base64 of a link list is a single YAML scalar, not a map, and so it also reads as empty.
  const QString links = QString::fromLatin1(QByteArray("vless://u@h:1#a\nss://x@h:2#b").toBase64());
  awaitTask(store.writeProfileFileText(store.profileFilePath(QStringLiteral("b")), links));
  EXPECT_TRUE(awaitTask(store.getProfileConfig(QStringLiteral("b"))).empty());
  // A file that cannot be deciphered is the caller's to handle.
  std::ofstream(store.profileFilePath(QStringLiteral("x")), std::ios::binary) << "VUSK\x02junk";
  EXPECT_THROW(awaitTask(store.getProfileConfig(QStringLiteral("x"))), ProfileFormatError);
}

TEST_F(ProfileFiles, GetProfileConfigRetriesAFileSystemErrorOnceThenReports) {
  auto store = makeStore();
  // A folder in place of the file: it exists but cannot be read, twice.
  std::filesystem::create_directories(store.profileFilePath(QStringLiteral("d")));
  const auto start = clock.monotonic();
  EXPECT_THROW(test::awaitTask(store.getProfileConfig(QStringLiteral("d")), clock, Millis(2'000),
                               Millis(10)),
               ProfileFileSystemError);
  // The pause before the second attempt is measured on the virtual clock, which awaitTask moves in
  // steps of 10 ms. An immediate retry, or none, would leave less than 150 ms.
  EXPECT_GE(clock.monotonic() - start, Millis(150));
}

// Adds the shared build key that a panel payload is deciphered with, and a profile record to write
// under.
class ValidatedWrite : public ProfileFiles {
 protected:
  void SetUp() override {
    ProfileFiles::SetUp();
    SubscriptionSettings s;
    s.buildKey = QStringLiteral("shared-key");
    installSubscriptionSettings(s);
  }
  // The settings are installed globally, so they are put back to their defaults for whichever test
  // runs next.
  void TearDown() override { installSubscriptionSettings({}); }
  // The updating flag starts as true so that a test can see a successful write clear it.
  Profile profile{.id = "v1", .url = "https://sub.example/s", .isUpdating = true};
};

TEST_F(ValidatedWrite, UsableBodiesAreStoredEnciphered) {
  auto store = makeStore();
  const Profile out = awaitTask(store.writeValidatedProfile(profile, QByteArray(kYaml)));
  EXPECT_FALSE(out.isUpdating);
  // The virtual clock stands still here, so the update time can be compared exactly.
  EXPECT_EQ(out.lastUpdateDate, clock.now());
  EXPECT_EQ(out.url, profile.url);
  const auto path = store.profileFilePath(QStringLiteral("v1"));
  EXPECT_EQ(store.readProfileFileText(path), QString::fromUtf8(kYaml));
  // The panel's enciphered payload is stored deciphered (and enciphered at rest).
  const QByteArray payload = QByteArray::fromStdString(
      testbed::encipherSubscription(kYaml + std::string("#2\n"), "shared-key"));
  // The added #2 is a YAML comment: it leaves the nodes alone but makes this body distinguishable
  // from the one stored before.
  awaitTask(store.writeValidatedProfile(profile, payload));
  EXPECT_EQ(store.readProfileFileText(path), QString::fromUtf8(kYaml) + QStringLiteral("#2\n"));
  // A blob under this installation's key with nodes is taken as it is.
  const QByteArray blob = encryptProfileBlob(QByteArray(kYaml) + "#3\n", store.profileFileKey());
  awaitTask(store.writeValidatedProfile(profile, blob));
  // The raw bytes are compared, not the text, to show that the blob went to disk as it came.
  EXPECT_EQ(QByteArray::fromStdString(readAll(path)), blob);
}

// A large body is parsed once: the node test's parse is what the next read of that same file
// gives; a file changed in between, or a second read, is parsed from the file again.
TEST_F(ValidatedWrite, ALargeBodyIsParsedOnceForTheReadThatFollows) {
  auto store = makeStore();
  std::string big = "mode: rule\nproxies:\n";
  for (int i = 0; big.size() < size_t(ProfileFileStore::kLargeTextChars) + 10; ++i)
    big += "  - {name: n" + std::to_string(i) + ", type: ss, server: 1.1.1.1, port: 1}\n";
  const QByteArray body = QByteArray::fromStdString(big);
  const auto id = QString::fromStdString(profile.id);
  const auto path = store.profileFilePath(id);
  // Parsed separately from the store, so the kept parse and the later read from the file are both
  // held against the same independent value.
  const ConfigValue expected = parseYamlText(big);

  awaitTask(store.writeValidatedProfile(profile, body));
  EXPECT_TRUE(store.holdsKeptParse());
  EXPECT_EQ(awaitTask(store.getProfileConfig(id)), expected);
  // The kept parse is given out once and then released, so a large tree does not stay in memory.
  // The read after this one parses the file and must give the same value.
  EXPECT_FALSE(store.holdsKeptParse());
  EXPECT_EQ(awaitTask(store.getProfileConfig(id)), expected);

  awaitTask(store.writeValidatedProfile(profile, body + "#2\n"));
  EXPECT_TRUE(store.holdsKeptParse());
  // This write goes past the validated one, so the kept parse now describes a text that is no
  // longer in the file.
  awaitTask(store.writeProfileFileText(path, QString::fromUtf8(kYaml)));
  const auto changed = awaitTask(store.getProfileConfig(id));
  // One node means the new file was read. The stale parse would have given the long list.
  EXPECT_EQ(changed["proxies"].size(), 1u);
  EXPECT_FALSE(store.holdsKeptParse());

  // A small body and a refused large one keep nothing.
  awaitTask(store.writeValidatedProfile(profile, QByteArray(kYaml)));
  EXPECT_FALSE(store.holdsKeptParse());
  EXPECT_THROW(awaitTask(store.writeValidatedProfile(
                   profile, QByteArray("mode: rule\n") + QByteArray(40000, '#'))),
               ProfileContentError);
  EXPECT_FALSE(store.holdsKeptParse());
}

TEST_F(ValidatedWrite, UnusableBodiesLeaveTheGoodProfile) {
  auto store = makeStore();
  awaitTask(store.writeValidatedProfile(profile, QByteArray(kYaml)));
  const auto path = store.profileFilePath(QStringLiteral("v1"));
  const std::string before = readAll(path);
  // A well-formed blob under a random key, which this installation cannot open.
  const QByteArray foreignBlob = encryptProfileBlob(QByteArray(kYaml), randomBytes(16));
  // This one opens under the own key but has no nodes, so the right key alone does not get a blob
  // accepted.
  const QByteArray ownEmptyBlob =
      encryptProfileBlob(QByteArray("mode: rule\n"), store.profileFileKey());
  const QByteArray bodies[] = {
      QByteArray("VUSK"),
      QByteArray("VUSK\x02garbage-that-is-no-blob-at-all-really"),
      foreignBlob,
      ownEmptyBlob,
      QByteArray(),
      QByteArray("<!DOCTYPE html><html><body>blocked</body></html>"),
      QByteArray("proxies: [unclosed"),
      QByteArray("proxies:\n  - {name: __vusk_api_x__, type: ss}\n"),
      QByteArray("proxies:\n  - {name: a, type: ss, server: 1.2.3.4, por"),  // cut short
  };
  // Every body has to fail with the same message, whether it is damaged, empty, a web page, broken
  // YAML or a config with only reserved nodes.
  for (const QByteArray& body : bodies) {
    SCOPED_TRACE(body.left(30).toStdString());
    try {
      awaitTask(store.writeValidatedProfile(profile, body));
      // Records the failure without leaving the test, so the remaining bodies are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const ProfileContentError& e) {
      EXPECT_STREQ(e.what(), kNoNodesRefusedMessage);
    }
    // Checked in each round, so damage to the stored file is reported with the body that caused
    // it.
    EXPECT_EQ(readAll(path), before);
  }
  EXPECT_EQ(profileDirEntries(), std::vector<std::string>{"v1.yaml"});
}

}  // namespace
}  // namespace vusk
