/*
 * Exercises how saved strings are sealed and read back, with an in-memory store in place of the
 * platform's credential store. load() takes the installation key from the store or creates it, and
 * the object it returns then seals values into a form that starts with gcm1:. Without that key,
 * protect() falls back to the older scramble, an XOR with the build key written as Base64, and
 * with neither key the text passes through. unprotect() tells these forms apart and returns what
 * it can't decode unchanged, so a caller gets no error signal.
 */
#include "foundation/stored_value_protection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/credential_store.h"

namespace vusk {
namespace {

const std::string kEntry(StoredValueProtection::kKeyEntry);
const std::string kUrl =
    "https://sub.example.net/api/v1/client/subscribe?token=9f8e7d6c5b4a39281706";
// Must stay equal to the token inside kUrl; otherwise the fragment search below would look for
// text that was never sealed.
const std::string kToken = "9f8e7d6c5b4a39281706";

TEST(StoredValueProtection, CreatesOneKeyPerInstallationAndReusesIt) {
  platform::MemoryCredentialStore store;
  const auto first = StoredValueProtection::load(store);
  ASSERT_TRUE(first.hasKey());
  const auto entry = store.read(kEntry);
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->size(), 24u);  // Base64 of 16 bytes

  const auto second = StoredValueProtection::load(store);
  EXPECT_EQ(store.read(kEntry), entry);  // not replaced
  // What the first instance sealed, the second opens: the same installation key.
  EXPECT_EQ(second.unprotect(first.protect(kUrl)), kUrl);
}

TEST(StoredValueProtection, RoundTripAndNoTokenFragmentAtRest) {
  platform::MemoryCredentialStore store;
  const auto p = StoredValueProtection::load(store, "build-key");
  const std::vector<std::string> values = {"a", kUrl, "ключ 鍵 🔑", std::string(5000, 'x')};
  for (const auto& v : values) {
    const auto sealed = p.protect(v);
    EXPECT_TRUE(sealed.starts_with("gcm1:")) << sealed;
    EXPECT_EQ(p.unprotect(sealed), v);
  }
  // The token has 20 characters, so the loop tries 17 windows, at offsets 0 to 16.
  const auto sealed = p.protect(kUrl);
  // No 4-character fragment of the token is visible in the stored form.
  for (std::size_t i = 0; i + 4 <= kToken.size(); ++i)
    EXPECT_EQ(sealed.find(kToken.substr(i, 4)), std::string::npos) << kToken.substr(i, 4);
  EXPECT_EQ(sealed.find("example"), std::string::npos);
  // Fresh nonce per write.
  EXPECT_NE(p.protect(kUrl), sealed);
  EXPECT_EQ(p.protect(""), "");
  EXPECT_EQ(p.unprotect(""), "");
}

TEST(StoredValueProtection, ReadsTheOlderFormsAndRewritesThemSealed) {
  platform::MemoryCredentialStore store;
  const auto p = StoredValueProtection::load(store, "k3y");
  // Built without a store, this object has only the build key and writes the older form. The key
  // text must match the one given to load() above, or p could not undo the XOR.
  const StoredValueProtection legacyOnly("k3y");
  const auto old = legacyOnly.protect(kUrl);
  EXPECT_FALSE(old.starts_with("gcm1:"));
  // Base64 has no colon, so a scrambled value can't be mistaken for a prefixed one.
  EXPECT_EQ(old.find(':'), std::string::npos);
  EXPECT_EQ(p.unprotect(old), kUrl);
  // The next save writes it sealed.
  EXPECT_TRUE(p.protect(p.unprotect(old)).starts_with("gcm1:"));
  // Plain values (never scrambled) read as they are.
  EXPECT_EQ(p.unprotect(kUrl), kUrl);
  EXPECT_EQ(p.unprotect("plain-password"), "plain-password");
}

TEST(StoredValueProtection, LegacyScrambleMatchesTheOlderScheme) {
  const StoredValueProtection p("ab");
  // "hi" XOR "ab" = 0x09 0x0B -> Base64 "CQs="
  EXPECT_EQ(p.legacyScramble("hi"), "CQs=");
  // A key shorter than the text is repeated from its first byte.
  EXPECT_EQ(p.legacyScramble("hihi"), "CQsJCw==");
  // The way back: the Base64 gives 09 0B 09 0B, and XOR with the repeated key "abab" gives "hihi".
  EXPECT_EQ(p.legacyDecode("CQsJCw=="), "hihi");
  const StoredValueProtection noKey;
  EXPECT_EQ(noKey.legacyScramble("hi"), "hi");
  EXPECT_EQ(noKey.protect("hi"), "hi");
}

TEST(StoredValueProtection, UndecodableValuesReadBackUnchanged) {
  platform::MemoryCredentialStore store;
  const auto p = StoredValueProtection::load(store, "k");
  const auto sealed = p.protect("secret");
  std::string tampered = sealed;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == 'A' ? 'B' : 'A';
  // The first three have the prefix but no content, characters outside Base64, or only three
  // bytes, too few for a GCM nonce and tag. The last two have no prefix.
  const std::vector<std::string> cases = {"gcm1:",  "gcm1:!!!!",         "gcm1:AAAA",
                                          tampered, "not base64 at all", "%%%"};
  for (const auto& c : cases) EXPECT_EQ(p.unprotect(c), c) << c;

  // Another installation's key does not open it, and does not fail either.
  platform::MemoryCredentialStore other;
  // The empty second store makes load() create a different installation key. Sharing the build key
  // "k" doesn't help, because sealed values depend on the installation key.
  const auto q = StoredValueProtection::load(other, "k");
  EXPECT_EQ(q.unprotect(sealed), sealed);
}

// One condition of the credential store at start and what load() should make of it. The name field
// also becomes part of the test's name, so it must be unique and use only characters GoogleTest
// accepts there.
struct StoreFailureCase {
  const char* name;
  bool failRead;
  bool failWrite;
  const char* storedEntry;  // nullptr: none
  bool expectKey;
  bool expectEntryUntouched;
};

class StoredValueProtectionStore : public ::testing::TestWithParam<StoreFailureCase> {};

TEST_P(StoredValueProtectionStore, FallsBackToTheOlderFormWithoutAKey) {
  const auto& c = GetParam();
  platform::MemoryCredentialStore store;
  if (c.storedEntry) {
    ASSERT_TRUE(store.write(kEntry, c.storedEntry).ok);
  }
  // Failures are armed after the entry is seeded and for one call, so load() meets them and the
  // later read of the entry sees what the store really holds.
  if (c.failRead) store.failReads(kEntry, 1);
  if (c.failWrite) store.failWrites(kEntry, 1);
  const auto p = StoredValueProtection::load(store, "bk");
  EXPECT_EQ(p.hasKey(), c.expectKey);
  // A failed read must not lead to a write: a new key would replace the one that earlier values
  // were sealed with.
  if (c.expectEntryUntouched && c.storedEntry) {
    EXPECT_EQ(store.read(kEntry), std::optional<std::string>(c.storedEntry));
  } else if (c.expectEntryUntouched) {
    EXPECT_FALSE(store.read(kEntry).has_value());
  }
  const auto stored = p.protect(kUrl);
  if (!c.expectKey) {
    // The scramble has no nonce, so the same text and key give the same result and can be compared
    // directly. Sealed values differ on each write.
    EXPECT_EQ(stored, StoredValueProtection("bk").legacyScramble(kUrl));
    // Readable by any later start, key or not.
    EXPECT_EQ(StoredValueProtection("bk").unprotect(stored), kUrl);
  }
  EXPECT_EQ(p.unprotect(stored), kUrl);
}

// An entry of the wrong length or not in Base64 is treated like a failed read: no key is used and
// the entry is left as found.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValueProtectionStore,
    ::testing::Values(
        StoreFailureCase{"readFails", true, false, "AAAAAAAAAAAAAAAAAAAAAA==", false, true},
        StoreFailureCase{"writeFails", false, true, nullptr, false, true},
        StoreFailureCase{"wrongLength", false, false, "AAAAAAAAAAAAAAAAAAAA", false, true},
        StoreFailureCase{"notBase64", false, false, "***", false, true},
        StoreFailureCase{"valid", false, false, "AAAAAAAAAAAAAAAAAAAAAA==", true, true},
        StoreFailureCase{"emptyCreates", false, false, "", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoredValueProtection, ProcessWideEntryPointsDelegate) {
  installStoredValueProtection(std::make_shared<const StoredValueProtection>("xy"));
  EXPECT_EQ(scrambleWithBuildKey("hi"), StoredValueProtection("xy").legacyScramble("hi"));
  EXPECT_EQ(decodeObfuscatedValue(scrambleWithBuildKey("hi")), "hi");
  platform::MemoryCredentialStore store;
  installStoredValueProtection(
      std::make_shared<const StoredValueProtection>(StoredValueProtection::load(store, "xy")));
  // In spite of its name, this call seals once the installed object has an installation key; with
  // the first object above it only scrambled.
  const auto sealed = scrambleWithBuildKey(kUrl);
  EXPECT_TRUE(sealed.starts_with("gcm1:"));
  EXPECT_EQ(decodeObfuscatedValue(sealed), kUrl);
  EXPECT_EQ(decodeObfuscatedValue(StoredValueProtection("xy").legacyScramble(kUrl)), kUrl);
  // The installed object is process-wide, so it is removed here to keep it from reaching tests
  // that run later.
  installStoredValueProtection(nullptr);
  EXPECT_EQ(scrambleWithBuildKey("hi"), "hi");
}

}  // namespace
}  // namespace vusk
