/*
 * Checks the file-backed credential store against real files in a temporary folder: values survive
 * a new store object, stay unreadable on disk, and outlast failed writes and damaged files. The
 * fixture collects log lines, so a test can tell a silent failure from a reported one. The
 * in-memory double, which fails on request, and the process-wide store are covered at the end.
 */
#include "platform/credential_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/log.h"
#include "support/temp_root.h"

namespace vusk::platform {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

unsigned modeOf(const fs::path& p) {
  // Zeroed first, so a failed stat gives mode 0 and the comparison fails instead of reading
  // garbage.
  struct stat st {};
  ::stat(p.c_str(), &st);
  // Drops the file type bits and keeps the permissions with the setuid, setgid and sticky bits.
  return st.st_mode & 07777;
}

class CredentialStoreTest : public test::TempDirFixture {
 protected:
  void SetUp() override {
    setLogSink([this](const std::string& l) { logs.push_back(l); });
  }
  // The sink holds a pointer to this fixture, so it has to go before logs is destroyed.
  void TearDown() override { setLogSink({}); }
  std::vector<std::string> logs;
};

TEST_F(CredentialStoreTest, RoundTripWithoutPlaintextOnDisk) {
  FileCredentialStore store;
  const std::string token = "Bearer eyJhbGciOi.secret-token-value";
  // The explicit length is needed: the text starts with a zero byte, and without the length the
  // string would be empty.
  const std::string binary("\0\x01\xffraw", 6);
  ASSERT_TRUE(store.write("xboard_token", token).ok);
  ASSERT_TRUE(store.write("bin", binary).ok);
  ASSERT_TRUE(store.write("xboard_token", token + "2").ok);  // overwrite
  // A fresh object does the reading, so the value has to come from disk.
  EXPECT_EQ(FileCredentialStore().read("xboard_token"), token + "2");
  EXPECT_EQ(store.read("bin"), binary);
  CredentialResult err;
  EXPECT_FALSE(store.read("absent", &err).has_value());
  // An absent key gives no value yet is no error; ok is what tells it from a failed read.
  EXPECT_TRUE(err.ok);
  ASSERT_TRUE(store.remove("bin").ok);
  EXPECT_FALSE(store.read("bin").has_value());
  EXPECT_TRUE(store.remove("bin").ok);  // removing an absent key is no error

  const auto dir = store.directory();
  const std::string onDisk = readText(dir / "store.json") + readText(dir / "store.key");
  EXPECT_EQ(onDisk.find("secret-token-value"), std::string::npos);
  EXPECT_EQ(onDisk.find("eyJhbGciOi"), std::string::npos);
  EXPECT_EQ(modeOf(dir), 0700u);
  EXPECT_EQ(modeOf(dir / "store.key"), 0600u);
  EXPECT_EQ(modeOf(dir / "store.json"), 0600u);
  EXPECT_TRUE(logs.empty());
}

TEST_F(CredentialStoreTest, AFailedWriteIsAnErrorAndKeepsWhatWasStored) {
  FileCredentialStore store;
  ASSERT_TRUE(store.write("kept", "v1").ok);
  // the store file's place is taken by a folder: the atomic rename cannot succeed
  const auto file = store.directory() / "store.json";
  fs::rename(file, store.directory() / "saved.json");
  // The folder is not empty, so a file cannot be renamed over it.
  fs::create_directories(file / "blocker");
  auto r = store.write("new", "v2");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.code, 0);
  EXPECT_FALSE(r.message.empty());
  fs::remove_all(file);
  fs::rename(store.directory() / "saved.json", file);
  EXPECT_EQ(store.read("kept"), "v1");
  EXPECT_FALSE(store.read("new").has_value());
}

TEST_F(CredentialStoreTest, DamagedFilesAreSetAsideNotOverwritten) {
  FileCredentialStore store;
  ASSERT_TRUE(store.write("a", "1").ok);
  ASSERT_TRUE(store.write("b", "2").ok);
  const auto file = store.directory() / "store.json";
  const std::string original = readText(file);

  // one tampered entry: only that read fails
  std::string tampered = original;
  // The search text is five characters long, so adding six lands on the second character of the
  // stored value. Swapping A and B guarantees that it changes.
  auto at = tampered.find("\"a\":\"") + 6;
  tampered[at] = tampered[at] == 'A' ? 'B' : 'A';
  std::ofstream(file, std::ios::trunc) << tampered;
  CredentialResult err;
  EXPECT_FALSE(store.read("a", &err).has_value());
  EXPECT_EQ(err.code, 13);
  EXPECT_EQ(store.read("b"), "2");

  // a truncated file: set aside and reported, the store starts empty
  std::ofstream(file, std::ios::trunc) << original.substr(0, original.size() / 2);
  // Half a JSON document cannot be parsed, so b is lost as well, unlike after the single tampered
  // entry.
  EXPECT_FALSE(store.read("b").has_value());
  // One line for the whole test: the tampered entry above was reported through err only.
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_NE(logs[0].find("[credentials]"), std::string::npos);
  int aside = 0;
  // rfind from position 0 is a starts-with test, and each match adds one.
  for (auto& e : fs::directory_iterator(store.directory()))
    aside += e.path().filename().string().rfind("store.json.corrupt-", 0) == 0;
  EXPECT_EQ(aside, 1);
  EXPECT_TRUE(store.write("c", "3").ok);
  EXPECT_EQ(store.read("c"), "3");
}

TEST_F(CredentialStoreTest, TheDoubleFailsChosenKeysAChosenNumberOfTimes) {
  MemoryCredentialStore store;
  // One write fails with code 5; the next goes through.
  store.failWrites("xboard_token", 1, 5);
  auto r = store.write("xboard_token", "t");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.code, 5);
  EXPECT_TRUE(store.write("xboard_token", "t").ok);
  // Two reads fail, and the third finds the value written before.
  store.failReads("xboard_token", 2);
  CredentialResult err;
  EXPECT_FALSE(store.read("xboard_token", &err).has_value());
  EXPECT_FALSE(err.ok);
  EXPECT_FALSE(store.read("xboard_token").has_value());
  EXPECT_EQ(store.read("xboard_token"), "t");
}

TEST_F(CredentialStoreTest, ProcessStoreLivesUnderThePlatformRoot) {
  ASSERT_TRUE(credentialStore().write("k", "v").ok);
  EXPECT_TRUE(fs::exists(tempPath("platform/Credentials/store.json")));
  EXPECT_EQ(credentialStore().read("k"), "v");
}

}  // namespace
}  // namespace vusk::platform
